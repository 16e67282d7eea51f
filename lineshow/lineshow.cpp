// Asks for a text file's name and shows the file one line at a time: each line
// waits for one character of standard input. Then pauses.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

int main()
{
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
