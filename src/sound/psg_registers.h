// The PSG's register numbers, the low four bits of its I/O address: the same
// map under both rule sets (psg.cpp, chip_psg.cpp).
#pragma once

#include <cstdint>

enum PsgRegister : uint8_t {
    PsgRegSelect = 0,
    PsgRegMainBalance = 1,
    PsgRegPeriodLow = 2,
    PsgRegPeriodHigh = 3,
    PsgRegControl = 4,
    PsgRegBalance = 5,
    PsgRegWave = 6,
    PsgRegNoise = 7,
    PsgRegLfoFrequency = 8,
    PsgRegLfoControl = 9,
};
