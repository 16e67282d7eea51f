// linejoin as a user runs it: a file in a fresh directory, its name on standard
// input, and every byte it writes compared.
#include "harness/builds.hpp"

#include <algorithm>
#include <optional>
#include <random>

using namespace std::string_literals;
using harness::Build;
using harness::Outcome;

namespace {

const std::string prompt = "Iveskite failo pavadinima.";

struct JoinCase {
    std::string name;
    std::string file;  // what in.txt holds; the directory also has an empty sub/
    std::string input; // all of standard input, which then ends
    std::string joined;
    // Where the Windows text mode delivers the file differently.
    std::optional<std::string> windows_joined = std::nullopt;
};

void PrintTo(const JoinCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string long_line()
{
    std::string line;
    for (std::size_t i = 0; line.size() < (4u << 20); ++i)
        line += static_cast<char>('a' + i % 26);
    return line;
}

std::vector<JoinCase> join_cases()
{
    return {
        // Show that whatever cannot be read prints just what an empty file prints.
        {"empty_file", "", "in.txt\n", ""},
        {"missing_file", "abc\n", "missing.txt\n", ""},
        {"directory", "abc\n", "sub\n", ""},
        {"input_ends_before_name", "abc\n", "", ""},
        {"input_only_white_space", "abc\n", " \n\n\t", ""},
        {"only_newlines", "\n\n\n", "in.txt\n", ""},
        {"quotes_are_part_of_name", "abc\n", "\"in.txt\"\n", ""},

        // Show that newlines, and only newlines, are dropped.
        {"final_newline", "a\nb\n", "in.txt\n", "ab"},
        {"no_final_newline", "a\nb", "in.txt\n", "ab"},
        {"empty_lines_between", "a\n\nb\n", "in.txt\n", "ab"},
        {"empty_middle_line_no_final_newline", "ab\n\nc", "in.txt\n", "abc"},
        {"bytes_pass_unchanged", "\t lead\0mid\x80\xff trail \n"s, "in.txt\n",
         "\t lead\0mid\x80\xff trail "s},
        {"lone_cr_stays", "a\rb\n", "in.txt\n", "a\rb"},
        {"cr_lf_line_ends", "one\r\ntwo\r\n", "in.txt\n", "one\rtwo\r", "onetwo"},
        {"ctrl_z", "ab\x1a" "cd\n", "in.txt\n", "ab\x1a" "cd", "ab"},
        {"multi_megabyte_line", long_line(), "in.txt\n", long_line()},

        // Show how the name is taken from standard input.
        {"white_space_before_name", "abc\n", " \t\v\f\r\n\n  in.txt\n", "abc"},
        {"name_ended_by_blank", "abc\n", "in.txt rest of line\n", "abc"},
        {"name_at_end_of_input", "abc\n", "in.txt", "abc"},
        {"name_ends_at_nul", "abc\n", "in.txt\0junk\n"s, "abc"},
    };
}

std::string expected_output(const Build& build, const JoinCase& c)
{
    return prompt + build.eol + (build.windows && c.windows_joined ? *c.windows_joined : c.joined);
}

class LinejoinCase : public testing::TestWithParam<std::tuple<Build, JoinCase>> {};

TEST_P(LinejoinCase, WritesPromptThenJoinedText)
{
    const auto& [build, c] = GetParam();
    SKIP_UNLESS_RUNNABLE(build);
    harness::Scratch dir;
    dir.write("in.txt", c.file);
    std::filesystem::create_directory(dir.path() / "sub");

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
                                          testing::ValuesIn(join_cases())),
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
    const std::string alphabet = "\n\n\n\r\r\0\x1a\x80\xff ab"s;
    std::mt19937 random(20261221);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 64);

    for (int round = 0; round < 40; ++round) {
        std::string file;
        for (std::size_t n = length(random); n > 0; --n)
            file += alphabet[pick(random)];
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

