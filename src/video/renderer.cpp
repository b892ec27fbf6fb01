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
#include <immintrin.h>
#define ORBEK_SSSE3 __attribute__((target("ssse3")))
#else
#define ORBEK_BACKGROUND_SHUFFLES 0
#endif

namespace {

constexpr int TileBytes = 8;
constexpr int MostTilesAsked = 0xFF + 2;
// A picture shows at most 320 pixels: 41 tiles hold them at any fine scroll.
constexpr int MostTilesShown = MaxDisplayWidth / TileBytes + 1;

// A cached row's pixel pairs (0,1) (2,3) (4,5) (6,7) in its bytes 0, 2, 4
// and 6, each with the left pixel in the high nibble, as palette_pairs takes them.
inline uint64_t PairBytes(uint64_t row) { return row << 4 | row >> 8; }

// Eight pixels of one cached tile row, in frame-buffer order.
inline uint64_t TilePixels(const uint16_t* pairs, uint64_t row) {
    const uint64_t p = PairBytes(row);
    uint64_t pixels = pairs[p & 0xFF] | static_cast<uint64_t>(pairs[p >> 16 & 0xFF]) << 16 |
                      static_cast<uint64_t>(pairs[p >> 32 & 0xFF]) << 32 |
                      static_cast<uint64_t>(pairs[p >> 48 & 0xFF]) << 48;
    if constexpr (std::endian::native == std::endian::big)
        pixels = __builtin_bswap64(pixels);
    return pixels;
}

// A cached row's colour numbers in frame-buffer order.
inline uint64_t TileNumbers(uint64_t row) {
    if constexpr (std::endian::native == std::endian::big)
        return __builtin_bswap64(row);
    return row;
}

// TilePixels stored at dst. Where host words are 32 bits wide the two halves
// are built and stored apart: as one 64-bit value the compiler carries both
// words through every shift and OR.
inline void StoreTilePixels(uint8_t* dst, const uint16_t* pairs, uint64_t row) {
    if constexpr (sizeof(uintptr_t) >= sizeof(uint64_t)) {
        const uint64_t pixels = TilePixels(pairs, row);
        std::memcpy(dst, &pixels, TileBytes);
    } else {
        const uint32_t left = static_cast<uint32_t>(row), right = static_cast<uint32_t>(row >> 32);
        const uint32_t p = left << 4 | left >> 8, q = right << 4 | right >> 8;
        uint32_t low = pairs[p & 0xFF] | static_cast<uint32_t>(pairs[p >> 16 & 0xFF]) << 16;
        uint32_t high = pairs[q & 0xFF] | static_cast<uint32_t>(pairs[q >> 16 & 0xFF]) << 16;
        if constexpr (std::endian::native == std::endian::big) {
            low = __builtin_bswap32(low);
            high = __builtin_bswap32(high);
        }
        std::memcpy(dst, &low, sizeof low);
        std::memcpy(dst + 4, &high, sizeof high);
    }
}

// The first `bytes` (0-7) of the eight that `eight` holds in memory, in
// fixed-size pieces rather than a call to memcpy.
inline void StoreFront(uint8_t* dst, uint64_t eight, int bytes) {
    uint8_t from[TileBytes];
    std::memcpy(from, &eight, TileBytes);
    const uint8_t* src = from;
    if (bytes & 4) {
        std::memcpy(dst, src, 4);
        dst += 4;
        src += 4;
    }
    if (bytes & 2) {
        std::memcpy(dst, src, 2);
        dst += 2;
        src += 2;
    }
    if (bytes & 1)
        *dst = *src;
}

// One line's tiles. Everything the loops read is held here, passed by value
// so that it stays in locals: the byte stores into the line may alias any
// memory reached through a pointer, which would force reloads on every tile.
struct TileRow {
    const uint16_t* vram;
    const uint64_t* cache;  // the line's fine row of every tile
    uint32_t rowBase, widthMask, column;

    uint32_t Entry(int t) const { return vram[((column + static_cast<uint32_t>(t)) & widthMask) | rowBase]; }
    uint64_t Row(uint32_t entry) const { return cache[entry & (PatternTiles - 1)]; }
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
        const uint64_t row = tiles.Row(entry);
        StoreTilePixels(out + at, pairs + (entry >> 4 & 0xF00), row);
        if constexpr (Numbers) {
            const uint64_t colourNumbers = TileNumbers(row);
            std::memcpy(numbers + at, &colourNumbers, TileBytes);
        }
    }
    if (span.tailBytes != 0) {
        const int at = span.start + t * TileBytes;
        const uint32_t entry = tiles.Entry(t);
        const uint64_t row = tiles.Row(entry);
        StoreFront(out + at, TilePixels(pairs + (entry >> 4 & 0xF00), row), span.tailBytes);
        if constexpr (Numbers)
            StoreFront(numbers + at, TileNumbers(row), span.tailBytes);
    }
}

#if ORBEK_BACKGROUND_SHUFFLES
// Each tile's eight colour numbers, one 64-bit load from the cache, pick its
// pixels with one shuffle of its palette's 16 pixel bytes. Tiles and palettes
// come from the cache's view of the BAT words, already apart.
struct ShuffleTiles {
    const uint8_t* palettes;  // palette_pixels
    const uint64_t* cache;    // TileRow::cache

    ORBEK_SSSE3 __m128i Numbers(uint32_t tile) const {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cache + tile));
    }
    ORBEK_SSSE3 __m128i Pixels(uint32_t palette, __m128i numbers) const {
        return _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(palettes + palette)), numbers);
    }
    // Two tiles side by side, with one 16-byte store: the first one's numbers
    // in the low half, the second's in the high, each half shuffled with its
    // own palette.
    template <bool WithNumbers>
    ORBEK_SSSE3 void Two(const uint16_t* tile, const uint16_t* palette, uint8_t* out, uint8_t* numbers) const {
        const __m128i colourNumbers = _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(Numbers(tile[0])), reinterpret_cast<const double*>(cache + tile[1])));
        const __m128d pixels = _mm_move_sd(_mm_castsi128_pd(Pixels(palette[1], colourNumbers)),
                                           _mm_castsi128_pd(Pixels(palette[0], colourNumbers)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_castpd_si128(pixels));
        if constexpr (WithNumbers)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(numbers), colourNumbers);
    }
    template <bool WithNumbers>
    ORBEK_SSSE3 void Whole(uint32_t tile, uint32_t palette, uint8_t* out, uint8_t* numbers) const {
        const __m128i colourNumbers = Numbers(tile);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), Pixels(palette, colourNumbers));
        if constexpr (WithNumbers)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(numbers), colourNumbers);
    }
};

// Tile t's colour numbers, where they are drawn (no arithmetic on the null
// pointer of a line drawn without them).
template <bool Numbers>
uint8_t* NumbersAt(uint8_t* numbers, int t) {
    if constexpr (Numbers)
        return numbers + t * TileBytes;
    return nullptr;
}

// The tiles run along the BAT row up to its end, then on from its start:
// within a run the entries are read in order.
template <bool Numbers>
ORBEK_SSSE3 void DrawTilesShuffles(const TileRow tiles, const TileSpan span, const PatternCache& decoded,
                                   const uint8_t* palettes, uint8_t* out, uint8_t* numbers) {
    const ShuffleTiles shuffle{palettes, tiles.cache};
    const uint16_t* const tileRow = decoded.entryTile + tiles.rowBase;
    const uint16_t* const paletteRow = decoded.entryPalette + tiles.rowBase;
    uint32_t first = tiles.column & tiles.widthMask;
    uint8_t* to = out + span.start;
    uint8_t* numbersTo = Numbers ? numbers + span.start : nullptr;
    for (int left = span.wholeTiles; left > 0; first = 0) {
        const int run = std::min(left, static_cast<int>(tiles.widthMask + 1 - first));
        left -= run;
        const uint16_t* const tile = tileRow + first;
        const uint16_t* const palette = paletteRow + first;
        int t = 0;
        for (; t + 2 <= run; t += 2)
            shuffle.Two<Numbers>(tile + t, palette + t, to + t * TileBytes, NumbersAt<Numbers>(numbersTo, t));
        if (t < run)
            shuffle.Whole<Numbers>(tile[t], palette[t], to + t * TileBytes, NumbersAt<Numbers>(numbersTo, t));
        to += run * TileBytes;
        if constexpr (Numbers)
            numbersTo += run * TileBytes;
    }
    if (span.tailBytes != 0) {
        const uint32_t at = ((tiles.column + static_cast<uint32_t>(span.wholeTiles)) & tiles.widthMask) | tiles.rowBase;
        const uint32_t tile = decoded.entryTile[at];
        const __m128i colourNumbers = shuffle.Numbers(tile);
        uint64_t eight;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&eight), shuffle.Pixels(decoded.entryPalette[at], colourNumbers));
        StoreFront(to, eight, span.tailBytes);
        if constexpr (Numbers)
            StoreFront(numbersTo, TileNumbers(tiles.cache[tile]), span.tailBytes);
    }
}
#endif

// A kept line's bytes into the line drawn: where the CPU has AVX, 128 and
// then 32 at a time, the last 32 ending where the bytes end (the compiler's
// own copy of a size it cannot know is a slow string move).
#if ORBEK_BACKGROUND_SHUFFLES
#define ORBEK_AVX __attribute__((target("avx")))
ORBEK_AVX inline void Copy32(uint8_t* to, const uint8_t* from) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
}

ORBEK_AVX void CopyVectors(uint8_t* to, const uint8_t* from, size_t bytes) {
    const uint8_t* const last = from + bytes - 32;
    uint8_t* const lastTo = to + bytes - 32;
    for (; from + 96 <= last; from += 128, to += 128) {
        Copy32(to, from);
        Copy32(to + 32, from + 32);
        Copy32(to + 64, from + 64);
        Copy32(to + 96, from + 96);
    }
    for (; from < last; from += 32, to += 32)
        Copy32(to, from);
    Copy32(lastTo, last);
}
#endif

void CopyBytes(uint8_t* to, const uint8_t* from, size_t bytes) {
#if ORBEK_BACKGROUND_SHUFFLES
    if (backgroundShuffles && cpuHasUpperHalves && bytes >= 32) {
        CopyVectors(to, from, bytes);
        return;
    }
#endif
    std::memcpy(to, from, bytes);
}

// The tiles of span by the drawing method chosen; with numbers, their colour
// numbers too.
void DrawTiles(const Console& con, const TileRow tiles, const TileSpan span, uint8_t* out, uint8_t* numbers) {
#if ORBEK_BACKGROUND_SHUFFLES
    if (backgroundShuffles) {
        if (numbers != nullptr)
            DrawTilesShuffles<true>(tiles, span, con.patternCache, &con.vce.palette_pixels[0][0], out, numbers);
        else
            DrawTilesShuffles<false>(tiles, span, con.patternCache, &con.vce.palette_pixels[0][0], out, nullptr);
        return;
    }
#endif
    if (numbers != nullptr)
        DrawTilesWords<true>(tiles, span, &con.vce.palette_pairs[0][0], out, numbers);
    else
        DrawTilesWords<false>(tiles, span, &con.vce.palette_pairs[0][0], out, nullptr);
}

// The BAT sizes register 9 sets; any other (nothing written yet, or a saved
// state's odd fields) is drawn tile by tile.
bool KeepableSize(const VdcState& vdc) {
    return vdc.bat_width_shift <= 4 && vdc.bat_width_mask == (8 << vdc.bat_width_shift) - 1 &&
           (vdc.bat_height_mask == 0x00F8 || vdc.bat_height_mask == 0x01F8);
}

// The tiles of background row y as the registers place them.
TileRow LineTiles(const Console& con, uint16_t y) {
    // Both kept inside VRAM, so no BAT index can leave it.
    const uint32_t rowBase =
        (static_cast<uint32_t>(y & con.vdc.bat_height_mask) << con.vdc.bat_width_shift) & VramAddressMask;
    return TileRow{con.vdc.vram, &con.patternCache.rows[(y & 7) * PatternTiles], rowBase,
                   static_cast<uint32_t>(con.vdc.bat_width_mask & VramAddressMask),
                   static_cast<uint32_t>(con.vdc.registers[VdcRegScrollX] >> 3)};
}

// Out of line, as DrawWholeLine is: the copy of a kept line, which runs on
// every line, then saves few registers.
[[gnu::noinline]] void StartGeneration(BackgroundLines& lines, const VdcState& vdc) {
    ++lines.generation;
    lines.palettes = 0;
    if (lines.tilesMarked)
        std::memset(lines.rowsOfTile, 0, sizeof lines.rowsOfTile);
    lines.tilesMarked = false;
    lines.widthShift = vdc.bat_width_shift;
    lines.widthMask = vdc.bat_width_mask;
    lines.heightMask = vdc.bat_height_mask;
    lines.current = true;
}

// Every tile of background row y's BAT row at its fine row, with their
// colour numbers, from column 0 on and then the start again, as kept line
// `line`; its tiles and palettes noted, so that a change to one drops it.
[[gnu::noinline]] void DrawWholeLine(Console& con, uint16_t y, int line) {
    BackgroundLines& lines = con.patternCache.lines;
    TileRow tiles = LineTiles(con, y);
    const int width = static_cast<int>(tiles.widthMask) + 1, bytes = width * TileBytes;
    uint8_t* const pixels = lines.bytes->pixels[line];
    uint8_t* const numbers = lines.bytes->numbers[line];
    tiles.column = 0;
    DrawTiles(con, tiles, TileSpan{0, width, 0}, pixels, numbers);
    for (int at = bytes; at < bytes + FrameLineBytes; at += bytes) {
        const auto size = static_cast<size_t>(std::min(bytes, bytes + FrameLineBytes - at));
        std::memcpy(pixels + at, pixels, size);
        std::memcpy(numbers + at, numbers, size);
    }
    const uint64_t row = uint64_t{1} << (line / PatternTileRows);
    uint32_t palettes = 0;
    for (int c = 0; c < width; ++c) {
        lines.rowsOfTile[con.patternCache.entryTile[tiles.rowBase + c]] |= row;
        palettes |= 1u << (con.patternCache.entryPalette[tiles.rowBase + c] / VcePaletteColours);
    }
    lines.palettes = static_cast<uint16_t>(lines.palettes | palettes);
    lines.tilesMarked = true;
    lines.state[line] = 2 * lines.generation + 1;
}

// The span copied from the line kept for background row y, drawn whole first
// when it is asked for again unchanged; false when it is to be drawn tile by
// tile.
bool FromKeptLine(Console& con, const TileSpan span, uint16_t y, uint8_t* out, uint8_t* numbers) {
    BackgroundLines& lines = con.patternCache.lines;
    const VdcState& vdc = con.vdc;
    if (!lines.current || lines.widthShift != vdc.bat_width_shift || lines.widthMask != vdc.bat_width_mask ||
        lines.heightMask != vdc.bat_height_mask) {
        if (!KeepableSize(vdc))
            return false;
        StartGeneration(lines, vdc);
    }
    const int line = y & (lines.heightMask | (PatternTileRows - 1));
    const uint64_t asked = 2 * lines.generation;
    if (lines.state[line] != asked + 1) {
        if (lines.state[line] != asked) {
            lines.state[line] = asked;
            return false;
        }
        DrawWholeLine(con, y, line);
    }
    const uint32_t from = (vdc.registers[VdcRegScrollX] >> 3 & lines.widthMask) * TileBytes;
    const auto bytes = static_cast<size_t>(span.End() - span.start);
    CopyBytes(out + span.start, lines.bytes->pixels[line] + from, bytes);
    if (numbers != nullptr)
        CopyBytes(numbers + span.start, lines.bytes->numbers[line] + from, bytes);
    return true;
}

// The first byte the background of the line being drawn covers.
int BackgroundStart(const Console& con) { return FramePictureLeft - (con.vdc.registers[VdcRegScrollX] & 7); }

// The background of the line being drawn: the tiles asked for, at most
// maxTiles, clipped at the line's end. With numbers, also the line's colour
// numbers there, and 0 where the background draws nothing.
void DrawBackground(Console& con, uint8_t* out, int maxTiles, uint8_t* numbers) {
    const uint16_t y = con.vdc.bg_row_counter;
    const int start = BackgroundStart(con);
    const int count = std::min((con.vdc.registers[VdcRegDisplayWidth] & 0xFF) + 2, maxTiles);
    // Only whole tiles that fit are stored whole.
    const int room = FrameLineBytes - start;
    const int whole = std::min(count, room / TileBytes);
    const TileSpan span{start, whole, count > whole ? room % TileBytes : 0};

    // The drawing covers the colour numbers from `start` on (at most
    // FramePictureLeft): the bytes before it cleared in one fixed piece first.
    if (numbers != nullptr)
        std::memset(numbers, 0, FramePictureLeft);
    if (!backgroundLinesKept || !FromKeptLine(con, span, y, out, numbers))
        DrawTiles(con, LineTiles(con, y), span, out, numbers);
    if (numbers != nullptr)
        std::memset(numbers + span.End(), 0, static_cast<size_t>(FrameLineBytes - span.End()));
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
