#include "terminal.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

namespace {

using clock = std::chrono::steady_clock;

} // namespace

Terminal::Terminal(const Launch& launch)
{
    auto args = launch.argv;
    auto env = environment_with(launch.env);
    auto argv = pointers(args);
    auto envp = pointers(env);

    // The terminal a user starts with: canonical input with echo, CR typed as
    // newline, newline shown as CR LF.
    termios mode{};
    cfmakeraw(&mode);
    mode.c_iflag = ICRNL | IXON;
    mode.c_oflag = OPOST | ONLCR;
    mode.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    mode.c_cflag |= CS8 | CREAD;
    cfsetspeed(&mode, B38400);
    winsize size{24, 80, 0, 0};

    pid_ = forkpty(&master_, nullptr, &mode, &size);
    if (pid_ < 0)
        throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
    if (pid_ == 0) {
        if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0)
            _exit(126);
        signal(SIGPIPE, SIG_DFL);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
}

Terminal::~Terminal()
{
    if (!reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

void Terminal::type(std::string_view keys)
{
    while (!keys.empty()) {
        ssize_t n = write(master_, keys.data(), keys.size());
        if (n < 0 && errno != EINTR)
            throw std::runtime_error(std::string("write to terminal: ") + std::strerror(errno));
        if (n > 0)
            keys.remove_prefix(static_cast<std::size_t>(n));
    }
}

termios Terminal::mode() const
{
    termios mode{};
    if (tcgetattr(master_, &mode) != 0)
        throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
    return mode;
}

void Terminal::pump(clock::time_point deadline)
{
    if (!reaped_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            record_status(outcome_, status);
        }
    }
    // The child's exit is noticed by polling every few milliseconds, since a
    // terminal gives no end-of-file while its master side is open.
    auto left = std::chrono::duration_cast<milliseconds>(deadline - clock::now()).count();
    pollfd p{master_, POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, 10)));
    if (ready > 0) {
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0)
            outcome_.out.append(buffer, static_cast<std::size_t>(n));
    }
}

bool Terminal::wait_for_tail(std::string_view tail, milliseconds timeout)
{
    auto deadline = clock::now() + timeout;
    auto ends_with_tail = [&] {
        const std::string& s = outcome_.out;
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    while (!ends_with_tail() && clock::now() < deadline)
        pump(deadline);
    return ends_with_tail();
}

bool Terminal::still_running_after(milliseconds span)
{
    auto deadline = clock::now() + span;
    while (!reaped_ && clock::now() < deadline)
        pump(deadline);
    return !reaped_;
}

Outcome Terminal::finish(milliseconds timeout)
{
    auto deadline = clock::now() + timeout;
    while (!reaped_ && clock::now() < deadline)
        pump(deadline);
    if (!reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        reaped_ = true;
        outcome_.timed_out = true;
        return outcome_;
    }
    // Whatever the program wrote before it ended is still in the terminal.
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        outcome_.out.append(buffer, static_cast<std::size_t>(n));
    }
    return outcome_;
}

} // namespace harness
