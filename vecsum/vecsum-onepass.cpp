// The vector sums in one pass: for each position, two draws, both elements and
// their sum. No pause.
#include <cstdlib>
#include <iostream>
#include <vector>

int main()
{
    std::vector<float> first;
    std::vector<float> second;
    std::vector<float> sums;

    for (int counter = 0; counter <= 24; ++counter) {
        first.push_back(static_cast<float>(std::rand() % 100));
        second.push_back(static_cast<float>(std::rand() % 100));
        int position = counter + 1;
        std::cout << "Pirmojo vektoriaus " << position << " elementas: " << first[counter]
                  << std::endl;
        std::cout << "Antrojo vektoriaus " << position << " elementas: " << second[counter]
                  << std::endl;
        sums.push_back(first[counter] + second[counter]);
        std::cout << "Trecojo vektoriaus " << position << " elementas: " << sums[counter]
                  << std::endl;
    }

    return 0;
}
