#include "video/renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/console.h"
#include "video/frame_buffer.h"
#include "video/pattern_cache.h"
#include "video/sprites.h"
#include "video/upper_halves.h"
#include "video/vce.h"
#include "video/vdc.h"
#include "video/vdc_hardware.h"

// x86 compilers build SSSE3 code per function on request; it runs only when
// the CPU reports the extension.
#if defined(__x86_64__) || defined(__i386__)
#define ORBEK_BACKGROUND_SHUFFLES 1
#include <tmmintrin.h>
#define ORBEK_SSSE3 __attribute__((target("ssse3")))
#else
#define ORBEK_BACKGROUND_SHUFFLES 0
#endif

namespace {

constexpr int TileBytes = 8;
constexpr int MostTilesAsked = 0xFF + 2;
// A picture shows at most 320 pixels: 41 tiles hold them at any fine scroll.
constexpr int MostTilesShown = MaxDisplayWidth / TileBytes + 1;

// Eight pixels of one cached tile row, in frame-buffer order: the bytes of
// the row word hold the pixel pairs (2,3) (0,1) (6,7) (4,5), from the lowest up.
inline uint64_t TilePixels(const uint16_t* pairs, uint32_t row) {
    uint64_t pixels = pairs[row >> 8 & 0xFF] | static_cast<uint64_t>(pairs[row & 0xFF]) << 16 |
                      static_cast<uint64_t>(pairs[row >> 24]) << 32 |
                      static_cast<uint64_t>(pairs[row >> 16 & 0xFF]) << 48;
    if constexpr (std::endian::native == std::endian::big)
        pixels = __builtin_bswap64(pixels);
    return pixels;
}

// TilePixels stored at dst. Where host words are 32 bits wide the two halves
// are built and stored apart: as one 64-bit value the compiler carries both
// words through every shift and OR.
inline void StoreTilePixels(uint8_t* dst, const uint16_t* pairs, uint32_t row) {
    if constexpr (sizeof(uintptr_t) >= sizeof(uint64_t)) {
        const uint64_t pixels = TilePixels(pairs, row);
        std::memcpy(dst, &pixels, TileBytes);
    } else {
        uint32_t low = pairs[row >> 8 & 0xFF] | static_cast<uint32_t>(pairs[row & 0xFF]) << 16;
        uint32_t high = pairs[row >> 24] | static_cast<uint32_t>(pairs[row >> 16 & 0xFF]) << 16;
        if constexpr (std::endian::native == std::endian::big) {
            low = __builtin_bswap32(low);
            high = __builtin_bswap32(high);
        }
        std::memcpy(dst, &low, sizeof low);
        std::memcpy(dst + 4, &high, sizeof high);
    }
}

// Colour numbers in the layout of palette_pairs: the pixel byte is the number.
constexpr std::array<uint16_t, 256> MakeNumberPairs() {
    std::array<uint16_t, 256> pairs{};
    for (int b = 0; b < 256; ++b)
        pairs[b] = static_cast<uint16_t>((b & 15) << 8 | b >> 4);
    return pairs;
}
constexpr auto NumberPairs = MakeNumberPairs();

// One line's tiles. Everything the loops read is held here, passed by value
// so that it stays in locals: the byte stores into the line may alias any
// memory reached through a pointer, which would force reloads on every tile.
struct TileRow {
    const uint16_t* vram;
    const uint32_t* cache;  // the fine row of tile 0
    uint32_t rowBase, widthMask, column;

    uint32_t Entry(int t) const { return vram[((column + static_cast<uint32_t>(t)) & widthMask) | rowBase]; }
    uint32_t Row(uint32_t entry) const { return cache[(entry & (PatternTiles - 1)) * PatternTileRows]; }
};

// The tiles drawn: whole ones from byte `start`, then the front of one more
// where the line ends inside it.
struct TileSpan {
    int start, wholeTiles, tailBytes;
    int End() const { return start + wholeTiles * TileBytes + tailBytes; }
};

// The pair tables' way: four lookups of two pixels per tile. With Numbers
// the tiles' colour numbers go to the same bytes of `numbers`.
template <bool Numbers>
void DrawTilesWords(const TileRow tiles, const TileSpan span, const uint16_t* pairs, uint8_t* out,
                    uint8_t* numbers) {
    int t = 0;
    for (int at = span.start; t < span.wholeTiles; ++t, at += TileBytes) {
        const uint32_t entry = tiles.Entry(t);
        const uint32_t row = tiles.Row(entry);
        StoreTilePixels(out + at, pairs + (entry >> 4 & 0xF00), row);
        if constexpr (Numbers)
            StoreTilePixels(numbers + at, NumberPairs.data(), row);
    }
    if (span.tailBytes != 0) {
        const int at = span.start + t * TileBytes;
        const uint32_t entry = tiles.Entry(t);
        const uint32_t row = tiles.Row(entry);
        const uint64_t pixels = TilePixels(pairs + (entry >> 4 & 0xF00), row);
        std::memcpy(out + at, &pixels, static_cast<size_t>(span.tailBytes));
        if constexpr (Numbers) {
            const uint64_t colourNumbers = TilePixels(NumberPairs.data(), row);
            std::memcpy(numbers + at, &colourNumbers, static_cast<size_t>(span.tailBytes));
        }
    }
}

#if ORBEK_BACKGROUND_SHUFFLES
// Two tiles a step: their cached rows spread into 16 colour numbers, then
// each tile's eight pixels one shuffle of its palette's 16 pixel bytes.
struct ShuffleTiles {
    const uint8_t* palettes;  // palette_pixels

    // The colour numbers of rows a and b, a's pixels in bytes 0-7. Each byte
    // (2,3) (0,1) (6,7) (4,5) of a row goes to a 16-bit lane of its own, in
    // pixel order; there times 0x1001, shifted right by 4, its high nibble
    // ends in the lane's low byte and its low nibble in the high byte.
    ORBEK_SSSE3 static __m128i Numbers(uint32_t a, uint32_t b) {
        const __m128i rows =
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b)));
        constexpr char Z = -128;  // a zero byte
        const __m128i lanes =
            _mm_shuffle_epi8(rows, _mm_setr_epi8(1, Z, 0, Z, 3, Z, 2, Z, 5, Z, 4, Z, 7, Z, 6, Z));
        return _mm_srli_epi16(_mm_mullo_epi16(lanes, _mm_set1_epi16(0x1001)), 4);
    }
    ORBEK_SSSE3 __m128i Pixels(uint32_t entry, __m128i numbers) const {
        const auto* palette = reinterpret_cast<const __m128i*>(palettes + (entry >> 12) * VcePaletteColours);
        return _mm_shuffle_epi8(_mm_load_si128(palette), numbers);
    }
    // One tile, or its first `bytes` where the line ends inside it.
    template <bool WithNumbers>
    ORBEK_SSSE3 void Single(uint32_t row, uint32_t entry, int bytes, uint8_t* out, uint8_t* numbers) const {
        const __m128i colourNumbers = Numbers(row, 0);
        const __m128i pixels = Pixels(entry, colourNumbers);
        if (bytes == TileBytes) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), pixels);
            if constexpr (WithNumbers)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(numbers), colourNumbers);
            return;
        }
        alignas(16) uint8_t bytesOf[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(bytesOf), pixels);
        std::memcpy(out, bytesOf, static_cast<size_t>(bytes));
        if constexpr (WithNumbers) {
            _mm_store_si128(reinterpret_cast<__m128i*>(bytesOf), colourNumbers);
            std::memcpy(numbers, bytesOf, static_cast<size_t>(bytes));
        }
    }
};

// The tiles run along the BAT row up to its end, then on from its start:
// within a run the entries are read in order.
template <bool Numbers>
ORBEK_SSSE3 void DrawTilesShuffles(const TileRow tiles, const TileSpan span, const uint8_t* palettes, uint8_t* out,
                                   uint8_t* numbers) {
    const ShuffleTiles shuffle{palettes};
    const uint16_t* const bat = tiles.vram + tiles.rowBase;
    uint32_t first = tiles.column & tiles.widthMask;
    int at = span.start;
    for (int left = span.wholeTiles; left > 0; first = 0) {
        const int run = std::min(left, static_cast<int>(tiles.widthMask + 1 - first));
        left -= run;
        const uint16_t* p = bat + first;
        for (int pairs = run / 2; pairs > 0; --pairs, p += 2, at += 2 * TileBytes) {
            const uint32_t a = p[0], b = p[1];
            const __m128i colourNumbers = ShuffleTiles::Numbers(tiles.Row(a), tiles.Row(b));
            // The first tile's pixels in the low half, the second's in the high.
            const __m128d pixels = _mm_move_sd(_mm_castsi128_pd(shuffle.Pixels(b, colourNumbers)),
                                               _mm_castsi128_pd(shuffle.Pixels(a, colourNumbers)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_castpd_si128(pixels));
            if constexpr (Numbers)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(numbers + at), colourNumbers);
        }
        if (run % 2 != 0) {
            shuffle.Single<Numbers>(tiles.Row(*p), *p, TileBytes, out + at, Numbers ? numbers + at : nullptr);
            at += TileBytes;
        }
    }
    if (span.tailBytes != 0) {
        const uint32_t entry = tiles.Entry(span.wholeTiles);
        shuffle.Single<Numbers>(tiles.Row(entry), entry, span.tailBytes, out + at, Numbers ? numbers + at : nullptr);
    }
}
#endif

// The first byte the background of the line being drawn covers.
int BackgroundStart(const Console& con) { return FramePictureLeft - (con.vdc.registers[VdcRegScrollX] & 7); }

// The background of the line being drawn: the tiles asked for, at most
// maxTiles, clipped at the line's end. With numbers, also the line's colour
// numbers there, and 0 where the background draws nothing.
void DrawBackground(Console& con, uint8_t* out, int maxTiles, uint8_t* numbers) {
    const uint16_t y = con.vdc.bg_row_counter;
    const uint16_t scrollX = con.vdc.registers[VdcRegScrollX];
    // Both kept inside VRAM, so no BAT index can leave it.
    const uint32_t rowBase =
        (static_cast<uint32_t>(y & con.vdc.bat_height_mask) << con.vdc.bat_width_shift) & VramAddressMask;
    const TileRow tiles{con.vdc.vram, &con.patternCache.rows[y & 7], rowBase,
                        static_cast<uint32_t>(con.vdc.bat_width_mask & VramAddressMask),
                        static_cast<uint32_t>(scrollX >> 3)};
    const int start = BackgroundStart(con);
    const int count = std::min((con.vdc.registers[VdcRegDisplayWidth] & 0xFF) + 2, maxTiles);
    // Only whole tiles that fit are stored whole.
    const int room = FrameLineBytes - start;
    const int whole = std::min(count, room / TileBytes);
    const TileSpan span{start, whole, count > whole ? room % TileBytes : 0};

#if ORBEK_BACKGROUND_SHUFFLES
    if (backgroundShuffles) {
        if (numbers != nullptr)
            DrawTilesShuffles<true>(tiles, span, &con.vce.palette_pixels[0][0], out, numbers);
        else
            DrawTilesShuffles<false>(tiles, span, &con.vce.palette_pixels[0][0], out, nullptr);
    } else
#endif
    {
        if (numbers != nullptr)
            DrawTilesWords<true>(tiles, span, &con.vce.palette_pairs[0][0], out, numbers);
        else
            DrawTilesWords<false>(tiles, span, &con.vce.palette_pairs[0][0], out, nullptr);
    }
    if (numbers != nullptr) {
        std::memset(numbers, 0, static_cast<size_t>(start));
        std::memset(numbers + span.End(), 0, static_cast<size_t>(FrameLineBytes - span.End()));
    }
}

// Only what lies over the window's first `shown` columns is drawn. The
// background's colour numbers are worked out with it only for a line showing
// a sprite that the background may hide.
void DrawLineHardware(Console& con, uint8_t* out, uint32_t displayLine, int shown) {
    const uint16_t control = con.vdc.registers[VdcRegControl];
    const bool sprites = control & VdcControlSprites;
    const uint8_t* numbers = nullptr;
    const int shownEnd = std::min(FramePictureLeft + shown, FrameLineBytes);
    if (control & VdcControlBackground) {
        uint8_t* const lineNumbers =
            sprites && (con.hwSprites.shown[displayLine] & con.hwSprites.behind) ? con.backgroundNumbers : nullptr;
        DrawBackground(con, out, (shownEnd - BackgroundStart(con) + TileBytes - 1) / TileBytes, lineNumbers);
        numbers = lineNumbers;
    } else {
        std::memset(out, con.vce.colour_index[0], static_cast<size_t>(shownEnd));
    }
    if (sprites)
        con.vdcHw.events |= sprite_line_hardware(con, displayLine, out, numbers);
}

// Under the described rules, with at most maxTiles tiles.
void DrawLine(Console& con, uint32_t line, int maxTiles) {
    uint8_t* out = con.frameBuffer.lines[line];
    const uint16_t control = con.vdc.registers[VdcRegControl];
    if (control & VdcControlBackground)
        DrawBackground(con, out, maxTiles, nullptr);
    else
        std::memset(out, 0, FrameLineBytes);
    if (control & VdcControlSprites)
        render_sprites(con, line);
}

// Columns from-to of a picture line, clipped to the picture, in the overscan colour.
void FillOverscan(uint8_t* row, int from, int to, int width, uint8_t colour) {
    from = from < 0 ? 0 : from;
    to = to > width ? width : to;
    if (from < to)
        std::memset(row + from, colour, static_cast<size_t>(to - from));
}

}  // namespace

void draw_line(Console& con, uint32_t line) {
    if (line < FrameLines)
        DrawLine(con, line, MostTilesAsked);
}

bool render_line(Console& con) {
    const uint32_t line = con.vdc.line_counter;
    if (line < FrameLines && con.renderEnabled) {
        ClearUpperHalves();
        DrawLine(con, line, MostTilesShown);
    }

    ++con.vdc.bg_row_counter;
    ++con.vdc.line_counter;
    if (con.vdc.line_counter == VblankLine)
        sprite_table_copy(con);
    return con.vdc.line_counter > VblankLine;
}

void frame_start(Console& con) {
    con.vdc.line_counter = 0;
    con.vdc.bg_row_counter = con.vdc.registers[VdcRegScrollY];
}

HwWindow vdc_window_hardware(const Console& con) {
    const uint16_t sync = con.vdc.registers[VdcRegHorizontalSync];
    const int start = 8 * ((sync & 0x1F) + (sync >> 8 & 0x7F) + 2);
    return {start - con.hwShape.leftDots, 8 * ((con.vdc.registers[VdcRegDisplayWidth] & 0x7F) + 1)};
}

bool render_line_hardware(Console& con) {
    const uint32_t line = con.vdcHw.frameLine;
    const int pictureLine = static_cast<int>(line) - HwPictureTop;
    const bool drawn = pictureLine >= 0 && pictureLine < FrameLines && con.renderEnabled;
    const int width = con.hwShape.width;
    const uint8_t overscan = con.vce.colour_index[VceOverscanColour];
    if (line >= con.vdcHw.windowStart && line < con.vdcHw.windowEnd) {
        ClearUpperHalves();
        const uint32_t displayLine = line - con.vdcHw.windowStart;
        const HwWindow window = vdc_window_hardware(con);
        if (drawn && window.left < width) [[likely]] {
            // The window's line puts its column 0 at byte FramePictureLeft.
            uint8_t* const row = FrameBytes(con.frameBuffer, pictureLine, FramePictureLeft);
            DrawLineHardware(con, row + window.left - FramePictureLeft, displayLine,
                             std::min(window.width, width - window.left));
            FillOverscan(row, 0, window.left, width, overscan);
            FillOverscan(row, window.left + window.width, width, width, overscan);
        } else {
            if (drawn)
                std::memset(FrameBytes(con.frameBuffer, pictureLine, FramePictureLeft), overscan, static_cast<size_t>(width));
            if (con.vdc.registers[VdcRegControl] & VdcControlSprites)
                con.vdcHw.events |= sprite_line_hardware(con, displayLine, nullptr, nullptr);
        }
        ++con.vdc.bg_row_counter;
    } else if (drawn) {
        std::memset(FrameBytes(con.frameBuffer, pictureLine, FramePictureLeft), overscan, static_cast<size_t>(width));
    }
    const bool ended = vdc_frame_line_hardware(con);
    if (ended && con.renderEnabled)
        con.hwShape.shown = static_cast<int16_t>(width);
    return ended;
}

bool BackgroundShufflesAvailable() {
#if ORBEK_BACKGROUND_SHUFFLES
    __builtin_cpu_init();  // this runs among the static initialisers
    return __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}
