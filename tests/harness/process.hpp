// The core that pipes and terminals stand on: a child process started in a
// process group of its own, waited for with a deadline, and its whole group
// killed on every path that would leave it running.
#pragma once

#include "timing.hpp"

#include <cerrno>
#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

struct pollfd;

namespace harness {

using clock = std::chrono::steady_clock;

// What to start: the command line, variables to set on top of ours, the
// working directory, and resource limits (RLIMIT_AS, RLIMIT_CORE, ...).
struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string cwd;
    std::vector<std::pair<int, rlim_t>> limits = {};
};

// How a child ended. `timed_out` says its deadline passed first and its group
// was killed. Exit code or signal say how it ended, if it ended before that;
// after a timeout they may still be unset.
struct Outcome {
    std::string out;
    std::string err;
    int exit_code = -1;
    int signal = 0;
    bool timed_out = false;

    bool exited_zero() const
    {
        return !timed_out && signal == 0 && exit_code == 0;
    }
};
std::ostream& operator<<(std::ostream& os, const Outcome& outcome);

// Throws for a system call that failed, with what it was and why.
[[noreturn]] void fail(const std::string& what, int error = errno);

// Records a wait status as the exit code or the signal it holds.
void record_status(Outcome& outcome, int status);

// An owned file descriptor, closed when it goes.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        reset();
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }

    int get() const
    {
        return fd_;
    }
    explicit operator bool() const
    {
        return fd_ >= 0;
    }
    void reset();

  private:
    int fd_ = -1;
};

// Both ends of a new pipe, closed on exec: {read end, write end}.
std::pair<Fd, Fd> make_pipe();

// In a child between fork and exec: puts `from` at descriptor `to`, open
// across exec, whether or not they are the same number.
void place(int from, int to);

class Process {
  public:
    // A new process group of its own, or a new session, which is one too.
    enum class Group { Own, Session };

    // Starts `launch` with the descriptors that `arrange` sets up in the
    // child between fork and exec; `arrange` may only make system calls.
    // Throws when the program cannot be started, leaving no child behind.
    Process(const Launch& launch, Group group, const std::function<void()>& arrange);
    // Kills the group and reaps the child unless it was reaped already.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const
    {
        return pid_;
    }
    bool reaped() const
    {
        return reaped_;
    }

    // Waits until one of `fds` is ready, the child ends (it is then reaped
    // and its status recorded in `outcome`), or `deadline` passes.
    void poll(std::vector<pollfd>& fds, clock::time_point deadline, Outcome& outcome);
    // For a deadline that passed: kills the group, reaps the child, and says
    // so in `outcome`.
    void give_up(Outcome& outcome);

  private:
    void kill_group();
    void reap(Outcome* outcome);

    pid_t pid_ = -1;
    Fd pidfd_;
    bool reaped_ = false;
};

} // namespace harness
