// lineshow's pacing as a user sees it: one character of standard input
// releases one line, over a pipe on both builds and on a real terminal.
#include "harness/builds.hpp"
#include "harness/terminal.hpp"

#include <optional>

using harness::Build;
using harness::quiet;
using harness::soon;

namespace {

const std::string prompt = "Iveskite failo pavadinima: ";

// lineshow over pipes, started on a file in a fresh directory.
class LineshowPacing : public testing::TestWithParam<Build> {
  protected:
    void SetUp() override
    {
        SKIP_UNLESS_RUNNABLE(GetParam());
    }

    harness::Child& start(const std::string& file)
    {
        dir.write("in.txt", file);
        return child.emplace(GetParam().launch("lineshow", dir.path()));
    }

    harness::Scratch dir;
    std::optional<harness::Child> child;
};

// Show that, over a pipe, each character written releases exactly one line:
// the end of the name's line the first, an empty line takes one and shows
// nothing, two characters at once release two, and the read that ends the
// file takes none.
TEST_P(LineshowPacing, EachCharacterReleasesOneLine)
{
    const Build& build = GetParam();
    harness::Child& child = start("one\ntwo\n\nfour\nfive\nsix\n");
    std::string expected = prompt + build.eol;

    auto step = [&](const std::string& typed, const std::string& released) {
        child.send(typed);
        expected += released;
        ASSERT_TRUE(child.wait_for_output(expected, soon()))
            << "after " << harness::visible(typed) << " got " << harness::visible(child.out());
        ASSERT_TRUE(child.still_running_after(quiet()));
        ASSERT_EQ(child.out(), expected) << "more than one line for " << harness::visible(typed);
    };

    // The prompt comes before any input is given.
    ASSERT_TRUE(child.wait_for_output(expected, soon())) << harness::visible(child.out());
    ASSERT_TRUE(child.still_running_after(quiet()));
    step("in.txt", "");
    step("\n", "one");
    step("x", "two");
    step("y", "");
    step("z", "four");

    // The last two lines, then straight on to the pause with no further input.
    // The line written last is not flushed before the pause, so where it
    // stands relative to the pause message is the C runtime's affair.
    child.send("ab");
    std::string lines_done = expected + "fivesix";
    ASSERT_TRUE(harness::wait_for_pause(child, build, soon())) << harness::visible(child.out());
    EXPECT_TRUE(child.still_running_after(quiet())) << "the pause did not wait";

    child.send("k");
    harness::Outcome outcome = child.finish();
    ASSERT_TRUE(outcome.exited_zero()) << outcome;
    EXPECT_EQ(outcome.err, "");
    std::string out;
    ASSERT_TRUE(harness::without_pause(build, outcome.out, out));
    EXPECT_EQ(out, lines_done);
}

// Show that the end of standard input releases every remaining line at once,
// then the pause, which at end of input does not wait.
TEST_P(LineshowPacing, EndOfInputReleasesTheRest)
{
    const Build& build = GetParam();
    harness::Child& child = start("one\ntwo\nthree\nfour");
    child.send("in.txt\n");
    ASSERT_TRUE(child.wait_for_output(prompt + build.eol + "one", soon()))
        << harness::visible(child.out());
    ASSERT_TRUE(child.still_running_after(quiet()));
    ASSERT_EQ(child.out(), prompt + build.eol + "one");

    child.close_stdin();
    harness::Outcome outcome = child.finish();
    ASSERT_TRUE(outcome.exited_zero()) << outcome;
    EXPECT_EQ(outcome.err, "");
    std::string out;
    ASSERT_TRUE(harness::without_pause(build, outcome.out, out));
    EXPECT_EQ(out, prompt + build.eol + "onetwothreefour");
}

INSTANTIATE_TEST_SUITE_P(Builds, LineshowPacing, testing::ValuesIn(harness::both_builds()),
                         [](const auto& info) { return info.param.name; });

// Show that on a terminal the Enter that ends the name shows the first line,
// each further Enter one more, characters typed before an Enter one more each,
// and that the pause then takes one key and leaves the terminal as it was.
TEST(LineshowTerminal, EnterShowsTheNextLine)
{
    const Build& build = harness::native_build();
    harness::Scratch dir;
    dir.write("in.txt", "one\ntwo\nthree\nfour\nfive\nsix\n");
    harness::Terminal terminal(build.launch("lineshow", dir.path()));
    std::string screen = prompt + "\r\n";
    ASSERT_TRUE(terminal.wait_for_tail(screen)) << harness::visible(terminal.screen());
    termios before = terminal.mode();

    // Each row: what is typed, and what the screen shows then: the echo,
    // then the lines released.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"in.txt\r", "in.txt\r\none"},
        {"\r", "\r\ntwo"},
        {"ab\r", "ab\r\nthreefourfive"},
    };
    for (const auto& [typed, shown] : keys) {
        terminal.type(typed);
        screen += shown;
        ASSERT_TRUE(terminal.wait_for_tail(shown))
            << "after " << harness::visible(typed) << ": " << harness::visible(terminal.screen());
        ASSERT_TRUE(terminal.still_running_after(quiet()));
        ASSERT_EQ(terminal.screen(), screen);
    }

    terminal.type("\r");
    screen += "\r\nsix" + build.pause_prompt;
    ASSERT_TRUE(terminal.wait_for_tail(build.pause_prompt)) << harness::visible(terminal.screen());
    EXPECT_EQ(terminal.screen(), screen);
    EXPECT_TRUE(terminal.still_running_after(quiet()));

    terminal.type("q");
    harness::Outcome outcome = terminal.finish();
    ASSERT_TRUE(outcome.exited_zero()) << outcome;
    EXPECT_EQ(terminal.screen(), screen + "\r\n");
    EXPECT_TRUE(harness::same_mode(terminal.mode(), before));
}

} // namespace
