#include "process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace harness {

void fail(const std::string& what, int error)
{
    throw std::runtime_error(what + ": " + std::strerror(error));
}

namespace {

// The null-terminated array of pointers that exec takes.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Once per test process: a child that stops reading must not take the test
// down with it, and descriptors 0 to 2 are taken (CI may start us without
// standard input), so that no pipe of ours is given one of their numbers.
void prepare_test_process()
{
    static const bool done = [] {
        std::signal(SIGPIPE, SIG_IGN);
        for (int fd = 0; fd <= 2; ++fd)
            if (fcntl(fd, F_GETFD) < 0)
                open("/dev/null", O_RDWR);
        return true;
    }();
    (void)done;
}

// The environment for a child: ours, with `overrides` (NAME=VALUE) set.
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

// Signals a child starts with their default effect: whatever our parent had
// ignored (a shell without job control ignores SIGINT for a background job)
// must not change how a program under test ends.
constexpr int defaulted_signals[] = {SIGPIPE, SIGINT,  SIGQUIT, SIGTERM,
                                     SIGHUP,  SIGTSTP, SIGTTIN, SIGTTOU};

} // namespace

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

void Fd::reset()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

std::pair<Fd, Fd> make_pipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        fail("pipe2");
    return {Fd(ends[0]), Fd(ends[1])};
}

void place(int from, int to)
{
    if (from == to)
        fcntl(to, F_SETFD, 0);
    else
        dup2(from, to);
}

Process::Process(const Launch& launch, Group group, const std::function<void()>& arrange)
{
    prepare_test_process();
    auto args = launch.argv;
    auto env = environment_with(launch.env);
    auto argv = pointers(args);
    auto envp = pointers(env);

    // The child reports a failed exec here; a successful one closes it. Kept
    // above the descriptors that `arrange` places.
    auto [error_read, error_write] = make_pipe();
    Fd error_out(fcntl(error_write.get(), F_DUPFD_CLOEXEC, 10));
    error_write.reset();
    if (!error_out)
        fail("fcntl");

    pid_ = fork();
    if (pid_ < 0)
        fail("fork");
    if (pid_ == 0) {
        if (group == Group::Session)
            setsid();
        else
            setpgid(0, 0);
        arrange();
        int error = 0;
        if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0)
            error = errno;
        for (const auto& [resource, value] : launch.limits) {
            rlimit limit{value, value};
            if (error == 0 && setrlimit(resource, &limit) != 0)
                error = errno;
        }
        for (int signal : defaulted_signals)
            std::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (error == 0) {
            execve(argv[0], argv.data(), envp.data());
            error = errno;
        }
        ssize_t ignored = write(error_out.get(), &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    error_out.reset();

    // Once this read returns, the child has made its group (and exec'd, or
    // failed to), so killing the group reaches it.
    int error = 0;
    ssize_t n;
    while ((n = read(error_read.get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (n > 0) {
        reap(nullptr);
        fail("cannot start " + launch.argv.at(0), error);
    }
    pidfd_ = Fd(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
    if (!pidfd_) {
        int open_error = errno;
        kill_group();
        reap(nullptr);
        fail("pidfd_open", open_error);
    }
}

Process::~Process()
{
    if (!reaped_) {
        kill_group();
        reap(nullptr);
    }
}

void Process::kill_group()
{
    if (!reaped_)
        kill(-pid_, SIGKILL);
}

void Process::reap(Outcome* outcome)
{
    int status = 0;
    pid_t got;
    while ((got = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    if (got == pid_ && outcome != nullptr)
        record_status(*outcome, status);
}

void Process::poll(std::vector<pollfd>& fds, clock::time_point deadline, Outcome& outcome)
{
    if (!reaped_)
        fds.push_back({pidfd_.get(), POLLIN, 0});
    for (auto& p : fds)
        p.revents = 0;
    if (fds.empty())
        return;
    auto left = std::chrono::duration_cast<milliseconds>(deadline - clock::now()).count();
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(left, 0)));
    if (ready < 0 && errno != EINTR)
        fail("poll");
    if (!reaped_) {
        if (ready > 0 && fds.back().revents != 0)
            reap(&outcome);
        fds.pop_back();
    }
}

void Process::give_up(Outcome& outcome)
{
    outcome.timed_out = true;
    kill_group();
    if (!reaped_)
        reap(nullptr);
}

} // namespace harness
