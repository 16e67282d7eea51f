/*
 * Supplies the line programs' tests with data: a fixed table that pairs file bytes and standard
 * input with the expected output, and a batch of reproducible random files. Cases that name in.txt
 * or sub need lay_out to have run first, as it creates both; it leaves missing.txt out.
 */
#include "file_cases.hpp"

#include <filesystem>
#include <random>

using namespace std::string_literals;

namespace {

std::string long_line()
{
    std::string line;
    // Stops at 4 << 20 = 4194304 bytes. As 26 divides no power of two, neighbouring blocks of such
    // a size differ, so a repeated or swapped buffer would show.
    for (std::size_t i = 0; line.size() < (4u << 20); ++i)
        line += static_cast<char>('a' + i % 26);
    return line;
}

} // namespace

std::vector<FileCase> file_cases()
{
    // The s suffix keeps the bytes after an embedded NUL, where a plain literal would end. The
    // Ctrl-Z literals are split because c and d are hex digits and would join the escape.
    return {
        // Show that whatever cannot be read prints just what an empty file prints.
        {"empty_file", "", "in.txt\n", ""},
        {"missing_file", "abc\n", "missing.txt\n", ""},
        {"directory", "abc\n", "sub\n", ""},
        {"input_ends_before_name", "abc\n", "", ""},
        {"input_only_white_space", "abc\n", " \n\n\t", ""},
        {"only_newlines", "\n\n\n", "in.txt\n", ""},
        {"quotes_are_part_of_name", "abc\n", "\"in.txt\"\n", ""},

        // Show that newlines, and only newlines, are dropped.
        {"final_newline", "a\nb\n", "in.txt\n", "ab"},
        {"no_final_newline", "a\nb", "in.txt\n", "ab"},
        {"empty_lines_between", "a\n\nb\n", "in.txt\n", "ab"},
        {"empty_middle_line_no_final_newline", "ab\n\nc", "in.txt\n", "abc"},
        {"bytes_pass_unchanged", "\t lead\0mid\x80\xff trail \n"s, "in.txt\n",
         "\t lead\0mid\x80\xff trail "s},
        {"lone_cr_stays", "a\rb\n", "in.txt\n", "a\rb"},
        {"cr_lf_line_ends", "one\r\ntwo\r\n", "in.txt\n", "one\rtwo\r", "onetwo"},
        {"ctrl_z",
         "ab\x1a"
         "cd\n",
         "in.txt\n",
         "ab\x1a"
         "cd",
         "ab"},
        {"multi_megabyte_line", long_line(), "in.txt\n", long_line()},

        // Show how the name is taken from standard input.
        {"white_space_before_name", "abc\n", " \t\v\f\r\n\n  in.txt\n", "abc"},
        {"name_ended_by_blank", "abc\n", "in.txt rest of line\n", "abc"},
        {"name_at_end_of_input", "abc\n", "in.txt", "abc"},
        {"name_ends_at_nul", "abc\n", "in.txt\0junk\n"s, "abc"},
    };
}

void lay_out(const harness::Scratch& dir, const FileCase& c)
{
    dir.write("in.txt", c.file);
    std::filesystem::create_directory(dir.path() / "sub");
}

std::vector<std::string> generated_files(int count)
{
    const std::string alphabet = "\n\n\n\r\r\0\x1a\x80\xff ab"s;
    // One engine with a fixed seed serves every file, so a smaller count gives the first files of
    // a larger one.
    std::mt19937 random(20261221);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> length(0, 64);

    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        std::string file;
        // The length is drawn once, before the bytes; 0 gives an empty file.
        for (std::size_t n = length(random); n > 0; --n)
            file += alphabet[pick(random)];
        files.push_back(file);
    }
    return files;
}
