// Where AVX code elsewhere in the process (a system library, under Wine at
// least) leaves the upper halves of the vector registers in use, every SSE
// instruction after it is slowed until they are cleared: the line renderer
// clears them before each line, where the CPU has them.
//
//   ClearUpperHalves   clears them where the CPU has AVX, else does nothing
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

inline const bool cpuHasUpperHalves = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));

__attribute__((target("avx"))) inline void ClearUpperHalvesWithAvx() { _mm256_zeroupper(); }

inline void ClearUpperHalves() {
    if (cpuHasUpperHalves)
        ClearUpperHalvesWithAvx();
}
#else
inline void ClearUpperHalves() {}
#endif
