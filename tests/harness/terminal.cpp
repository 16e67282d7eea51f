#include "terminal.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

testing::AssertionResult same_mode(const termios& got, const termios& want)
{
    auto differs = [](const char* part, unsigned long got_flags, unsigned long want_flags) {
        char text[96];
        std::snprintf(text, sizeof text, "%s is %#lx, not %#lx", part, got_flags, want_flags);
        return testing::AssertionFailure() << text;
    };
    if (got.c_iflag != want.c_iflag)
        return differs("c_iflag", got.c_iflag, want.c_iflag);
    if (got.c_oflag != want.c_oflag)
        return differs("c_oflag", got.c_oflag, want.c_oflag);
    if (got.c_cflag != want.c_cflag)
        return differs("c_cflag", got.c_cflag, want.c_cflag);
    if (got.c_lflag != want.c_lflag)
        return differs("c_lflag", got.c_lflag, want.c_lflag);
    for (std::size_t i = 0; i < NCCS; ++i)
        if (got.c_cc[i] != want.c_cc[i])
            return differs(("c_cc[" + std::to_string(i) + "]").c_str(), got.c_cc[i], want.c_cc[i]);
    if (cfgetispeed(&got) != cfgetispeed(&want) || cfgetospeed(&got) != cfgetospeed(&want))
        return testing::AssertionFailure() << "speeds differ";
    return testing::AssertionSuccess();
}

Terminal::Terminal(const Launch& launch)
{
    // The mode a new terminal has is the one a user starts with: canonical
    // input with echo and signal keys, CR typed as newline, newline shown as
    // CR LF.
    winsize size{24, 80, 0, 0};
    int master = -1;
    int slave_fd = -1;
    if (openpty(&master, &slave_fd, nullptr, nullptr, &size) != 0)
        fail("openpty");
    master_ = Fd(master);
    Fd slave(slave_fd);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave_fd, F_SETFD, FD_CLOEXEC);
    auto [reports, report_write] = make_pipe();
    reports_ = std::move(reports);

    Launch session = launch;
    session.argv.insert(session.argv.begin(), TERMINAL_SESSION);
    session_.emplace(session, Process::Group::Session, [&] {
        ioctl(slave.get(), TIOCSCTTY, 0);
        for (int fd = 0; fd <= 2; ++fd)
            place(slave.get(), fd);
        place(report_write.get(), 3);
    });
}

Terminal::~Terminal()
{
    read_reports();
    if (job_ > 0 && !ended())
        kill(-job_, SIGKILL);
}

void Terminal::type(std::string_view keys)
{
    while (!keys.empty()) {
        ssize_t n = write(master_.get(), keys.data(), keys.size());
        if (n < 0 && errno != EINTR)
            fail("write to terminal");
        if (n > 0)
            keys.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Terminal::signal(int number)
{
    if (!wait_until([&] { return job_ > 0; }))
        throw std::runtime_error("the terminal's job never started");
    if (kill(job_, number) != 0)
        fail("kill");
}

termios Terminal::mode() const
{
    termios mode{};
    if (tcgetattr(master_.get(), &mode) != 0)
        fail("tcgetattr");
    return mode;
}

void Terminal::set_mode(const termios& mode)
{
    if (tcsetattr(master_.get(), TCSANOW, &mode) != 0)
        fail("tcsetattr");
}

// Takes the session's reports without waiting: the job's pid, its stops and
// continues, and how it ended.
void Terminal::read_reports()
{
    while (reports_) {
        pollfd p{reports_.get(), POLLIN, 0};
        if (poll(&p, 1, 0) <= 0)
            break;
        char buffer[256];
        ssize_t n = read(reports_.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reports_.reset();
            break;
        }
        report_bytes_.append(buffer, static_cast<std::size_t>(n));
    }
    int record[2];
    while (report_bytes_.size() >= sizeof record) {
        std::memcpy(record, report_bytes_.data(), sizeof record);
        report_bytes_.erase(0, sizeof record);
        if (record[0] == 0) {
            job_ = record[1];
        } else if (WIFSTOPPED(record[1])) {
            stopped_ = true;
        } else if (WIFCONTINUED(record[1])) {
            stopped_ = false;
        } else {
            stopped_ = false;
            record_status(outcome_, record[1]);
        }
    }
}

// One round: what the terminal shows, what the session reports, and the
// session's own end. Returns at `deadline` or sooner when a round made
// progress.
void Terminal::pump(clock::time_point deadline)
{
    std::vector<pollfd> fds;
    if (!master_closed_)
        fds.push_back({master_.get(), POLLIN, 0});
    if (reports_)
        fds.push_back({reports_.get(), POLLIN, 0});
    Outcome session_end;
    session_->poll(fds, deadline, session_end);

    for (const auto& p : fds) {
        if (p.revents == 0 || p.fd != master_.get())
            continue;
        char buffer[4096];
        ssize_t n = read(master_.get(), buffer, sizeof buffer);
        if (n > 0)
            outcome_.out.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            // EIO: the program and the session hold the terminal no more.
            master_closed_ = true;
    }
    read_reports();
}

bool Terminal::wait_until(const std::function<bool()>& done, milliseconds timeout)
{
    // A change of the terminal's mode shows on no descriptor, so each round
    // is short enough to see it soon.
    constexpr milliseconds round(10);
    auto deadline = clock::now() + timeout;
    while (!done()) {
        if (clock::now() >= deadline || (session_->reaped() && !reports_ && master_closed_))
            return done();
        pump(std::min(deadline, clock::now() + round));
    }
    return true;
}

bool Terminal::wait_for_tail(std::string_view tail, milliseconds timeout)
{
    return wait_until(
        [&] {
            const std::string& s = outcome_.out;
            return s.size() >= tail.size() &&
                   s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
        },
        timeout);
}

bool Terminal::still_running_after(milliseconds span)
{
    wait_until([&] { return ended(); }, span);
    return !ended();
}

Outcome Terminal::finish(milliseconds timeout)
{
    bool done = wait_until(
        [&] { return ended() && master_closed_ && session_->reaped() && !reports_; }, timeout);
    if (!done) {
        if (job_ > 0 && !ended())
            kill(-job_, SIGKILL);
        Outcome session_end;
        session_->give_up(session_end);
        outcome_.timed_out = true;
    }
    return outcome_;
}

std::string Terminal::unread_input() const
{
    // Input waits in the terminal after its last reader has gone. Read from
    // a side door, with canonical input off, so that a line never ended
    // shows too.
    Fd slave(open(ptsname(master_.get()), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!slave)
        fail("open the terminal's slave side");
    termios saved = mode();
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(slave.get(), TCSANOW, &raw) != 0)
        fail("tcsetattr");
    std::string unread;
    char buffer[256];
    ssize_t n;
    while ((n = read(slave.get(), buffer, sizeof buffer)) > 0)
        unread.append(buffer, static_cast<std::size_t>(n));
    tcsetattr(slave.get(), TCSANOW, &saved);
    return unread;
}

} // namespace harness
