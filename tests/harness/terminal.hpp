// Runs a program on a pseudo-terminal, as a user at a console would: typing
// goes through the terminal's line discipline, echo included.
#pragma once

#include "child.hpp"

#include <termios.h>

namespace harness {

class Terminal {
  public:
    explicit Terminal(const Launch& launch);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void type(std::string_view keys);
    // Reads until the screen so far ends with `tail`.
    bool wait_for_tail(std::string_view tail, milliseconds timeout);
    // Reads for `span`; returns true when the program did not exit meanwhile.
    bool still_running_after(milliseconds span);
    // The terminal's current mode, as the program left it or set it.
    termios mode() const;

    // Everything written to the terminal so far, echo included.
    const std::string& screen() const
    {
        return outcome_.out;
    }

    Outcome finish(milliseconds timeout = milliseconds(10000));

  private:
    void pump(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int master_ = -1;
    bool reaped_ = false;
    Outcome outcome_;
};

} // namespace harness
