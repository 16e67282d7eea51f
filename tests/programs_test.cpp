// Cases every program must pass, in every build it ships in, whatever it
// prints: one row per program and build.
#include "harness/builds.hpp"

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using harness::Build;
using harness::Outcome;

namespace {

struct ProgramRun {
    std::string program;
    Build build;
    std::optional<std::string> in_txt; // what in.txt holds, where the program reads a file
    std::string input;                 // all of standard input, which then ends
};

void PrintTo(const ProgramRun& r, std::ostream* os)
{
    *os << r.program << " " << r.build.name;
}

std::vector<ProgramRun> program_runs()
{
    const Build& native = harness::native_build();
    const Build& windows = harness::windows_build();
    return {
        {"linejoin", native, "abc\n", "in.txt\n"},    {"linejoin", windows, "abc\n", "in.txt\n"},
        {"lineshow", native, "abc\n", "in.txt\n"},    {"lineshow", windows, "abc\n", "in.txt\n"},
        {"vecsum", native, std::nullopt, ""},         {"vecsum", windows, std::nullopt, ""},
        {"vecsum-onepass", native, std::nullopt, ""},
    };
}

class EveryProgram : public testing::TestWithParam<ProgramRun> {};

// Show that a standard output that refuses every write is no crash and no
// complaint.
TEST_P(EveryProgram, RefusedWritesAreNoCrash)
{
    const ProgramRun& r = GetParam();
    SKIP_UNLESS_RUNNABLE(r.build);
    harness::Scratch dir;
    if (r.in_txt)
        dir.write("in.txt", *r.in_txt);
    harness::Child child(r.build.launch(r.program, dir.path()), harness::Stdin::Pipe,
                         harness::Stdout::Full);
    child.send(r.input);
    child.close_stdin();
    Outcome outcome = child.finish();

    EXPECT_TRUE(outcome.exited_zero()) << outcome;
    EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram, testing::ValuesIn(program_runs()),
                         [](const auto& info) {
                             std::string name = info.param.program + "_" + info.param.build.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
