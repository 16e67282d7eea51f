// Runs a program on a pseudo-terminal, as a user at a console would: it is
// the foreground job of the terminal's session, with a parent in that session
// as under a job-control shell, and typing goes through the terminal's line
// discipline, echo and signal keys included.
#pragma once

#include "process.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>

namespace harness {

class Terminal {
  public:
    explicit Terminal(const Launch& launch);
    // Kills the program's group and the session's.
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void type(std::string_view keys);
    // Sends `signal` to the program alone, as kill(1) would.
    void signal(int number);

    // Reads until the screen so far ends with `tail`.
    bool wait_for_tail(std::string_view tail, milliseconds timeout = soon());
    // Reads until `done()` holds; returns whether it did within `timeout`.
    bool wait_until(const std::function<bool()>& done, milliseconds timeout = soon());
    // Reads for `span`; returns true when the program did not end meanwhile.
    bool still_running_after(milliseconds span);
    // Whether the program is stopped now (Ctrl-Z, SIGSTOP), by its reports.
    bool stopped() const
    {
        return stopped_;
    }

    // The terminal's current mode, as the program left it or set it.
    termios mode() const;
    // Sets the mode, as a shell does before it reads a command line.
    void set_mode(const termios& mode);

    // Everything written to the terminal so far, echo included.
    const std::string& screen() const
    {
        return outcome_.out;
    }

    // Waits for the program to end and the terminal to have shown all it
    // wrote; kills both groups if that takes longer than `timeout`.
    Outcome finish(milliseconds timeout = soon());

    // Typed input that nobody has read, once the program is gone.
    std::string unread_input() const;

  private:
    void pump(clock::time_point deadline);
    void read_reports();
    bool ended() const
    {
        return outcome_.exit_code >= 0 || outcome_.signal != 0;
    }

    Fd master_;
    Fd reports_;
    std::optional<Process> session_;
    std::string report_bytes_;
    pid_t job_ = -1;
    bool stopped_ = false;
    bool master_closed_ = false;
    Outcome outcome_;
};

// Whether two terminal modes are the same in every flag and control
// character; says which part differs.
testing::AssertionResult same_mode(const termios& got, const termios& want);

} // namespace harness
