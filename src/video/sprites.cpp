#include "video/sprites.h"

#include "core/console.h"

#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "video/frame_buffer.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

// x86 compilers build SSSE3 code per function on request; it runs only when
// the CPU reports the extension.
#if defined(__x86_64__) || defined(__i386__)
#define ORBEK_SPRITE_SHUFFLES 1
#include <tmmintrin.h>
#define ORBEK_SSSE3 __attribute__((target("ssse3")))
#else
#define ORBEK_SPRITE_SHUFFLES 0
#endif

namespace {

uint32_t HeightMask(uint16_t attr) {
    static constexpr uint32_t Mask[4] = {15, 31, 63, 63};
    return Mask[(attr & SpriteAttrHeight) >> 12];
}

// The four plane words of a 16-pixel row, plane k in bits 16k to 16k + 15;
// 0 when the row is transparent throughout. Built as two 32-bit halves, which
// hosts with 32-bit words keep in two registers without shifts across them.
inline uint64_t RowPlanes(const uint16_t* vram, uint16_t a) {
    const uint32_t low = vram[a] | static_cast<uint32_t>(vram[a | 0x10]) << 16;
    const uint32_t high = vram[a | 0x20] | static_cast<uint32_t>(vram[a | 0x30]) << 16;
    return low | static_cast<uint64_t>(high) << 32;
}

// Sprite masks (64 bits, one per array index) are scanned in host words:
// where those are 32 bits wide, a 64-bit bit scan is a library call.
using MaskWord = std::conditional_t<sizeof(uintptr_t) >= sizeof(uint64_t), uint64_t, uint32_t>;
constexpr int MaskWordBits = 8 * sizeof(MaskWord);
constexpr int MaskWords = 64 / MaskWordBits;
inline MaskWord MaskPart(uint64_t mask, int k) { return static_cast<MaskWord>(mask >> (k * MaskWordBits)); }


void DeriveSpriteLines(Console& con) {
    std::memset(con.spriteLines.onLine, 0, sizeof con.spriteLines.onLine);
    for (int i = 0; i < SpriteCount; ++i) {
        const uint16_t attr = con.spriteTable.sprite_attr[i];
        const uint32_t height = HeightMask(attr);
        SpriteDraw& d = con.spriteLines.draw[i];
        d.top = (con.spriteTable.sprite_y[i] & 0x3FF) - 65;
        // height - row, for the rows 0 to height a sprite has.
        d.rowFlip = (attr & SpriteAttrFlipY) ? height : 0;
        d.wide = attr & SpriteAttrWide;
        d.flipX = attr & SpriteAttrFlipX;
        d.address = static_cast<uint16_t>((static_cast<uint32_t>(con.spriteTable.sprite_pattern[i]) << 5 |
                                           (d.wide && d.flipX ? 0x40 : 0)) & VramAddressMask);
        d.x = con.spriteTable.sprite_x[i];
        d.colours = static_cast<uint16_t>(VceSpritePalettes + VcePaletteColours * (attr & SpriteAttrPalette));
        if (d.x >= SpriteXLimit)
            continue;
        const int last = d.top + static_cast<int>(height);
        for (int l = d.top < 0 ? 0 : d.top; l <= last && l < FrameLines; ++l)
            con.spriteLines.onLine[l] |= uint64_t{1} << i;
    }
}

// Everything of drawing one line's sprites but the pixels of a half row,
// which drawHalf (destination, plane words, mirrored, 16 pixel bytes) puts down.
template <typename DrawHalf>
[[gnu::always_inline]] inline void DrawSprites(Console& con, uint32_t line, DrawHalf drawHalf) {
    uint8_t* const out = con.frameBuffer.lines[line];
    const uint16_t* const vram = con.vdc.vram;
    // Lowest index first: table entry 63 is drawn first, entry 0 ends on top.
    const uint64_t onLine = con.spriteLines.onLine[line];
    for (int k = 0; k < MaskWords; ++k) {
        for (MaskWord pending = MaskPart(onLine, k); pending != 0; pending &= pending - 1) {
            const SpriteDraw& d = con.spriteLines.draw[k * MaskWordBits + std::countr_zero(pending)];
            const uint32_t row = (line - d.top) ^ d.rowFlip;
            // ORed, not added: pattern bits that overlap the band bits win.
            const uint16_t a = static_cast<uint16_t>(d.address | (row & 0x30) << 3 | (row & 15));
            const uint8_t* colours = &con.vce.colour_index[d.colours];
            if (const uint64_t planes = RowPlanes(vram, a))
                drawHalf(out + d.x, planes, d.flipX, colours);
            if (d.wide) {
                if (const uint64_t planes = RowPlanes(vram, a ^ 0x40))
                    drawHalf(out + d.x + 16, planes, d.flipX, colours);
            }
        }
    }
}

// Portable drawing, eight pixels per 64-bit word.

// A plane byte spread into eight bytes of 0 or 1, byte j for pixel j:
// [0] takes pixel j from bit 7 - j (leftmost bit first), [1] from bit j.
constexpr std::array<std::array<uint64_t, 256>, 2> MakeSpread() {
    std::array<std::array<uint64_t, 256>, 2> spread{};
    for (uint64_t b = 0; b < 256; ++b)
        for (uint64_t j = 0; j < 8; ++j) {
            spread[0][b] |= (b >> (7 - j) & 1) << (8 * j);
            spread[1][b] |= (b >> j & 1) << (8 * j);
        }
    return spread;
}
constexpr auto Spread = MakeSpread();

constexpr uint64_t Bytes(uint8_t b) { return 0x0101010101010101ull * b; }

// Eight colour numbers (one per byte, pixel k in byte k) over eight bytes of
// the line: opaque pixels take their colour, colour number 0 leaves the byte.
inline void Blend8(uint8_t* dst, uint64_t numbers, const uint8_t* colours) {
    const auto colour = [&](int k) { return static_cast<uint64_t>(colours[numbers >> (8 * k) & 0xFF]) << (8 * k); };
    const uint64_t pixels =
        colour(0) | colour(1) | colour(2) | colour(3) | colour(4) | colour(5) | colour(6) | colour(7);
    // Numbers are below 16: adding 0x7F sets bit 7 exactly for the non-zero ones.
    const uint64_t opaque = (((numbers + Bytes(0x7F)) & Bytes(0x80)) >> 7) * 0xFF;
    uint64_t bytes;
    std::memcpy(&bytes, dst, sizeof bytes);
    if constexpr (std::endian::native == std::endian::big)
        bytes = __builtin_bswap64(bytes);
    bytes = (bytes & ~opaque) | (pixels & opaque);
    if constexpr (std::endian::native == std::endian::big)
        bytes = __builtin_bswap64(bytes);
    std::memcpy(dst, &bytes, sizeof bytes);
}

// Blend8 on four pixels, for hosts with 32-bit words.
inline void Blend4(uint8_t* dst, uint32_t numbers, const uint8_t* colours) {
    const uint32_t pixels = colours[numbers & 0xFF] | static_cast<uint32_t>(colours[numbers >> 8 & 0xFF]) << 8 |
                            static_cast<uint32_t>(colours[numbers >> 16 & 0xFF]) << 16 |
                            static_cast<uint32_t>(colours[numbers >> 24]) << 24;
    const uint32_t opaque = (((numbers + 0x7F7F7F7Fu) & 0x80808080u) >> 7) * 0xFF;
    uint32_t bytes;
    std::memcpy(&bytes, dst, sizeof bytes);
    if constexpr (std::endian::native == std::endian::big)
        bytes = __builtin_bswap32(bytes);
    bytes = (bytes & ~opaque) | (pixels & opaque);
    if constexpr (std::endian::native == std::endian::big)
        bytes = __builtin_bswap32(bytes);
    std::memcpy(dst, &bytes, sizeof bytes);
}

inline void DrawHalfWords(uint8_t* dst, uint64_t planes, bool flipX, const uint8_t* colours) {
    const uint64_t* spread = Spread[flipX].data();
    // Unmirrored, pixels 0-7 are the high byte of each plane word.
    const int first = flipX ? 0 : 8, second = flipX ? 8 : 0;
    if constexpr (sizeof(uintptr_t) >= sizeof(uint64_t)) {
        // The colour numbers of the pixels in one byte of every plane word.
        const auto numbers = [&](int shift) {
            return spread[planes >> shift & 0xFF] | spread[planes >> (16 + shift) & 0xFF] << 1 |
                   spread[planes >> (32 + shift) & 0xFF] << 2 | spread[planes >> (48 + shift) & 0xFF] << 3;
        };
        Blend8(dst, numbers(first), colours);
        Blend8(dst + 8, numbers(second), colours);
    } else {
        // The same in 32-bit halves: planes 0-1 and 2-3, pixels 0-3 and 4-7
        // of the eight (the halves of a spread word).
        const auto low = static_cast<uint32_t>(planes), high = static_cast<uint32_t>(planes >> 32);
        const auto numbers = [&](int shift, int half) {
            const auto part = [&](uint32_t word, int at) {
                return static_cast<uint32_t>(spread[word >> at & 0xFF] >> (32 * half));
            };
            return part(low, shift) | part(low, 16 + shift) << 1 | part(high, shift) << 2 |
                   part(high, 16 + shift) << 3;
        };
        Blend4(dst, numbers(first, 0), colours);
        Blend4(dst + 4, numbers(first, 1), colours);
        Blend4(dst + 8, numbers(second, 0), colours);
        Blend4(dst + 12, numbers(second, 1), colours);
    }
}

// Kept out of render_sprites, which would otherwise save and restore this
// one's registers on every line, whichever method it calls.
[[gnu::noinline]] void DrawSpritesWords(Console& con, uint32_t line) { DrawSprites(con, line, DrawHalfWords); }

#if ORBEK_SPRITE_SHUFFLES
// SSSE3 drawing, 16 pixels at once: the colour lookup is one shuffle of the
// palette's 16 pixel bytes.

// Per plane k: which byte of the plane words (p0 p1 p2 p3, 16 bits each) each
// pixel lane takes, and which bit of that byte is the pixel's.
struct alignas(16) Lanes {
    uint8_t b[16];
};
struct ShuffleOrder {
    Lanes select[4];
    Lanes bits;
};
constexpr ShuffleOrder MakeShuffleOrder(bool flipX) {
    ShuffleOrder order{};
    for (int j = 0; j < 16; ++j) {
        const int highByte = flipX ? j >= 8 : j < 8;
        for (int k = 0; k < 4; ++k)
            order.select[k].b[j] = static_cast<uint8_t>(2 * k + highByte);
        order.bits.b[j] = static_cast<uint8_t>(flipX ? 1 << (j & 7) : 0x80 >> (j & 7));
    }
    return order;
}
constexpr ShuffleOrder ShuffleOrders[2] = {MakeShuffleOrder(false), MakeShuffleOrder(true)};

ORBEK_SSSE3 inline __m128i LoadLanes(const Lanes& lanes) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.b));
}

// 1 << k in every pixel lane that has plane k set, 0 elsewhere.
ORBEK_SSSE3 inline __m128i PlaneLanes(__m128i words, const ShuffleOrder& order, int k) {
    const __m128i bits = LoadLanes(order.bits);
    const __m128i spread = _mm_and_si128(_mm_shuffle_epi8(words, LoadLanes(order.select[k])), bits);
    return _mm_and_si128(_mm_cmpeq_epi8(spread, bits), _mm_set1_epi8(static_cast<char>(1 << k)));
}

// The plane words in the low half of a vector. Where host words are 32 bits
// wide, from the two halves: a 64-bit value held in two registers would
// otherwise go through the stack, and its load would wait for both stores.
ORBEK_SSSE3 inline __m128i PlaneWords(uint64_t planes) {
    if constexpr (sizeof(uintptr_t) >= sizeof(uint64_t))
        return _mm_set_epi64x(0, static_cast<int64_t>(planes));
    else
        return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(planes)),
                                  _mm_cvtsi32_si128(static_cast<int32_t>(planes >> 32)));
}

// The 16 colour numbers of a half row, pixel j in byte j.
ORBEK_SSSE3 inline __m128i HalfNumbers(uint64_t planes, bool flipX) {
    const ShuffleOrder& order = ShuffleOrders[flipX];
    const __m128i words = PlaneWords(planes);
    return _mm_or_si128(_mm_or_si128(PlaneLanes(words, order, 0), PlaneLanes(words, order, 1)),
                        _mm_or_si128(PlaneLanes(words, order, 2), PlaneLanes(words, order, 3)));
}

struct DrawHalfShuffles {
    ORBEK_SSSE3 void operator()(uint8_t* dst, uint64_t planes, bool flipX, const uint8_t* colours) const {
        const __m128i numbers = HalfNumbers(planes, flipX);
        const __m128i pixels = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colours)), numbers);
        const __m128i transparent = _mm_cmpeq_epi8(numbers, _mm_setzero_si128());
        __m128i* const to = reinterpret_cast<__m128i*>(dst);
        const __m128i below = _mm_loadu_si128(to);
        _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(transparent, below), _mm_andnot_si128(transparent, pixels)));
    }
};

ORBEK_SSSE3 void DrawSpritesShuffles(Console& con, uint32_t line) { DrawSprites(con, line, DrawHalfShuffles{}); }
#endif

void CopyTable(Console& con) {
    const uint16_t table = con.vdc.registers[VdcRegSpriteTable];
    for (int k = 0; k < SpriteCount; ++k) {
        const uint16_t base = static_cast<uint16_t>(table + 4 * k);
        const int i = SpriteCount - 1 - k;
        con.spriteTable.sprite_y[i] = con.vdc.vram[base & VramAddressMask];
        con.spriteTable.sprite_x[i] = con.vdc.vram[(base | 1) & VramAddressMask];
        con.spriteTable.sprite_pattern[i] = con.vdc.vram[(base | 2) & VramAddressMask];
        con.spriteTable.sprite_attr[i] = con.vdc.vram[(base | 3) & VramAddressMask];
    }
}

// The chip's rules.

constexpr int LineCells = 16;
constexpr int Entry0 = SpriteCount - 1;  // array index of table entry 0
enum : uint8_t { PixelNone, PixelBehind, PixelFront };

const uint8_t transparentLine[FrameLineBytes] = {};  // a background of colour 0

// Eight colour numbers (pixel k in byte k) into the sprite line at x: each
// opaque one takes its pixel byte and kind. Returns whether one landed on
// another sprite's pixel.
inline bool Put8(Console& con, int x, uint64_t numbers, const uint8_t* colours, uint8_t kind) {
    const auto colour = [&](int k) { return static_cast<uint64_t>(colours[numbers >> (8 * k) & 0xFF]) << (8 * k); };
    const uint64_t pixels =
        colour(0) | colour(1) | colour(2) | colour(3) | colour(4) | colour(5) | colour(6) | colour(7);
    const uint64_t opaque = (((numbers + Bytes(0x7F)) & Bytes(0x80)) >> 7) * 0xFF;
    uint64_t bytes, kinds;
    std::memcpy(&bytes, con.hwSprites.colour + x, sizeof bytes);
    std::memcpy(&kinds, con.hwSprites.kind + x, sizeof kinds);
    if constexpr (std::endian::native == std::endian::big) {
        bytes = __builtin_bswap64(bytes);
        kinds = __builtin_bswap64(kinds);
    }
    const bool hit = (kinds & opaque) != 0;
    bytes = (bytes & ~opaque) | (pixels & opaque);
    kinds = (kinds & ~opaque) | (Bytes(kind) & opaque);
    if constexpr (std::endian::native == std::endian::big) {
        bytes = __builtin_bswap64(bytes);
        kinds = __builtin_bswap64(kinds);
    }
    std::memcpy(con.hwSprites.colour + x, &bytes, sizeof bytes);
    std::memcpy(con.hwSprites.kind + x, &kinds, sizeof kinds);
    return hit;
}

bool DrawHalfHardware(Console& con, int x, uint64_t planes, bool flipX, const uint8_t* colours, uint8_t kind) {
    const uint64_t* spread = Spread[flipX].data();
    const auto numbers = [&](int shift) {
        return spread[planes >> shift & 0xFF] | spread[planes >> (16 + shift) & 0xFF] << 1 |
               spread[planes >> (32 + shift) & 0xFF] << 2 | spread[planes >> (48 + shift) & 0xFF] << 3;
    };
    const bool left = Put8(con, x, numbers(flipX ? 0 : 8), colours, kind);
    const bool right = Put8(con, x + 8, numbers(flipX ? 8 : 0), colours, kind);
    return left || right;
}

// A line with one sprite needs neither the sprite line nor a collision
// test: its opaque pixels go straight onto the background, behind it only
// where the background's colour number (bg, nullptr: 0 throughout) is 0.
inline void Show8(uint8_t* dst, uint64_t numbers, const uint8_t* colours, const uint8_t* bg) {
    const auto colour = [&](int k) { return static_cast<uint64_t>(colours[numbers >> (8 * k) & 0xFF]) << (8 * k); };
    const uint64_t pixels =
        colour(0) | colour(1) | colour(2) | colour(3) | colour(4) | colour(5) | colour(6) | colour(7);
    uint64_t show = (((numbers + Bytes(0x7F)) & Bytes(0x80)) >> 7) * 0xFF;
    uint64_t bytes;
    std::memcpy(&bytes, dst, sizeof bytes);
    if constexpr (std::endian::native == std::endian::big)
        bytes = __builtin_bswap64(bytes);
    if (bg != nullptr) {
        uint64_t n;
        std::memcpy(&n, bg, sizeof n);
        if constexpr (std::endian::native == std::endian::big)
            n = __builtin_bswap64(n);
        show &= ((~(n + Bytes(0x7F)) & Bytes(0x80)) >> 7) * 0xFF;
    }
    bytes = (bytes & ~show) | (pixels & show);
    if constexpr (std::endian::native == std::endian::big)
        bytes = __builtin_bswap64(bytes);
    std::memcpy(dst, &bytes, sizeof bytes);
}

void ShowHalf(uint8_t* dst, uint64_t planes, bool flipX, const uint8_t* colours, const uint8_t* bg) {
    const uint64_t* spread = Spread[flipX].data();
    const auto numbers = [&](int shift) {
        return spread[planes >> shift & 0xFF] | spread[planes >> (16 + shift) & 0xFF] << 1 |
               spread[planes >> (32 + shift) & 0xFF] << 2 | spread[planes >> (48 + shift) & 0xFF] << 3;
    };
    Show8(dst, numbers(flipX ? 0 : 8), colours, bg);
    Show8(dst + 8, numbers(flipX ? 8 : 0), colours, bg == nullptr ? nullptr : bg + 8);
}

#if ORBEK_SPRITE_SHUFFLES
// ShowHalf sixteen pixels at once, as DrawHalfShuffles draws them.
ORBEK_SSSE3 void ShowHalfShuffles(uint8_t* dst, uint64_t planes, bool flipX, const uint8_t* colours,
                                  const uint8_t* bg) {
    const __m128i numbers = HalfNumbers(planes, flipX);
    const __m128i pixels = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colours)), numbers);
    const __m128i zero = _mm_setzero_si128();
    const __m128i transparent = _mm_cmpeq_epi8(numbers, zero);
    const __m128i allowed = bg == nullptr
                                ? _mm_cmpeq_epi8(zero, zero)
                                : _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bg)), zero);
    const __m128i show = _mm_andnot_si128(transparent, allowed);
    __m128i* const to = reinterpret_cast<__m128i*>(dst);
    const __m128i below = _mm_loadu_si128(to);
    _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(show, pixels), _mm_andnot_si128(show, below)));
}
#endif

// The portable way of the chip's rules: eight pixels per 64-bit word.
struct HardwareWords {
    static bool Put(Console& con, int x, uint64_t planes, bool flipX, const uint8_t* colours, uint8_t kind) {
        return DrawHalfHardware(con, x, planes, flipX, colours, kind);
    }
    static void Show(uint8_t* dst, uint64_t planes, bool flipX, const uint8_t* colours, const uint8_t* bg) {
        ShowHalf(dst, planes, flipX, colours, bg);
    }
    // The sprite line's bytes from-to over the line, by kind and background.
    static void Compose(Console& con, uint8_t* out, const uint8_t* numbers, int from, int to) {
        const uint8_t* const kind = con.hwSprites.kind;
        int x = from;
        for (; x + 8 <= to; x += 8) {
            uint64_t k, n, c, o;
            std::memcpy(&k, kind + x, 8);
            std::memcpy(&n, numbers + x, 8);
            std::memcpy(&c, con.hwSprites.colour + x, 8);
            std::memcpy(&o, out + x, 8);
            // Bytewise: kinds are 0-2 and colour numbers 0-15, so no byte carries into the next.
            const uint64_t front = (k & Bytes(PixelFront)) >> 1;
            const uint64_t behind = k & Bytes(PixelBehind);
            const uint64_t clear = (~(n + Bytes(0x7F)) & Bytes(0x80)) >> 7;
            const uint64_t show = (front | (behind & clear)) * 0xFF;
            o = (o & ~show) | (c & show);
            std::memcpy(out + x, &o, 8);
        }
        for (; x < to; ++x) {
            const bool show = kind[x] == PixelFront || (kind[x] == PixelBehind && numbers[x] == 0);
            out[x] = show ? con.hwSprites.colour[x] : out[x];
        }
    }
};

#if ORBEK_SPRITE_SHUFFLES
ORBEK_SSSE3 inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// Bytes of `set` where the mask is set, of `clear` elsewhere.
ORBEK_SSSE3 inline __m128i Blend(__m128i mask, __m128i set, __m128i clear) {
    return _mm_or_si128(_mm_and_si128(mask, set), _mm_andnot_si128(mask, clear));
}

// The same sixteen pixels at once.
struct HardwareShuffles {
    ORBEK_SSSE3 static bool Put(Console& con, int x, uint64_t planes, bool flipX, const uint8_t* colours,
                                uint8_t kind) {
        const __m128i numbers = HalfNumbers(planes, flipX);
        const __m128i pixels = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colours)), numbers);
        const __m128i zero = _mm_setzero_si128();
        const __m128i transparent = _mm_cmpeq_epi8(numbers, zero);
        auto* const colourAt = reinterpret_cast<__m128i*>(con.hwSprites.colour + x);
        auto* const kindAt = reinterpret_cast<__m128i*>(con.hwSprites.kind + x);
        const __m128i kinds = _mm_loadu_si128(kindAt);
        // Some opaque pixel lands where another sprite's kind is.
        const bool hit = _mm_movemask_epi8(_mm_or_si128(transparent, _mm_cmpeq_epi8(kinds, zero))) != 0xFFFF;
        _mm_storeu_si128(colourAt, Blend(transparent, _mm_loadu_si128(colourAt), pixels));
        _mm_storeu_si128(kindAt, Blend(transparent, kinds, _mm_set1_epi8(static_cast<char>(kind))));
        return hit;
    }
    ORBEK_SSSE3 static void Show(uint8_t* dst, uint64_t planes, bool flipX, const uint8_t* colours,
                                 const uint8_t* bg) {
        ShowHalfShuffles(dst, planes, flipX, colours, bg);
    }
    // Sixteen bytes a step; the last step moves back to end at the line's
    // end. Bytes past `to` have no kind, so going over them changes nothing.
    ORBEK_SSSE3 static void Compose(Console& con, uint8_t* out, const uint8_t* numbers, int from, int to) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i front = _mm_set1_epi8(PixelFront), behind = _mm_set1_epi8(PixelBehind);
        for (int x = from; x < to; x += 16) {
            const int at = x < FrameLineBytes - 16 ? x : FrameLineBytes - 16;
            const __m128i k = Load(con.hwSprites.kind + at);
            const __m128i clear = _mm_cmpeq_epi8(Load(numbers + at), zero);
            const __m128i show =
                _mm_or_si128(_mm_cmpeq_epi8(k, front), _mm_and_si128(_mm_cmpeq_epi8(k, behind), clear));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                             Blend(show, Load(con.hwSprites.colour + at), Load(out + at)));
        }
    }
};
#endif

template <typename Method>
void ShowOnlySprite(Console& con, const HwSpriteDraw& d, uint32_t displayLine, uint8_t* out, const uint8_t* bgNumbers) {
    const uint32_t row = (displayLine - d.top) ^ d.rowFlip;
    const uint16_t a = static_cast<uint16_t>(d.address | (row & 0x30) << 3 | (row & 15));
    const uint8_t* colours = &con.vce.colour_index[d.colours];
    const uint8_t* const bg = d.kind == PixelBehind && bgNumbers != nullptr ? bgNumbers + d.x : nullptr;
    if (const uint64_t planes = RowPlanes(con.vdc.vram, a))
        Method::Show(out + d.x, planes, d.flipX, colours, bg);
    if (d.wide) {
        if (const uint64_t planes = RowPlanes(con.vdc.vram, a ^ 0x40))
            Method::Show(out + d.x + 16, planes, d.flipX, colours, bg == nullptr ? nullptr : bg + 16);
    }
}

template <typename Method>
[[gnu::always_inline]] inline uint8_t SpriteLineHardware(Console& con, uint32_t displayLine, uint8_t* out,
                                                         const uint8_t* bgNumbers) {
    uint8_t events = con.hwSprites.overflow[displayLine] ? VdcStatusOverflow : 0;
    const uint64_t shown = con.hwSprites.shown[displayLine];  // not 0: sprite_line_hardware sees to that
    const uint64_t entry0 = uint64_t{1} << Entry0;
    const bool collisionPossible = (shown & entry0) && (shown & ~entry0);
    if (out == nullptr && !collisionPossible)
        return events;
    if (!collisionPossible && (shown & (shown - 1)) == 0) {
        ShowOnlySprite<Method>(con, con.hwSprites.draw[std::countr_zero(shown)], displayLine, out, bgNumbers);
        return events;
    }

    const uint16_t* const vram = con.vdc.vram;
    int from = FrameLineBytes, to = 0;
    bool hit = false;
    // Lowest index first: table entry 0 ends on top.
    for (int k = 0; k < MaskWords; ++k) {
        for (MaskWord pending = MaskPart(shown, k); pending != 0; pending &= pending - 1) {
            const int i = k * MaskWordBits + std::countr_zero(pending);
            const HwSpriteDraw& d = con.hwSprites.draw[i];
            const uint32_t row = (displayLine - d.top) ^ d.rowFlip;
            const uint16_t a = static_cast<uint16_t>(d.address | (row & 0x30) << 3 | (row & 15));
            const uint8_t* colours = &con.vce.colour_index[d.colours];
            const int end = d.x + (d.wide ? 32 : 16);
            from = d.x < from ? d.x : from;
            to = end > to ? end : to;
            bool landed = false;
            if (const uint64_t planes = RowPlanes(vram, a))
                landed |= Method::Put(con, d.x, planes, d.flipX, colours, d.kind);
            if (d.wide) {
                if (const uint64_t planes = RowPlanes(vram, a ^ 0x40))
                    landed |= Method::Put(con, d.x + 16, planes, d.flipX, colours, d.kind);
            }
            if (i == Entry0)
                hit = landed;
        }
    }
    if (hit)
        events |= VdcStatusCollision;
    if (out != nullptr)
        Method::Compose(con, out, bgNumbers != nullptr ? bgNumbers : transparentLine, from, to);
    std::memset(con.hwSprites.kind + from, PixelNone, static_cast<size_t>(to - from));
    return events;
}

// Kept out of sprite_line_hardware, which would otherwise save and restore
// this one's registers on every line, whichever method it calls.
[[gnu::noinline]] uint8_t SpriteLineWords(Console& con, uint32_t displayLine, uint8_t* out, const uint8_t* bgNumbers) {
    return SpriteLineHardware<HardwareWords>(con, displayLine, out, bgNumbers);
}

#if ORBEK_SPRITE_SHUFFLES
ORBEK_SSSE3 uint8_t SpriteLineShuffles(Console& con, uint32_t displayLine, uint8_t* out, const uint8_t* bgNumbers) {
    return SpriteLineHardware<HardwareShuffles>(con, displayLine, out, bgNumbers);
}
#endif

}  // namespace

void sprite_table_copy_hardware(Console& con) {
    CopyTable(con);
    sprite_lines_rebuild_hardware(con);
}

void sprite_lines_rebuild_hardware(Console& con) {
    uint64_t covers[HwDisplayLines] = {};
    uint8_t coverCells[HwDisplayLines] = {};  // the cells its sprites take, all of them
    uint64_t drawable = 0;                    // by index: left of the line's right margin
    con.hwSprites.behind = 0;
    for (int i = 0; i < SpriteCount; ++i) {
        const uint16_t attr = con.spriteTable.sprite_attr[i];
        const uint32_t height = HeightMask(attr);
        HwSpriteDraw& d = con.hwSprites.draw[i];
        d.top = (con.spriteTable.sprite_y[i] & 0x3FF) - 64;
        d.rowFlip = (attr & SpriteAttrFlipY) ? height : 0;
        d.wide = attr & SpriteAttrWide;
        d.flipX = attr & SpriteAttrFlipX;
        d.kind = (attr & SpriteAttrFront) ? PixelFront : PixelBehind;
        if (d.kind == PixelBehind)
            con.hwSprites.behind |= uint64_t{1} << i;
        // Bits 1-10 number 64-word cells; a sprite of two cells across or
        // several bands down starts at a cell whose spanned bits are clear.
        uint16_t cells = con.spriteTable.sprite_pattern[i] & 0x07FE;
        if (d.wide)
            cells &= static_cast<uint16_t>(~0x0002);
        if (height >= 31)
            cells &= static_cast<uint16_t>(~0x0004);
        if (height >= 63)
            cells &= static_cast<uint16_t>(~0x0008);
        d.address = static_cast<uint16_t>((cells << 5 | (d.wide && d.flipX ? 0x40 : 0)) & VramAddressMask);
        d.x = con.spriteTable.sprite_x[i] & 0x3FF;
        drawable |= uint64_t{d.x < SpriteXLimit} << i;
        d.colours = static_cast<uint16_t>(VceSpritePalettes + VcePaletteColours * (attr & SpriteAttrPalette));
        const int last = d.top + static_cast<int>(height);
        for (int l = d.top < 0 ? 0 : d.top; l <= last && l < HwDisplayLines; ++l) {
            covers[l] |= uint64_t{1} << i;
            coverCells[l] = static_cast<uint8_t>(coverCells[l] + (d.wide ? 2 : 1));
        }
    }
    // Table entry 0 (the highest index) claims its cells first. Sprites past
    // the line's right margin take cells too but are never drawn.
    for (int l = 0; l < HwDisplayLines; ++l) {
        // Within the line's cells every sprite on it claims its own.
        if (coverCells[l] <= LineCells) {
            con.hwSprites.shown[l] = covers[l] & drawable;
            con.hwSprites.overflow[l] = false;
            continue;
        }
        uint64_t shown = 0;
        int cells = 0;
        bool overflow = false;
        for (uint64_t pending = covers[l]; pending != 0;) {
            const int i = 63 - std::countl_zero(pending);
            pending &= ~(uint64_t{1} << i);
            const HwSpriteDraw& d = con.hwSprites.draw[i];
            cells += d.wide ? 2 : 1;
            if (cells > LineCells) {
                overflow = true;
                break;
            }
            if (d.x < SpriteXLimit)
                shown |= uint64_t{1} << i;
        }
        con.hwSprites.shown[l] = shown;
        con.hwSprites.overflow[l] = overflow;
    }
}

uint8_t sprite_line_hardware(Console& con, uint32_t displayLine, uint8_t* out, const uint8_t* bgNumbers) {
    // A line without sprites goes into neither drawing method.
    if (con.hwSprites.shown[displayLine] == 0)
        return con.hwSprites.overflow[displayLine] ? VdcStatusOverflow : 0;
#if ORBEK_SPRITE_SHUFFLES
    if (spriteShuffles)
        return SpriteLineShuffles(con, displayLine, out, bgNumbers);
#endif
    return SpriteLineWords(con, displayLine, out, bgNumbers);
}

void sprites_reset(Console& con) {
    con.spriteTable = {};
    con.spriteLines = {};
    con.hwSprites = {};
    spriteShuffles = SpriteShufflesAvailable();
}

void sprite_table_copy(Console& con) {
    CopyTable(con);
    DeriveSpriteLines(con);
}

void sprite_lines_rebuild(Console& con) { DeriveSpriteLines(con); }

void render_sprites(Console& con, uint32_t line) {
    // A line without sprites goes into neither drawing method.
    if (line >= FrameLines || con.spriteLines.onLine[line] == 0)
        return;
#if ORBEK_SPRITE_SHUFFLES
    if (spriteShuffles) {
        DrawSpritesShuffles(con, line);
        return;
    }
#endif
    DrawSpritesWords(con, line);
}

bool SpriteShufflesAvailable() {
#if ORBEK_SPRITE_SHUFFLES
    __builtin_cpu_init();  // this runs among the static initialisers
    return __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}
