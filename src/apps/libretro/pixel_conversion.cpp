/*
 * Turns 3-3-2 pixel bytes into XRGB8888 words by one of two routes that give equal results: a
 * 256-entry table, or on x86 an AVX2 loop that hands its remainder to that table. The x86 route is
 * picked once, during static initialization, and ConvertToXrgb calls through the stored pointer,
 * so it must not be called before then.
 */
#include "apps/libretro/pixel_conversion.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Built at compile time from XrgbFromPixel; for example, byte 0xE3 (G 7, R 0, B 3) gives
// 0x0000FFFF.
constexpr std::array<uint32_t, 256> Table = [] {
    std::array<uint32_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
        table[i] = XrgbFromPixel(uint8_t(i));
    return table;
}();

void ConvertByTable(const uint8_t* pixels, uint32_t* out, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out[i] = Table[pixels[i]];
}

#if defined(__x86_64__) || defined(__i386__)
// Each channel's levels looked up 32 pixels at a time (VPSHUFB), then
// interleaved into B, G, R, 0 bytes, XRGB8888 in memory order. The byte
// shuffles work within each 128-bit half: A to D hold pixels 0-3 | 16-19,
// 4-7 | 20-23, 8-11 | 24-27 and 12-15 | 28-31, put in order by the last step.
__attribute__((target("avx2"))) void ConvertByAvx2(const uint8_t* pixels, uint32_t* out, size_t count) {
    // The eight levels stand in both halves because each half is looked up separately; they must
    // equal XrgbFromPixel's rounding, such as 3 * 255 / 7 = 109.
    const __m256i levels3 = _mm256_setr_epi8(0, 36, 72, 109, (char)145, (char)182, (char)218, (char)255, 0, 0, 0, 0,
                                             0, 0, 0, 0, 0, 36, 72, 109, (char)145, (char)182, (char)218, (char)255,
                                             0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i levels2 = _mm256_setr_epi8(0, 85, (char)170, (char)255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 85,
                                             (char)170, (char)255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i three = _mm256_set1_epi8(7), two = _mm256_set1_epi8(3), zero = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
        // The shift works on 16-bit units, so bits of the neighbouring byte slip in; the mask
        // drops them and keeps the index within 0-7.
        const __m256i r = _mm256_shuffle_epi8(levels3, _mm256_and_si256(_mm256_srli_epi16(p, 2), three));
        const __m256i g = _mm256_shuffle_epi8(levels3, _mm256_and_si256(_mm256_srli_epi16(p, 5), three));
        const __m256i b = _mm256_shuffle_epi8(levels2, _mm256_and_si256(p, two));
        const __m256i bgLow = _mm256_unpacklo_epi8(b, g), bgHigh = _mm256_unpackhi_epi8(b, g);
        const __m256i rLow = _mm256_unpacklo_epi8(r, zero), rHigh = _mm256_unpackhi_epi8(r, zero);
        const __m256i a = _mm256_unpacklo_epi16(bgLow, rLow), bb = _mm256_unpackhi_epi16(bgLow, rLow);
        const __m256i c = _mm256_unpacklo_epi16(bgHigh, rHigh), d = _mm256_unpackhi_epi16(bgHigh, rHigh);
        auto* o = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(a, bb, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(c, d, 0x20));
        // 0x20 joined the low halves (pixels 0-15); 0x31 joins the high ones (16-31).
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(a, bb, 0x31));
        _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(c, d, 0x31));
    }
    // Converts the last count % 32 pixels: of 100, the loop takes 96 and this 4.
    ConvertByTable(pixels + i, out + i, count - i);
}

using Converter = void (*)(const uint8_t*, uint32_t*, size_t);
const Converter converter = [] {
    __builtin_cpu_init();  // this may run before the CPU model is read
    return __builtin_cpu_supports("avx2") ? ConvertByAvx2 : ConvertByTable;
}();
#endif

}  // namespace

void ConvertToXrgb(const uint8_t* pixels, uint32_t* out, size_t count) {
#if defined(__x86_64__) || defined(__i386__)
    converter(pixels, out, count);
#else
    ConvertByTable(pixels, out, count);
#endif
}
