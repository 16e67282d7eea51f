// linejoin and lineshow as a user runs them: a file in a fresh directory, its
// name on standard input, and every byte they write compared. Given a name and
// then the end of input, both print their prompt line and the file's lines
// with the line ends removed, so one table serves both.
#include "file_cases.hpp"

#include <algorithm>

using harness::Build;
using harness::Outcome;
using namespace std::chrono_literals;

namespace {

struct LineProgram {
    std::string name;
    std::string prompt;
};

void PrintTo(const LineProgram& program, std::ostream* os)
{
    *os << program.name;
}

const std::vector<LineProgram> line_programs = {
    {"linejoin", "Iveskite failo pavadinima."},
    {"lineshow", "Iveskite failo pavadinima: "},
};

std::string test_name(const LineProgram& program, const Build& build)
{
    return program.name + "_" + build.name;
}

// The program's own output, once the pause message is checked and taken out.
testing::AssertionResult printed(const Build& build, const Outcome& outcome, std::string& out)
{
    if (!outcome.exited_zero())
        return testing::AssertionFailure() << outcome;
    if (!outcome.err.empty())
        return testing::AssertionFailure() << "stderr " << harness::visible(outcome.err);
    return harness::without_pause(build, outcome.out, out);
}

class FileShapes : public testing::TestWithParam<std::tuple<LineProgram, Build, FileCase>> {};

// Show that each file shape and name input prints the prompt line and then the
// file's lines, line ends removed, and nothing else.
TEST_P(FileShapes, PromptThenLinesWithoutLineEnds)
{
    const auto& [program, build, c] = GetParam();
    SKIP_UNLESS_RUNNABLE(build);
    harness::Scratch dir;
    lay_out(dir, c);

    Outcome outcome = harness::run(build.launch(program.name, dir.path()), c.input);

    std::string out;
    ASSERT_TRUE(printed(build, outcome, out));
    std::string expected = program.prompt + build.eol + c.shown_on(build);
    EXPECT_EQ(out, expected) << "got " << harness::visible(out) << "\nwant "
                             << harness::visible(expected);
}

INSTANTIATE_TEST_SUITE_P(LinePrograms, FileShapes,
                         testing::Combine(testing::ValuesIn(line_programs),
                                          testing::ValuesIn(harness::both_builds()),
                                          testing::ValuesIn(file_cases())),
                         [](const auto& info) {
                             return test_name(std::get<0>(info.param), std::get<1>(info.param)) +
                                    "_" + std::get<2>(info.param).name;
                         });

class LinePrograms : public testing::TestWithParam<std::tuple<LineProgram, Build>> {};

// Show that a closed standard input behaves as an input that ends at once.
TEST_P(LinePrograms, ClosedStandardInput)
{
    const auto& [program, build] = GetParam();
    SKIP_UNLESS_RUNNABLE(build);
    harness::Scratch dir;
    harness::Child child(build.launch(program.name, dir.path()), harness::Stdin::Closed);

    std::string out;
    ASSERT_TRUE(printed(build, child.finish(), out));
    EXPECT_EQ(out, program.prompt + build.eol);
}

// Show that a standard output that refuses every write is no crash.
TEST_P(LinePrograms, RefusedWritesAreNoCrash)
{
    const auto& [program, build] = GetParam();
    SKIP_UNLESS_RUNNABLE(build);
    harness::Scratch dir;
    dir.write("in.txt", "abc\n");
    harness::Child child(build.launch(program.name, dir.path()), harness::Stdin::Pipe,
                         harness::Stdout::Full);
    child.send("in.txt\n");
    child.close_stdin();
    Outcome outcome = child.finish();

    EXPECT_TRUE(outcome.exited_zero()) << outcome;
    EXPECT_EQ(outcome.err, "");
}

// Show that the run ends only when the pause has its key, with the file still
// open while it waits.
TEST_P(LinePrograms, PauseWaitsForOneKeyWithFileOpen)
{
    const auto& [program, build] = GetParam();
    SKIP_UNLESS_RUNNABLE(build);
    harness::Scratch dir;
    dir.write("in.txt", "a\nb\n");
    harness::Child child(build.launch(program.name, dir.path()));
    // lineshow takes the end of the name's line and the x for its two lines;
    // linejoin leaves them unread.
    child.send("in.txt\nx");
    ASSERT_TRUE(harness::wait_for_pause(child, build, 20s)) << harness::visible(child.out());
    EXPECT_TRUE(child.still_running_after(300ms));
    EXPECT_TRUE(child.holds_open(dir.path() / "in.txt"));

    child.send("k");
    std::string out;
    ASSERT_TRUE(printed(build, child.finish(), out));
    EXPECT_EQ(out, program.prompt + build.eol + "ab");
}

// Show, over many generated files rich in line ends, CR, NUL, Ctrl-Z and high
// bytes, that the output is the file as text mode delivers it, less every
// newline.
TEST_P(LinePrograms, GeneratedFilesLoseOnlyTheirNewlines)
{
    const auto& [program, build] = GetParam();
    SKIP_UNLESS_RUNNABLE(build);
    for (const std::string& file : generated_files(40)) {
        std::string expected = build.text_mode(file);
        std::erase(expected, '\n');

        harness::Scratch dir;
        dir.write("in.txt", file);
        Outcome outcome = harness::run(build.launch(program.name, dir.path()), "in.txt\n");
        std::string out;
        ASSERT_TRUE(printed(build, outcome, out)) << "file " << harness::visible(file);
        ASSERT_EQ(out, program.prompt + build.eol + expected) << "file " << harness::visible(file);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, LinePrograms,
                         testing::Combine(testing::ValuesIn(line_programs),
                                          testing::ValuesIn(harness::both_builds())),
                         [](const auto& info) {
                             return test_name(std::get<0>(info.param), std::get<1>(info.param));
                         });

} // namespace
