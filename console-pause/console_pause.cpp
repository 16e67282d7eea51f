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

// One key, not one line: on a terminal, read without waiting for Enter and
// without echo, then put the terminal back exactly as it was.
void wait_for_key()
{
    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        read_one_byte();
        return;
    }
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0)
        read_one_byte();
    while (tcsetattr(STDIN_FILENO, TCSANOW, &saved) != 0 && errno == EINTR) {
    }
}

void pause_for_key()
{
    // What the program wrote before the pause is already on a Windows console;
    // here it may still sit in the C buffer, so it goes out first.
    std::fflush(stdout);
    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    wait_for_key();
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
