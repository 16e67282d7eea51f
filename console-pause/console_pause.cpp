// Stands in for the Windows command processor's PAUSE on a native build.
//
// The programs hand "PAUSE" to std::system exactly as they do on Windows; the
// linker routes that call here (--wrap=system), so no program source differs
// between the two builds and no shell, nor anything on PATH, is ever run.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <poll.h>
#include <strings.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A key's bytes leave the terminal in one write, so the rest of a key follows
// its first byte at once; a lone Esc is known by nothing coming this soon.
constexpr int rest_of_key_ms = 50;
// Long enough for any cursor, editing or function key's sequence.
constexpr int longest_sequence = 32;

// The terminal's mode as the pause found it, and the single-key mode it waits
// in. Read by the signal handlers, so set before they are installed.
termios found_mode;
termios single_key_mode;

// Signals the pause handles while it holds the terminal. The first four end
// the program: the terminal is put back first, then each does what it would
// have done without the pause. Each handler is replaced by the disposition
// the signal had before the pause once the pause is over.
constexpr int handled_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};
struct sigaction earlier_actions[std::size(handled_signals)];

// A process in the background may not set the terminal (it would be stopped
// for trying); the foreground job owns its mode then.
void set_mode_if_foreground(const termios& mode)
{
    pid_t foreground = tcgetpgrp(STDIN_FILENO);
    if (foreground != -1 && foreground != getpgrp())
        return;
    while (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0 && errno == EINTR) {
    }
}

struct sigaction& earlier_action(int signal)
{
    std::size_t i = 0;
    while (handled_signals[i] != signal)
        ++i;
    return earlier_actions[i];
}

// Runs the signal once more with the disposition it had before the pause,
// from inside its handler, where it is blocked until the handler unblocks it.
void redeliver(int signal)
{
    sigaction(signal, &earlier_action(signal), nullptr);
    raise(signal);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
}

void on_signal(int signal);

void install(int signal)
{
    struct sigaction action {};
    action.sa_handler = on_signal;
    // One handler at a time, but SIGCONT gets through: it comes while the
    // SIGTSTP handler is stopped inside itself.
    sigemptyset(&action.sa_mask);
    for (int other : handled_signals)
        if (other != SIGCONT)
            sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

void on_signal(int signal)
{
    int saved_errno = errno;
    if (signal == SIGCONT) {
        // The shell that continues a job sets the terminal as it likes it.
        set_mode_if_foreground(single_key_mode);
    } else if (signal == SIGTSTP) {
        // Stopped with the terminal as it was found, so the shell gets a
        // working prompt; SIGCONT brings the single-key mode back.
        set_mode_if_foreground(found_mode);
        redeliver(signal);
        install(signal);
    } else {
        set_mode_if_foreground(found_mode);
        redeliver(signal);
    }
    errno = saved_errno;
}

sigset_t handled_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : handled_signals)
        sigaddset(&set, signal);
    return set;
}

// Takes the terminal for the pause: single keys without echo, and handlers
// that give it back on every way out. A signal the program was started
// ignoring stays ignored, as it would be without the pause.
void hold_terminal()
{
    single_key_mode = found_mode;
    single_key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    single_key_mode.c_cc[VMIN] = 1;
    single_key_mode.c_cc[VTIME] = 0;

    sigset_t handled = handled_set();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &handled, &before);
    for (std::size_t i = 0; i < std::size(handled_signals); ++i) {
        sigaction(handled_signals[i], nullptr, &earlier_actions[i]);
        if (earlier_actions[i].sa_handler != SIG_IGN)
            install(handled_signals[i]);
    }
    set_mode_if_foreground(single_key_mode);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Gives the terminal back; a signal that comes meanwhile waits, then finds
// the terminal restored and the program's own dispositions.
void release_terminal()
{
    sigset_t handled = handled_set();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &handled, &before);
    set_mode_if_foreground(found_mode);
    for (std::size_t i = 0; i < std::size(handled_signals); ++i)
        sigaction(handled_signals[i], &earlier_actions[i], nullptr);
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

// Read straight from descriptor 0, as a separate process would: the
// program's own buffered input is not ours to take.
bool read_byte(unsigned char& byte)
{
    ssize_t n;
    while ((n = read(STDIN_FILENO, &byte, 1)) < 0 && errno == EINTR) {
    }
    return n == 1;
}

// The next byte of a key already begun, if it comes at once.
bool next_byte_of_key(unsigned char& byte)
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    int ready;
    while ((ready = poll(&input, 1, rest_of_key_ms)) < 0 && errno == EINTR) {
    }
    return ready > 0 && read_byte(byte);
}

// The continuation bytes a UTF-8 lead byte announces.
void take_rest_of_character(unsigned char lead)
{
    int more = lead >= 0xf0 && lead <= 0xf4   ? 3
               : lead >= 0xe0 && lead <= 0xef ? 2
               : lead >= 0xc2 && lead <= 0xdf ? 1
                                              : 0;
    unsigned char byte;
    while (more-- > 0 && next_byte_of_key(byte) && (byte & 0xc0) == 0x80) {
    }
}

// What follows an Esc: a control sequence (ESC [ parameters final), a
// single-shift key (ESC O x), a key with Alt (ESC x, and ESC ESC [ A, as some
// terminals send Alt with a cursor key), or nothing at all.
void take_rest_of_escape(bool alt_may_follow = true)
{
    unsigned char byte;
    if (!next_byte_of_key(byte))
        return;
    if (byte == '[') {
        // Parameters and intermediates run up to one final byte. The Linux
        // console's function keys put one more bracket before theirs.
        bool bracketed = false;
        for (int taken = 0; taken < longest_sequence && next_byte_of_key(byte); ++taken) {
            if (byte == '[' && taken == 0) {
                bracketed = true;
                continue;
            }
            if (bracketed || byte < 0x20 || byte > 0x3f)
                return;
        }
    } else if (byte == 'O') {
        next_byte_of_key(byte);
    } else if (byte == 0x1b && alt_may_follow) {
        take_rest_of_escape(false);
    } else {
        take_rest_of_character(byte);
    }
}

// One key, whole: every byte the terminal sent for it, so none of it is left
// for the shell to read as a command.
void read_one_key()
{
    unsigned char first;
    if (!read_byte(first))
        return;
    if (first == 0x1b)
        take_rest_of_escape();
    else
        take_rest_of_character(first);
}

void pause_for_key()
{
    // What the program wrote before the pause is already on a Windows console;
    // here it may still sit in the C buffer, so it goes out first.
    std::fflush(stdout);

    // One key, not one line: a terminal is switched to single keys without
    // echo before the message asks for a key, and put back exactly as it was.
    bool terminal = tcgetattr(STDIN_FILENO, &found_mode) == 0;
    if (terminal)
        hold_terminal();

    std::fputs("Press any key to continue . . . ", stdout);
    std::fflush(stdout);
    if (terminal) {
        read_one_key();
        release_terminal();
    } else {
        // A pipe or a file gives one byte, not keys.
        unsigned char byte;
        read_byte(byte);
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
