// Runs a program as a child process over real pipes, the way a user's shell
// would, and records every byte it writes and how it ended.
#pragma once

#include "process.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace harness {

enum class Stdin { Pipe, Closed };
enum class Stdout { Pipe, Full };

// A running child. Standard input is fed from a queue, standard output and
// standard error are collected while the caller waits on it.
class Child {
  public:
    explicit Child(const Launch& launch, Stdin in = Stdin::Pipe, Stdout out = Stdout::Pipe);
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
    Outcome finish(milliseconds timeout = soon());

  private:
    void pump(clock::time_point deadline);
    void write_pending();
    void drain(Fd& from, std::string& into);

    Fd in_;
    Fd out_;
    Fd err_;
    std::optional<Process> process_;
    std::string pending_;
    bool close_requested_ = false;
    Outcome outcome_;
};

// Runs a child to its end with `input` as the whole of its standard input.
Outcome run(const Launch& launch, std::string_view input, milliseconds timeout = soon());

} // namespace harness
