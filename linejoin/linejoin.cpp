// Asks for a text file's name and prints the file's lines joined with nothing
// between them, then pauses.
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <utility>
#include <vector>

int main()
{
    // Out of memory ends the run at once. Left to throw, it would be caught
    // inside getline, which only marks the stream bad, and the rest of the
    // file would be dropped as if it had ended.
    std::set_new_handler([] { std::terminate(); });

    std::vector<std::string> lines;
    std::ifstream file;
    std::string name;

    std::cout << "Iveskite failo pavadinima." << std::endl;
    std::cin >> name;
    file.open(name.c_str());

    std::string joined;
    std::string line;
    // Moved, not copied: a copy leaves line's storage alive to the end, and at
    // the end of a file without a final newline the failed getline leaves the
    // last line in it: a one-line file would be held three times.
    while (std::getline(file, line))
        lines.push_back(std::move(line));

    // Reserved at its final length: growing by doubling would copy the joined
    // text into fresh memory at every step, holding old and new at once.
    std::size_t length = 0;
    for (std::size_t index = 0; index < lines.size(); ++index)
        length += lines[index].size();
    joined.reserve(length);
    for (std::size_t index = 0; index < lines.size(); ++index)
        joined += lines[index];
    std::cout << joined;

    std::system("PAUSE");
    return 0;
}
