// The file shapes and name inputs that both line programs are run on. With
// standard input that holds the name and then ends, both print the prompt line
// and then the file's lines with their line ends removed.
#pragma once

#include "harness/builds.hpp"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct FileCase {
    std::string name;
    std::string file;  // what in.txt holds; the directory also has an empty sub/
    std::string input; // all of standard input, which then ends
    std::string shown; // what the program prints after its prompt line
    // Where the Windows text mode delivers the file differently.
    std::optional<std::string> windows_shown = std::nullopt;

    const std::string& shown_on(const harness::Build& build) const
    {
        return build.windows && windows_shown ? *windows_shown : shown;
    }
};

inline void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<FileCase> file_cases();

// Sets up a case's directory: in.txt with the case's bytes and an empty sub/.
void lay_out(const harness::Scratch& dir, const FileCase& c);

// Random files from a small alphabet rich in newlines, CR, NUL, Ctrl-Z and
// high bytes; the same ones on every run.
std::vector<std::string> generated_files(int count);
