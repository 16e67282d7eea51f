// Draws two lists of 25 numbers from the unseeded generator, prints both and
// their element-wise sums, list by list, then pauses.
#include <cstdlib>
#include <iostream>
#include <vector>

// Filling both lists before any printing lets each list come out as its own block. With no srand
// call, rand starts as if seeded with 1, so runs on the same library repeat the same numbers.
int main()
{
    std::vector<float> first;
    std::vector<float> second;
    std::vector<float> sums;
    int counter;

    // Counts 25 rounds from 1, filling indexes 0 to 24, which the later loops read.
    for (counter = 1; counter <= 25; ++counter) {
        first.push_back(static_cast<float>(std::rand() % 100));
        second.push_back(static_cast<float>(std::rand() % 100));
    }

    for (counter = 0; counter <= 24; ++counter) {
        int position = counter + 1;
        std::cout << "Pirmojo vektoriaus " << position << " elementas: " << first[counter]
                  << std::endl;
    }

    for (counter = 0; counter <= 24; ++counter) {
        int position = counter + 1;
        std::cout << "Antrojo vektoriaus " << position << " elementas: " << second[counter]
                  << std::endl;
    }

    for (counter = 0; counter <= 24; ++counter) {
        int position = counter + 1;
        // Must come before the print, since sums[counter] exists only after this push.
        sums.push_back(first[counter] + second[counter]);
        std::cout << "Trecojo vektoriaus " << position << " elementas: " << sums[counter]
                  << std::endl;
    }

    // Windows shell command that waits for a key.
    std::system("PAUSE");
    return 0;
}
