// Stands in for the Windows command processor's PAUSE on a native build.
//
// The programs hand "PAUSE" to std::system exactly as they do on Windows; the
// linker routes that call here (--wrap=system), so no program source differs
// between the two builds and no shell, nor anything on PATH, is ever run.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Read one byte straight from descriptor 0, as a separate process would: the
// program's own buffered input is not ours to take.
void read_one_byte()
{
    char key;
    while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
}

void pause_for_key()
{
    // What the program wrote before the pause is already on a Windows console;
    // here it may still sit in the C buffer, so it goes out first.
    std::fflush(stdout);

    // One key, not one line: a terminal is switched to single keys without
    // echo before the message asks for a key, and put back exactly as it was.
    termios saved;
    bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios single_key = saved;
        single_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        single_key.c_cc[VMIN] = 1;
        single_key.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &single_key);
    }

    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    read_one_byte();

    if (terminal) {
        while (tcsetattr(STDIN_FILENO, TCSANOW, &saved) != 0 && errno == EINTR) {
        }
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

extern "C" int __wrap_system(const char* command)
{
    // A null command asks whether a command processor is there: this one is.
    if (command == nullptr)
        return 1;
    if (strcasecmp(command, "PAUSE") == 0) {
        pause_for_key();
        return 0;
    }
    errno = ENOSYS;
    return -1;
}
