#include "child.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace harness {

namespace {

using clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void check_spawn(int rc, const char* what)
{
    if (rc != 0) {
        errno = rc;
        fail(what);
    }
}

void ignore_sigpipe_once()
{
    // A child that stops reading must not take the test process down with it.
    static const bool done = [] {
        std::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    (void)done;
}

} // namespace

std::vector<std::string> environment_with(const std::vector<std::string>& overrides)
{
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view var(*entry);
        auto name = var.substr(0, var.find('=') + 1);
        bool replaced = std::any_of(overrides.begin(), overrides.end(),
                                    [&](const std::string& o) { return o.rfind(name, 0) == 0; });
        if (!replaced)
            env.emplace_back(var);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

void record_status(Outcome& outcome, int status)
{
    if (WIFEXITED(status))
        outcome.exit_code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
}

std::ostream& operator<<(std::ostream& os, const Outcome& outcome)
{
    if (outcome.timed_out)
        os << "timed out";
    else if (outcome.signal != 0)
        os << "killed by signal " << outcome.signal << " (" << strsignal(outcome.signal) << ")";
    else
        os << "exit status " << outcome.exit_code;
    return os << ", " << outcome.out.size() << " bytes of stdout, " << outcome.err.size()
              << " bytes of stderr";
}

Child::Child(const Launch& launch, Stdin in, Stdout out)
{
    ignore_sigpipe_once();
    int in_pipe[2] = {-1, -1};
    int out_pipe[2];
    int err_pipe[2];
    if ((in == Stdin::Pipe && pipe2(in_pipe, O_CLOEXEC) != 0) || pipe2(out_pipe, O_CLOEXEC) != 0 ||
        pipe2(err_pipe, O_CLOEXEC) != 0)
        fail("pipe2");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in == Stdin::Pipe)
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    else
        posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    if (out == Stdout::Pipe)
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/full", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    if (!launch.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, launch.cwd.c_str());

    // Its own process group, so that a timeout ends the grandchildren too
    // (Wine runs the command processor as one); default signal handling, so
    // that a reader that goes away ends it as it would end under a shell.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETSIGMASK);

    auto args = launch.argv;
    auto env = environment_with(launch.env);
    auto argv = pointers(args);
    auto envp = pointers(env);
    int rc = posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    if (in == Stdin::Pipe) {
        close(in_pipe[0]);
        in_ = in_pipe[1];
        fcntl(in_, F_SETFL, O_NONBLOCK);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    out_ = out_pipe[0];
    err_ = err_pipe[0];
    check_spawn(rc, ("posix_spawn " + launch.argv.at(0)).c_str());

    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0)
        fail("pidfd_open");
}

Child::~Child()
{
    if (!reaped_) {
        kill_group();
        waitpid(pid_, nullptr, 0);
    }
    close_fd(in_);
    close_fd(out_);
    close_fd(err_);
    close_fd(pidfd_);
}

void Child::close_fd(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

void Child::kill_group()
{
    if (pid_ > 0)
        kill(-pid_, SIGKILL);
}

bool Child::holds_open(const std::filesystem::path& file) const
{
    std::error_code error;
    auto wanted = std::filesystem::canonical(file, error);
    auto fds = std::filesystem::path("/proc") / std::to_string(pid_) / "fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, error))
        if (std::filesystem::read_symlink(entry.path(), error) == wanted)
            return true;
    return false;
}

void Child::send(std::string_view bytes)
{
    pending_.append(bytes);
    pump(clock::now());
}

void Child::close_stdin()
{
    close_requested_ = true;
    pump(clock::now());
}

// One round of I/O: writes what is queued, reads what has arrived, reaps the
// child when it has exited. Returns at `deadline` or sooner when a round made
// progress.
void Child::pump(clock::time_point deadline)
{
    if (in_ >= 0 && pending_.empty() && close_requested_)
        close_fd(in_);

    std::vector<pollfd> fds;
    if (in_ >= 0 && !pending_.empty())
        fds.push_back({in_, POLLOUT, 0});
    if (out_ >= 0)
        fds.push_back({out_, POLLIN, 0});
    if (err_ >= 0)
        fds.push_back({err_, POLLIN, 0});
    if (!reaped_)
        fds.push_back({pidfd_, POLLIN, 0});
    if (fds.empty())
        return;

    auto left = std::chrono::duration_cast<milliseconds>(deadline - clock::now()).count();
    int ready = poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(left, 0)));
    if (ready < 0 && errno != EINTR)
        fail("poll");
    if (ready <= 0)
        return;

    for (const auto& p : fds) {
        if (p.revents == 0)
            continue;
        if (p.fd == in_) {
            ssize_t n = write(in_, pending_.data(), pending_.size());
            if (n > 0)
                pending_.erase(0, static_cast<std::size_t>(n));
            else if (n < 0 && errno == EPIPE) {
                pending_.clear();
                close_fd(in_);
            }
        } else if (p.fd == pidfd_) {
            int status = 0;
            if (waitpid(pid_, &status, 0) == pid_) {
                reaped_ = true;
                record_status(outcome_, status);
            }
        } else {
            char buffer[65536];
            ssize_t n = read(p.fd, buffer, sizeof buffer);
            std::string& sink = p.fd == out_ ? outcome_.out : outcome_.err;
            if (n > 0)
                sink.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                close_fd(p.fd == out_ ? out_ : err_);
        }
    }
    if (in_ >= 0 && pending_.empty() && close_requested_)
        close_fd(in_);
}

bool Child::wait_for(const std::function<bool(const std::string&)>& done, milliseconds timeout)
{
    auto deadline = clock::now() + timeout;
    while (!done(outcome_.out)) {
        if (clock::now() >= deadline || (reaped_ && out_ < 0))
            return done(outcome_.out);
        pump(deadline);
    }
    return true;
}

bool Child::wait_for_output(std::string_view expected, milliseconds timeout)
{
    return wait_for([&](const std::string& out) { return out.size() >= expected.size(); },
                    timeout) &&
           outcome_.out == expected;
}

bool Child::still_running_after(milliseconds span)
{
    auto deadline = clock::now() + span;
    while (!reaped_ && clock::now() < deadline)
        pump(deadline);
    return !reaped_;
}

Outcome Child::finish(milliseconds timeout)
{
    auto deadline = clock::now() + timeout;
    while (!reaped_ || out_ >= 0 || err_ >= 0) {
        if (clock::now() >= deadline) {
            kill_group();
            outcome_.timed_out = true;
            if (!reaped_) {
                waitpid(pid_, nullptr, 0);
                reaped_ = true;
            }
            break;
        }
        pump(deadline);
    }
    return outcome_;
}

Outcome run(const Launch& launch, std::string_view input, milliseconds timeout)
{
    Child child(launch);
    child.send(input);
    child.close_stdin();
    return child.finish(timeout);
}

} // namespace harness
