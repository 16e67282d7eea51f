// The native build's end-of-run pause on a real terminal, as the foreground
// job of a shell's session: one whole key, no echo, and the terminal left as
// the program found it however the program ends or stops.
#include "harness/builds.hpp"
#include "harness/terminal.hpp"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using harness::Outcome;
using harness::Terminal;

const harness::Build& native = harness::native_build();
const std::string before_pause = "Iveskite failo pavadinima.\r\nin.txt\r\nab";

// linejoin on a fresh terminal, at its pause: the file's text is shown and
// the pause has asked for its key.
class PauseAtTerminal : public testing::Test {
  protected:
    void SetUp() override
    {
        dir.write("in.txt", "a\nb\n");
        harness::Launch launch = native.launch("linejoin", dir.path());
        // Ctrl-\ must not leave a core behind.
        launch.limits = {{RLIMIT_CORE, 0}};
        terminal.emplace(launch);
        ASSERT_TRUE(terminal->wait_for_tail("Iveskite failo pavadinima.\r\n"))
            << harness::visible(terminal->screen());
        before = terminal->mode();
        terminal->type("in.txt\r");
        ASSERT_TRUE(terminal->wait_for_tail(before_pause + native.pause_prompt))
            << harness::visible(terminal->screen());
    }

    bool single_key_mode() const
    {
        return (terminal->mode().c_lflag & (ICANON | ECHO)) == 0;
    }

    // Ends the pause with a key and checks that the run then ended cleanly,
    // with nothing echoed, nothing left unread and the terminal as before.
    void end_with_key(const std::string& key)
    {
        terminal->type(key);
        Outcome outcome = terminal->finish();
        ASSERT_TRUE(outcome.exited_zero()) << outcome;
        EXPECT_EQ(terminal->screen(), before_pause + native.pause_prompt + "\r\n");
        EXPECT_EQ(harness::visible(terminal->unread_input()), harness::visible(""));
        EXPECT_TRUE(harness::same_mode(terminal->mode(), before));
    }

    harness::Scratch dir;
    std::optional<Terminal> terminal;
    termios before{};
};

// Show that the pause waits in single-key mode without echo, and that one key
// without Enter ends it.
TEST_F(PauseAtTerminal, WaitsForOneUnechoedKey)
{
    EXPECT_TRUE(single_key_mode());
    EXPECT_TRUE(terminal->still_running_after(harness::quiet()));
    end_with_key("x");
}

struct Key {
    std::string name;
    std::string bytes;
};

void PrintTo(const Key& key, std::ostream* os)
{
    *os << key.name;
}

class PauseKeys : public PauseAtTerminal, public testing::WithParamInterface<Key> {};

// Show that whatever key ends the pause is taken whole: none of its bytes is
// left for the shell to read as a command.
TEST_P(PauseKeys, TakeTheWholeKey)
{
    end_with_key(GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Keys, PauseKeys,
                         testing::Values(Key{"letter", "x"}, Key{"up", "\x1b[A"},
                                         Key{"home", "\x1b[H"}, Key{"home_application", "\x1bOH"},
                                         Key{"f5", "\x1b[15~"}, Key{"f1_linux_console", "\x1b[[A"},
                                         Key{"alt_x", "\x1bx"}, Key{"alt_up", "\x1b\x1b[A"},
                                         Key{"lone_esc", "\x1b"}, Key{"a_ogonek", "\xc4\x85"},
                                         Key{"euro_sign", "\xe2\x82\xac"}),
                         [](const auto& info) { return info.param.name; });

struct EndingSignal {
    std::string name;
    std::string typed; // the key that raises it, or empty when it is sent
    int signal;
};

void PrintTo(const EndingSignal& s, std::ostream* os)
{
    *os << s.name;
}

class PauseSignals : public PauseAtTerminal, public testing::WithParamInterface<EndingSignal> {};

// Show that a signal at the pause gives the terminal back as it was found and
// then ends the program by that same signal, not by a clean exit.
TEST_P(PauseSignals, RestoreTheTerminalAndEndByTheSignal)
{
    const EndingSignal& s = GetParam();
    if (s.typed.empty())
        terminal->signal(s.signal);
    else
        terminal->type(s.typed);

    Outcome outcome = terminal->finish();
    EXPECT_FALSE(outcome.timed_out);
    EXPECT_EQ(outcome.signal, s.signal) << outcome;
    EXPECT_TRUE(harness::same_mode(terminal->mode(), before));
    EXPECT_EQ(terminal->screen(), before_pause + native.pause_prompt);
}

INSTANTIATE_TEST_SUITE_P(Signals, PauseSignals,
                         testing::Values(EndingSignal{"ctrl_c", "\x03", SIGINT},
                                         EndingSignal{"ctrl_backslash", "\x1c", SIGQUIT},
                                         EndingSignal{"sigterm", "", SIGTERM},
                                         EndingSignal{"sighup", "", SIGHUP}),
                         [](const auto& info) { return info.param.name; });

// Show that Ctrl-Z stops the program with the terminal as it was found, and
// that on continuing the pause takes the terminal back, even from a shell
// that set its own mode meanwhile, and still waits for its key.
TEST_F(PauseAtTerminal, StopsWithTheTerminalRestoredAndContinuesWaiting)
{
    terminal->type("\x1a");
    ASSERT_TRUE(terminal->wait_until([&] { return terminal->stopped(); }));
    EXPECT_TRUE(harness::same_mode(terminal->mode(), before));

    terminal->set_mode(before);
    terminal->signal(SIGCONT);
    ASSERT_TRUE(terminal->wait_until([&] { return !terminal->stopped() && single_key_mode(); }));
    EXPECT_TRUE(terminal->still_running_after(harness::quiet()));
    end_with_key("y");
}

// Show that a key typed ahead, before the pause asks for one, ends it.
TEST(PauseTypedAhead, KeyTypedBeforeTheMessageEndsThePause)
{
    harness::Scratch dir;
    dir.write("in.txt", "a\nb\n");
    Terminal terminal(native.launch("linejoin", dir.path()));
    ASSERT_TRUE(terminal.wait_for_tail("Iveskite failo pavadinima.\r\n"));
    termios before = terminal.mode();
    terminal.type("in.txt\rk");

    Outcome outcome = terminal.finish();
    ASSERT_TRUE(outcome.exited_zero()) << outcome;
    // The k is echoed as it is typed, while input is still read as lines.
    EXPECT_EQ(terminal.screen(),
              "Iveskite failo pavadinima.\r\nin.txt\r\nkab" + native.pause_prompt + "\r\n");
    EXPECT_EQ(harness::visible(terminal.unread_input()), harness::visible(""));
    EXPECT_TRUE(harness::same_mode(terminal.mode(), before));
}

// Show, from a trace of the program's calls, that the terminal is in
// single-key mode before the message asks for a key: a key pressed as soon as
// the message shows is neither echoed nor held for a line.
TEST(PauseTrace, SwitchesTheTerminalBeforeTheMessage)
{
    if (std::string(STRACE).empty())
        GTEST_SKIP() << "strace is missing (install it with: apt-get install strace)";
    harness::Scratch dir;
    dir.write("in.txt", "a\nb\n");
    std::string trace = (dir.path() / "trace").string();
    harness::Launch launch = native.launch("linejoin", dir.path());
    launch.argv.insert(launch.argv.begin(),
                       {STRACE, "-qq", "-o", trace, "-e", "trace=ioctl,write", "-s", "64"});
    // LeakSanitizer, in a sanitized build, refuses to run under a tracer.
    launch.env.push_back("ASAN_OPTIONS=detect_leaks=0");
    Terminal terminal(launch);
    ASSERT_TRUE(terminal.wait_for_tail("Iveskite failo pavadinima.\r\n"));
    terminal.type("in.txt\r");
    ASSERT_TRUE(terminal.wait_for_tail(native.pause_prompt)) << harness::visible(terminal.screen());
    terminal.type("x");
    Outcome outcome = terminal.finish();
    ASSERT_TRUE(outcome.exited_zero()) << outcome << harness::visible(terminal.screen());

    std::ifstream calls(trace);
    std::vector<std::string> lines;
    for (std::string line; std::getline(calls, line);)
        lines.push_back(line);
    // strace may name the request by another code it shares, as in
    // "SNDCTL_TMR_START or TCSETS".
    auto first = [&](const std::string& start, const std::string& holding) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                                return line.rfind(start, 0) == 0 &&
                                       line.find(holding) != std::string::npos;
                            }) -
               lines.begin();
    };
    auto mode_set = first("ioctl(0, ", "TCSETS");
    auto message = first("write(1, ", "\"" + native.pause_prompt + "\"");
    ASSERT_LT(message, static_cast<long>(lines.size())) << "no write of the message traced";
    EXPECT_LT(mode_set, message) << "the terminal was switched after the message, if at all";
}

} // namespace
