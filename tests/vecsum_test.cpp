// vecsum and vecsum-onepass as a user runs them: no arguments that matter, no
// input that matters, and every byte of the 75 element lines compared against
// what the platform's unseeded generator must produce.
#include "harness/builds.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using harness::Build;
using harness::Outcome;

namespace {

constexpr int positions = 25;
constexpr std::size_t draws_per_run = 2 * positions;

// The Windows C runtime's rand: a 32-bit linear congruential generator whose
// output is bits 16..30 of the state; an unseeded program starts from state 1.
std::vector<std::uint32_t> windows_rand(std::size_t count)
{
    std::uint32_t state = 1;
    std::vector<std::uint32_t> outputs;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 214013u + 2531011u;
        outputs.push_back((state >> 16) & 0x7fffu);
    }
    return outputs;
}

// glibc's default rand, the additive feedback generator over 31 words, seeded
// with 1 as an unseeded program is. Seeding fills 31 words from a
// multiplicative generator, then steps 310 times, keeping none of those steps'
// outputs.
std::vector<std::uint32_t> glibc_rand(std::size_t count)
{
    constexpr std::size_t discarded = 344;
    std::vector<std::uint32_t> r(discarded + count);
    std::int64_t word = 1;
    r[0] = static_cast<std::uint32_t>(word);
    for (std::size_t i = 1; i < 31; ++i) {
        word = (16807 * word) % 2147483647;
        if (word < 0)
            word += 2147483647;
        r[i] = static_cast<std::uint32_t>(word);
    }
    for (std::size_t i = 31; i < 34; ++i)
        r[i] = r[i - 31];
    for (std::size_t i = 34; i < r.size(); ++i)
        r[i] = r[i - 31] + r[i - 3];
    std::vector<std::uint32_t> outputs;
    for (std::size_t k = 0; k < count; ++k)
        outputs.push_back(r[k + discarded] >> 1);
    return outputs;
}

// What one run draws, in draw order, as the programs reduce them.
std::vector<int> draws(const Build& build)
{
    std::vector<int> values;
    for (std::uint32_t output :
         build.windows ? windows_rand(draws_per_run) : glibc_rand(draws_per_run))
        values.push_back(static_cast<int>(output % 100));
    return values;
}

// The three lists, by the index each line's label names.
const std::vector<std::string> labels = {"Pirmojo vektoriaus ", "Antrojo vektoriaus ",
                                         "Trecojo vektoriaus "};

struct Element {
    int list = 0; // index into `labels`
    int position = 0;
    int value = 0;

    bool operator==(const Element&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Element& e)
{
    return os << labels.at(static_cast<std::size_t>(e.list)) << e.position << " = " << e.value;
}

// The program, the build it is run in, and how its lines are ordered.
struct Subject {
    std::string program;
    Build build;
    bool list_by_list; // all of one list before the next, else position by position
    bool pauses;

    // The n-th line's list and position, n counting from 0.
    std::pair<int, int> slot(int n) const
    {
        if (list_by_list)
            return {n / positions, n % positions + 1};
        return {n % 3, n / 3 + 1};
    }

    std::vector<Element> expected_elements() const
    {
        std::vector<int> drawn = draws(build);
        std::vector<Element> elements;
        for (int n = 0; n < 3 * positions; ++n) {
            auto [list, position] = slot(n);
            // Position k takes draws 2k-1 and 2k, counting from 1.
            int first = drawn[static_cast<std::size_t>(2 * position - 2)];
            int second = drawn[static_cast<std::size_t>(2 * position - 1)];
            int value = list == 0 ? first : list == 1 ? second : first + second;
            elements.push_back({list, position, value});
        }
        return elements;
    }

    // Every line the program writes itself; whole numbers print as plain
    // digits.
    std::string expected_lines() const
    {
        std::string text;
        for (const Element& e : expected_elements())
            text += labels[static_cast<std::size_t>(e.list)] + std::to_string(e.position) +
                    " elementas: " + std::to_string(e.value) + build.eol;
        return text;
    }

    // All of standard output, the pause's message included.
    std::string expected_stdout() const
    {
        return expected_lines() + (pauses ? build.pause_message() : "");
    }

    harness::Launch launch(const harness::Scratch& dir,
                           const std::vector<std::string>& extra_args = {}) const
    {
        harness::Launch launch = build.launch(program, dir.path());
        launch.argv.insert(launch.argv.end(), extra_args.begin(), extra_args.end());
        return launch;
    }

    // What the program itself wrote, or nothing when the pause's message is
    // missing, doubled, or where it should not be.
    std::optional<std::string> printed(const std::string& out) const
    {
        if (!pauses)
            return out;
        std::string printed;
        testing::AssertionResult taken = harness::without_pause(build, out, printed);
        EXPECT_TRUE(taken);
        if (!taken)
            return std::nullopt;
        return printed;
    }
};

void PrintTo(const Subject& s, std::ostream* os)
{
    *os << s.build.name << " " << s.program;
}

Subject vecsum_on(const Build& build)
{
    return {"vecsum", build, true, true};
}

Subject onepass()
{
    return {"vecsum-onepass", harness::native_build(), false, false};
}

std::vector<Subject> subjects()
{
    return {vecsum_on(harness::native_build()), vecsum_on(harness::windows_build()), onepass()};
}

// One run with empty input: fails unless it ended cleanly with the pause's
// message where it belongs, and gives what the program itself printed.
testing::AssertionResult plain_run(const Subject& s, Outcome& outcome, std::string& printed)
{
    harness::Scratch dir;
    outcome = harness::run(s.launch(dir), "");
    if (!outcome.exited_zero())
        return testing::AssertionFailure() << outcome;
    std::optional<std::string> text = s.printed(outcome.out);
    if (!text)
        return testing::AssertionFailure() << "pause message misplaced";
    printed = *text;
    return testing::AssertionSuccess();
}

// Reads the element lines back, failing at the first line that is not one.
std::optional<std::vector<Element>> parse(const std::string& text, const std::string& eol)
{
    std::vector<Element> elements;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(eol, at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unended line " << harness::visible(text.substr(at));
            return std::nullopt;
        }
        std::string line = text.substr(at, end - at);
        at = end + eol.size();

        std::optional<Element> element;
        for (std::size_t list = 0; list < labels.size() && !element; ++list) {
            if (line.rfind(labels[list], 0) != 0)
                continue;
            std::string rest = line.substr(labels[list].size());
            const std::string middle = " elementas: ";
            std::size_t split = rest.find(middle);
            std::string position = rest.substr(0, split);
            std::string value =
                split == std::string::npos ? "" : rest.substr(split + middle.size());
            auto digits = [](const std::string& s) {
                return !s.empty() && s.size() <= 6 &&
                       s.find_first_not_of("0123456789") == std::string::npos;
            };
            if (digits(position) && digits(value))
                element = Element{static_cast<int>(list), std::stoi(position), std::stoi(value)};
        }
        if (!element) {
            ADD_FAILURE() << "not an element line: " << harness::visible(line);
            return std::nullopt;
        }
        elements.push_back(*element);
    }
    return elements;
}

// Show that each generator model gives the first outputs its C runtime is
// known for, so the expected lines below rest on the right sequences.
TEST(VecsumRandModel, GivesTheKnownFirstOutputs)
{
    struct Known {
        std::string runtime;
        std::vector<std::uint32_t> model;
        std::vector<std::uint32_t> known;
    };
    const std::vector<Known> table = {
        {"windows",
         windows_rand(10),
         {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}},
        {"glibc",
         glibc_rand(10),
         {1804289383, 846930886, 1681692777, 1714636915, 1957747793, 424238335, 719885386,
          1649760492, 596516649, 1189641421}},
    };
    for (const Known& k : table)
        EXPECT_EQ(k.model, k.known) << k.runtime;
}

// One plain run of the subject, made before each case looks at it.
class VecsumRun : public testing::TestWithParam<Subject> {
  protected:
    void SetUp() override
    {
        SKIP_UNLESS_RUNNABLE(GetParam().build);
        ASSERT_TRUE(plain_run(GetParam(), outcome, printed));
    }

    Outcome outcome;
    std::string printed;
};

// Show that a plain run writes exactly the 75 element lines the platform's
// draws give, and then the pause's message once, where the program pauses.
TEST_P(VecsumRun, WritesEveryLineExactly)
{
    const Subject& s = GetParam();
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(printed, s.expected_lines());
    EXPECT_EQ(outcome.out, s.expected_stdout()) << "the pause's message is not last";
}

// Show, without the generator models, that the lines come in the program's
// order of lists and positions, that every drawn value is one rand() % 100
// can give, and that every sum is the two elements shown at its position.
TEST_P(VecsumRun, ListsComeInOrderAndSumsAddUp)
{
    const Subject& s = GetParam();
    std::optional<std::vector<Element>> elements = parse(printed, s.build.eol);
    ASSERT_TRUE(elements);
    ASSERT_EQ(elements->size(), 3u * positions);

    std::map<std::pair<int, int>, int> shown;
    for (int n = 0; n < 3 * positions; ++n) {
        const Element& e = (*elements)[static_cast<std::size_t>(n)];
        EXPECT_EQ(std::make_pair(e.list, e.position), s.slot(n)) << "line " << n + 1;
        if (e.list < 2) {
            EXPECT_LT(e.value, 100) << e;
        }
        shown[{e.list, e.position}] = e.value;
    }
    auto value = [&](int list, int position) { return shown[{list, position}]; };
    for (int position = 1; position <= positions; ++position)
        EXPECT_EQ(value(2, position), value(0, position) + value(1, position))
            << "position " << position;
}

std::string subject_name(const Subject& s)
{
    std::string name = s.build.name + "_" + s.program;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Programs, VecsumRun, testing::ValuesIn(subjects()),
                         [](const auto& info) { return subject_name(info.param); });

// Arguments and a standard input that the programs must both ignore.
struct InputCase {
    std::string name;
    std::vector<std::string> args;
    harness::Stdin in = harness::Stdin::Pipe;
    std::string bytes;
    bool ends = true; // standard input is closed once the bytes are written
};

void PrintTo(const InputCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<InputCase> input_cases()
{
    return {
        {"empty_input", {}, harness::Stdin::Pipe, "", true},
        {"closed_input", {}, harness::Stdin::Closed, "", true},
        {"bytes_then_end", {}, harness::Stdin::Pipe, "7 8 9\nq\r\n\x1a tail", true},
        {"bytes_pipe_open", {}, harness::Stdin::Pipe, "k\nmore\n", false},
        {"nothing_pipe_open", {}, harness::Stdin::Pipe, "", false},
        {"arguments", {"a", "--help", "-", "", "1 2", "25"}, harness::Stdin::Pipe, "", true},
        {"arguments_pipe_open", {"/?", "PAUSE", "-n"}, harness::Stdin::Pipe, "x", false},
    };
}

class VecsumInput : public testing::TestWithParam<std::tuple<Subject, InputCase>> {
  protected:
    void SetUp() override
    {
        SKIP_UNLESS_RUNNABLE(std::get<0>(GetParam()).build);
    }
};

// Show that arguments, and whatever standard input holds or whether it ends,
// change no byte of the output; the pause takes its key from a pipe that stays
// open, and the program that does not pause ends without one.
TEST_P(VecsumInput, ArgumentsAndInputChangeNothing)
{
    const auto& [s, c] = GetParam();
    harness::Scratch dir;
    harness::Child child(s.launch(dir, c.args), c.in);
    if (c.in == harness::Stdin::Pipe)
        child.send(c.bytes);
    if (c.ends)
        child.close_stdin();
    if (s.pauses && c.in == harness::Stdin::Pipe && !c.ends && c.bytes.empty()) {
        ASSERT_TRUE(harness::wait_for_pause(child, s.build, harness::soon()))
            << harness::visible(child.out());
        EXPECT_TRUE(child.still_running_after(harness::quiet())) << "the pause took no key";
        child.send("k");
    }
    Outcome outcome = child.finish();

    ASSERT_TRUE(outcome.exited_zero()) << outcome;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, s.expected_stdout());
}

INSTANTIATE_TEST_SUITE_P(Programs, VecsumInput,
                         testing::Combine(testing::ValuesIn(subjects()),
                                          testing::ValuesIn(input_cases())),
                         [](const auto& info) {
                             return subject_name(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Show that on one platform both programs show the same value at every
// position of every list, whatever order they print in.
TEST(VecsumNative, BothProgramsShowTheSameValues)
{
    std::vector<std::map<std::pair<int, int>, int>> shown;
    for (const Subject& s : {vecsum_on(harness::native_build()), onepass()}) {
        SCOPED_TRACE(s.program);
        Outcome outcome;
        std::string printed;
        ASSERT_TRUE(plain_run(s, outcome, printed));
        std::optional<std::vector<Element>> elements = parse(printed, s.build.eol);
        ASSERT_TRUE(elements);
        std::map<std::pair<int, int>, int> values;
        for (const Element& e : *elements)
            EXPECT_TRUE(values.emplace(std::make_pair(e.list, e.position), e.value).second)
                << "shown twice: " << e;
        EXPECT_EQ(values.size(), 3u * positions);
        shown.push_back(values);
    }
    EXPECT_EQ(shown[0], shown[1]);
}

} // namespace
