// Asks for a text file's name and shows the file one line at a time: each line
// waits for one character of standard input. Then pauses.
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <string>

int main()
{
    // Out of memory ends the run at once. Left to throw, it would be caught
    // inside getline, which only marks the stream bad, and the rest of the
    // file would be dropped as if it had ended.
    std::set_new_handler([] { std::terminate(); });

    std::ifstream file;
    std::string name;
    std::string line;

    std::cout << "Iveskite failo pavadinima: " << name << std::endl;
    std::cin >> name;
    file.open(name.c_str());

    while (std::getline(file, line)) {
        std::cin.get();
        std::cout << line;
    }

    std::system("PAUSE");
    return 0;
}
