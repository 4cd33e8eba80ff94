#pragma once

#include <cstdint>

// Bit counting without the POPCNT instruction, which the baseline x86-64 target lacks: the
// compiler would otherwise call a library function for every word.
class Bits {
public:
    static int ones(std::uint64_t word)
    {
        word -= (word >> 1) & 0x5555555555555555ULL;
        word = (word & 0x3333333333333333ULL) + ((word >> 2) & 0x3333333333333333ULL);
        word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return static_cast<int>((word * 0x0101010101010101ULL) >> 56);
    }
};
