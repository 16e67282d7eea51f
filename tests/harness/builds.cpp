/*
 * Lets one test serve the native and the Windows build by keeping their differences in a Build:
 * launch picks the command line, text_mode predicts the bytes a program reads, and without_pause
 * and wait_for_pause look for that build's pause text. Scratch provides the directory a case
 * writes its files to, and visible makes captured bytes readable in failure messages.
 */
#include "builds.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace harness {

namespace {

std::string native_program(const std::string& program)
{
    if (program == "linejoin")
        return NATIVE_LINEJOIN;
    if (program == "lineshow")
        return NATIVE_LINESHOW;
    if (program == "vecsum")
        return NATIVE_VECSUM;
    if (program == "vecsum-onepass")
        return NATIVE_VECSUM_ONEPASS;
    throw std::invalid_argument("no such program: " + program);
}

} // namespace

Launch Build::launch(const std::string& program, const std::filesystem::path& cwd) const
{
    if (!windows)
        return {{native_program(program)}, {}, cwd.string()};
    // Without address-space randomisation: now and then it takes the fixed
    // address that Wine needs at start-up, and the run fails before it begins.
    return {{SETARCH, "x86_64", "-R", WINE_LOADER,
             std::string(WINDOWS_PROGRAM_DIR) + "/" + program + ".exe"},
            {"WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="},
            cwd.string()};
}

// Without a Ctrl-Z, find gives npos, on which erase would throw; min turns it into the size, which
// erases nothing.
std::string Build::text_mode(std::string bytes) const
{
    if (!windows)
        return bytes;
    // Ctrl-Z ends a text file; a CR that comes before an LF is dropped.
    bytes.erase(std::min(bytes.find('\x1a'), bytes.size()));
    // Just the CR next to the LF goes: \r\r\n becomes \r\n, and a CR at the very end stays.
    std::string delivered;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
            delivered += bytes[i];
    return delivered;
}

void PrintTo(const Build& build, std::ostream* os)
{
    *os << build.name;
}

const Build& native_build()
{
    // Built on the first call, so a namespace-scope reference in another source file can be
    // initialised from it in any order. The pause texts must match what pause_for_key writes, byte
    // for byte.
    static const Build build{"native", "", false, "\n", "Press any key to continue . . . ", "\n"};
    return build;
}

const Build& windows_build()
{
    static const Build build{
        "windows", WINDOWS_SKIP_REASON, true, "\r\n", "Press any key to continue... ", ""};
    return build;
}

std::vector<Build> both_builds()
{
    return {native_build(), windows_build()};
}

testing::AssertionResult without_pause(const Build& build, const std::string& out,
                                       std::string& program_output)
{
    const std::string message = build.pause_message();
    auto at = out.find(message);
    if (at == std::string::npos)
        return testing::AssertionFailure() << "no pause message in " << visible(out);
    if (out.find(message, at + 1) != std::string::npos)
        return testing::AssertionFailure() << "pause message twice in " << visible(out);
    // The native message is 33 characters with its newline: found at 40, it needs an output of
    // exactly 73.
    if (!build.windows && at + message.size() != out.size())
        return testing::AssertionFailure() << "output after the pause message: " << visible(out);
    // Set only on success; a failure leaves the caller's string as it was.
    program_output = out;
    program_output.erase(at, message.size());
    return testing::AssertionSuccess();
}

bool wait_for_pause(Child& child, const Build& build, milliseconds timeout)
{
    // Looks for the prompt alone, since the native pause writes pause_end only after the key.
    // False means that time ran out, or that the child ended and its output closed, without a
    // prompt.
    return child.wait_for(
        [&](const std::string& out) { return out.find(build.pause_prompt) != std::string::npos; },
        timeout);
}

Scratch::Scratch()
{
    // mkdtemp writes the chosen name over the X's, so it needs a writable string, which then holds
    // the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "linevec-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

Scratch::~Scratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void Scratch::write(const std::string& name, const std::string& bytes) const
{
    std::ofstream file(path_ / name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + (path_ / name).string());
}

std::string visible(const std::string& bytes)
{
    // Counts input bytes, not characters shown: 500 bytes give the first 400, then the total after
    // the closing quote.
    constexpr std::size_t limit = 400;
    std::string shown = "\"";
    for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
        // Where char is signed, 0x80 would reach %02x as ffffff80 and be cut short by the buffer;
        // unsigned, it prints as \x80.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
        case '\n': shown += "\\n"; break;
        case '\r': shown += "\\r"; break;
        case '\t': shown += "\\t"; break;
        case '\\': shown += "\\\\"; break;
        case '"': shown += "\\\""; break;
        default:
            if (c < 32 || c >= 127) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                shown += hex;
            } else {
                shown += static_cast<char>(c);
            }
        }
    }
    shown += "\"";
    if (bytes.size() > limit)
        shown += " (" + std::to_string(bytes.size()) + " bytes)";
    return shown;
}

} // namespace harness
