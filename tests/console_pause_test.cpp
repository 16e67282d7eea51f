// The native build's end-of-run pause on a real terminal: one key, no echo,
// and the terminal left as the program found it.
#include "harness/builds.hpp"
#include "harness/terminal.hpp"

#include <cstring>

namespace {

using namespace std::chrono_literals;

const harness::Build& native = harness::native_build();

TEST(ConsolePause, TakesOneUnechoedKeyAndRestoresTheTerminal)
{
    harness::Scratch dir;
    dir.write("in.txt", "a\nb\n");
    harness::Terminal terminal(native.launch("linejoin", dir.path()));
    ASSERT_TRUE(terminal.wait_for_tail("Iveskite failo pavadinima.\r\n", 10s))
        << harness::visible(terminal.screen());
    termios before = terminal.mode();

    terminal.type("in.txt\r");
    ASSERT_TRUE(terminal.wait_for_tail("in.txt\r\nabPress any key to continue . . . ", 10s))
        << harness::visible(terminal.screen());
    termios waiting = terminal.mode();
    EXPECT_EQ(waiting.c_lflag & (ICANON | ECHO), 0u) << "the pause waits for a line, or echoes";
    EXPECT_TRUE(terminal.still_running_after(300ms));

    // One key without Enter ends the pause, and is not shown.
    terminal.type("x");
    harness::Outcome outcome = terminal.finish();
    ASSERT_TRUE(outcome.exited_zero()) << outcome;
    EXPECT_EQ(terminal.screen(),
              "Iveskite failo pavadinima.\r\nin.txt\r\nabPress any key to continue . . . \r\n");

    termios after = terminal.mode();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
}

} // namespace
