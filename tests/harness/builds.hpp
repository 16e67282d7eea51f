// The builds a program is tested in, and what each platform adds to what the
// program itself writes.
#pragma once

#include "child.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace harness {

struct Build {
    std::string name;
    // Set when this build cannot be run here, and why.
    std::string skip_reason;
    bool windows = false;
    // What an end-of-line written by a program becomes on standard output.
    std::string eol;
    // What the end-of-run pause writes while it waits for a key, and then
    // after it.
    std::string pause_prompt;
    std::string pause_end;

    std::string pause_message() const
    {
        return pause_prompt + pause_end;
    }

    Launch launch(const std::string& program, const std::filesystem::path& cwd) const;
    // What text mode makes of a file's bytes when it is read.
    std::string text_mode(std::string bytes) const;
};

// Case names say enough in test listings; the bytes show on failure.
void PrintTo(const Build& build, std::ostream* os);

const Build& native_build();
const Build& windows_build();
// Both builds, for the programs that exist on both.
std::vector<Build> both_builds();

// The output with the pause message taken out, and a failure unless it stood
// there exactly once. The native pause flushes the program's output first, so
// there its message must come last.
testing::AssertionResult without_pause(const Build& build, const std::string& out,
                                       std::string& program_output);

// Waits until the pause has asked for its key on the child's standard output.
bool wait_for_pause(Child& child, const Build& build, milliseconds timeout);

// Skips the current test when `build` cannot be run here.
#define SKIP_UNLESS_RUNNABLE(build)                                                                \
    do {                                                                                           \
        if (!(build).skip_reason.empty())                                                          \
            GTEST_SKIP() << (build).skip_reason;                                                   \
    } while (0)

// A fresh, empty directory for one case, removed with everything in it.
class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& path() const
    {
        return path_;
    }
    void write(const std::string& name, const std::string& bytes) const;

  private:
    std::filesystem::path path_;
};

// Shows bytes with their escapes visible, for failure messages and case names.
std::string visible(const std::string& bytes);

} // namespace harness
