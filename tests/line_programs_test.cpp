// linejoin and lineshow as a user runs them: a file in a fresh directory, its
// name on standard input, and every byte they write compared. Given a name and
// then the end of input, both print their prompt line and the file's lines
// with the line ends removed, so one table serves both.
#include "file_cases.hpp"

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

using harness::Build;
using harness::Outcome;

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
    EXPECT_EQ(out, program.prompt + build.eol + c.shown_on(build));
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

// Show that the prompt is out while the program still waits for the name,
// with nothing on its standard input yet.
TEST_P(LinePrograms, PromptComesBeforeTheName)
{
    const auto& [program, build] = GetParam();
    SKIP_UNLESS_RUNNABLE(build);
    harness::Scratch dir;
    harness::Child child(build.launch(program.name, dir.path()));

    EXPECT_TRUE(child.wait_for_output(program.prompt + build.eol, harness::soon()))
        << harness::visible(child.out());
    EXPECT_TRUE(child.still_running_after(harness::quiet()));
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
    ASSERT_TRUE(harness::wait_for_pause(child, build, harness::soon()))
        << harness::visible(child.out());
    EXPECT_TRUE(child.still_running_after(harness::quiet()));
    EXPECT_TRUE(child.holds_open(dir.path() / "in.txt"));
    EXPECT_FALSE(child.holds_open(dir.path() / "absent.txt"));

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

class NativeLinePrograms : public testing::TestWithParam<LineProgram> {};

// Show that memory running out in the middle of a file ends the run at once,
// through terminate: nothing of the file is written and no pause comes, where
// a clean exit would pass a cut text off as the whole file.
TEST_P(NativeLinePrograms, MemoryRunsOutMidFile)
{
    if (PROGRAMS_SANITIZED)
        GTEST_SKIP() << "a sanitized program reserves far more address space than the limit";
    const LineProgram& program = GetParam();
    const Build& build = harness::native_build();
    constexpr rlim_t limit = 32 << 20;
    harness::Scratch dir;
    dir.write("short.txt", "first\nlast\n");
    dir.write("long.txt", "first\n" + std::string(limit, 'x') + "\nlast\n");
    harness::Launch launch = build.launch(program.name, dir.path());
    launch.limits = {{RLIMIT_AS, limit}, {RLIMIT_CORE, 0}};

    // The limit leaves room for everything but the long line.
    std::string out;
    ASSERT_TRUE(printed(build, harness::run(launch, "short.txt\n"), out));
    EXPECT_EQ(out, program.prompt + build.eol + "firstlast");

    Outcome outcome = harness::run(launch, "long.txt\n");
    EXPECT_EQ(outcome.signal, SIGABRT) << outcome;
    EXPECT_EQ(outcome.out, program.prompt + build.eol);
    EXPECT_EQ(outcome.err, "terminate called without an active exception\n");
}

INSTANTIATE_TEST_SUITE_P(Native, NativeLinePrograms, testing::ValuesIn(line_programs),
                         [](const auto& info) { return info.param.name; });

} // namespace
