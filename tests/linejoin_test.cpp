// linejoin as a user runs it: a file in a fresh directory, its name on standard
// input, and every byte it writes compared.
#include "file_cases.hpp"

#include <algorithm>

using harness::Build;
using harness::Outcome;

namespace {

const std::string prompt = "Iveskite failo pavadinima.";

std::string expected_output(const Build& build, const FileCase& c)
{
    return prompt + build.eol + c.shown_on(build);
}

class LinejoinCase : public testing::TestWithParam<std::tuple<Build, FileCase>> {};

TEST_P(LinejoinCase, WritesPromptThenJoinedText)
{
    const auto& [build, c] = GetParam();
    SKIP_UNLESS_RUNNABLE(build);
    harness::Scratch dir;
    lay_out(dir, c);

    Outcome outcome = harness::run(build.launch("linejoin", dir.path()), c.input);

    ASSERT_TRUE(outcome.exited_zero()) << outcome;
    EXPECT_EQ(outcome.err, "");
    std::string printed;
    ASSERT_TRUE(harness::without_pause(build, outcome.out, printed));
    EXPECT_EQ(printed, expected_output(build, c))
        << "got " << harness::visible(printed) << "\nwant "
        << harness::visible(expected_output(build, c));
}

INSTANTIATE_TEST_SUITE_P(Files, LinejoinCase,
                         testing::Combine(testing::ValuesIn(harness::both_builds()),
                                          testing::ValuesIn(file_cases())),
                         [](const auto& info) {
                             return std::get<0>(info.param).name + "_" +
                                    std::get<1>(info.param).name;
                         });

class Linejoin : public testing::TestWithParam<Build> {};

// Show that a closed standard input behaves as an input that ends at once.
TEST_P(Linejoin, ClosedStandardInput)
{
    const Build& build = GetParam();
    SKIP_UNLESS_RUNNABLE(build);
    harness::Scratch dir;
    harness::Child child(build.launch("linejoin", dir.path()), harness::Stdin::Closed);
    Outcome outcome = child.finish();

    ASSERT_TRUE(outcome.exited_zero()) << outcome;
    EXPECT_EQ(outcome.err, "");
    std::string printed;
    ASSERT_TRUE(harness::without_pause(build, outcome.out, printed));
    EXPECT_EQ(printed, prompt + build.eol);
}

// Show that a standard output that refuses every write is no crash.
TEST_P(Linejoin, RefusedWritesAreNoCrash)
{
    const Build& build = GetParam();
    SKIP_UNLESS_RUNNABLE(build);
    harness::Scratch dir;
    dir.write("in.txt", "abc\n");
    harness::Child child(build.launch("linejoin", dir.path()), harness::Stdin::Pipe,
                         harness::Stdout::Full);
    child.send("in.txt\n");
    child.close_stdin();
    Outcome outcome = child.finish();

    EXPECT_TRUE(outcome.exited_zero()) << outcome;
    EXPECT_EQ(outcome.err, "");
}

// Show that the run ends only when the pause has its key, with the file still
// open while it waits.
TEST_P(Linejoin, PauseWaitsForOneKeyWithFileOpen)
{
    const Build& build = GetParam();
    SKIP_UNLESS_RUNNABLE(build);
    harness::Scratch dir;
    dir.write("in.txt", "a\nb\n");
    harness::Child child(build.launch("linejoin", dir.path()));
    child.send("in.txt\n");
    ASSERT_TRUE(child.wait_for(
        [&](const std::string& out) { return out.find(build.pause_prompt) != std::string::npos; },
        std::chrono::seconds(20)))
        << harness::visible(child.out());
    EXPECT_TRUE(child.still_running_after(std::chrono::milliseconds(300)));
    EXPECT_TRUE(child.holds_open(dir.path() / "in.txt"));

    child.send("k");
    Outcome outcome = child.finish();
    ASSERT_TRUE(outcome.exited_zero()) << outcome;
    EXPECT_EQ(outcome.err, "");
    std::string printed;
    ASSERT_TRUE(harness::without_pause(build, outcome.out, printed));
    EXPECT_EQ(printed, prompt + build.eol + "ab");
}

// Show, over many generated files rich in line ends, CR, NUL, Ctrl-Z and high
// bytes, that the output is the file as text mode delivers it, less every
// newline.
TEST_P(Linejoin, GeneratedFilesLoseOnlyTheirNewlines)
{
    const Build& build = GetParam();
    SKIP_UNLESS_RUNNABLE(build);
    for (const std::string& file : generated_files(40)) {
        std::string expected = build.text_mode(file);
        std::erase(expected, '\n');

        harness::Scratch dir;
        dir.write("in.txt", file);
        Outcome outcome = harness::run(build.launch("linejoin", dir.path()), "in.txt\n");
        ASSERT_TRUE(outcome.exited_zero()) << outcome;
        std::string printed;
        ASSERT_TRUE(harness::without_pause(build, outcome.out, printed));
        ASSERT_EQ(printed, prompt + build.eol + expected) << "file " << harness::visible(file);
        ASSERT_EQ(outcome.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Linejoin, testing::ValuesIn(harness::both_builds()),
                         [](const auto& info) { return info.param.name; });

} // namespace
