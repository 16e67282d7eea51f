// Runs a program as a child process over real pipes, the way a user's shell
// would, and records every byte it writes and how it ended.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace harness {

using std::chrono::milliseconds;

// What to start: the command line, variables to set on top of ours, and the
// working directory.
struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> env;
    std::string cwd;
};

// How the child ended. Exactly one of exit code, signal and timeout applies.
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

enum class Stdin { Pipe, Closed };
enum class Stdout { Pipe, Full };

// A running child. Standard input is fed from a queue, standard output and
// standard error are collected while the caller waits on it.
class Child {
  public:
    explicit Child(const Launch& launch, Stdin in = Stdin::Pipe, Stdout out = Stdout::Pipe);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void send(std::string_view bytes);
    // Closes standard input once everything sent has been written.
    void close_stdin();

    // Pumps the pipes until `done(out)` holds or `timeout` passes; returns
    // whether it held.
    bool wait_for(const std::function<bool(const std::string&)>& done, milliseconds timeout);
    // Pumps until standard output holds exactly `expected` so far.
    bool wait_for_output(std::string_view expected, milliseconds timeout);
    // Pumps for `span`; returns true when the child did not exit meanwhile.
    bool still_running_after(milliseconds span);

    // Whether the child has `file` open now.
    bool holds_open(const std::filesystem::path& file) const;

    const std::string& out() const
    {
        return outcome_.out;
    }

    // Waits for the child to end and its pipes to close, killing its whole
    // process group if that takes longer than `timeout`.
    Outcome finish(milliseconds timeout = milliseconds(20000));

  private:
    void pump(std::chrono::steady_clock::time_point deadline);
    void close_fd(int& fd);
    void kill_group();

    pid_t pid_ = -1;
    int pidfd_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string pending_;
    bool close_requested_ = false;
    bool reaped_ = false;
    Outcome outcome_;
};

// Runs a child to its end with `input` as the whole of its standard input.
Outcome run(const Launch& launch, std::string_view input,
            milliseconds timeout = milliseconds(20000));

// Builds the environment for a child: ours, with `overrides` (NAME=VALUE) set.
std::vector<std::string> environment_with(const std::vector<std::string>& overrides);

// The null-terminated array of pointers that exec and spawn take.
std::vector<char*> pointers(std::vector<std::string>& strings);

// Records a wait status as the exit code or the signal it holds.
void record_status(Outcome& outcome, int status);

} // namespace harness
