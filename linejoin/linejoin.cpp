// Asks for a text file's name and prints the file's lines joined with nothing
// between them, then pauses.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main()
{
    std::vector<std::string> lines;
    std::ifstream file;
    std::string name;

    std::cout << "Iveskite failo pavadinima." << std::endl;
    std::cin >> name;
    file.open(name.c_str());

    std::string joined;
    std::string line;
    while (std::getline(file, line))
        lines.push_back(line);

    for (std::size_t index = 0; index < lines.size(); ++index)
        joined += lines[index];
    std::cout << joined;

    std::system("PAUSE");
    return 0;
}
