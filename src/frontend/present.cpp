#include "frontend/present.h"

#include "core/console.h"
#include "frontend/emulator_run.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/machine_state.h"
#include "frontend/app_entry.h"
#include "frontend/overlay.h"
#include "video/frame_buffer.h"

namespace {

// Line k of the picture (its first w bytes) to row k of the destination from
// column on. Rows and columns beyond the destination are left out. memcpy
// moves the line in words as wide as the machine has, then the tail bytes.
void CopyPicture(uint8_t* destination, int32_t pitch, int32_t destinationWidth, int32_t destinationRows,
                 const FramePicture& frame, int column) {
    const int shown = std::clamp(destinationWidth - column, 0, frame.width);
    const int rows = std::min<int32_t>(frame.lines, destinationRows);
    for (int k = 0; k < rows; ++k)
        std::memcpy(destination + static_cast<ptrdiff_t>(k) * pitch + column,
                    frame.pixels + static_cast<ptrdiff_t>(k) * frame.pitch, static_cast<size_t>(shown));
}

// The chip's picture, whatever its width, onto the 320 columns of the
// television's shape (nearest pixel), for the display surface.
void CopyPictureTo4x3(uint8_t* destination, int32_t pitch, int32_t destinationWidth, int32_t destinationRows,
                      const FramePicture& frame) {
    const int columns = std::min(destinationWidth, BitmapWidth);
    const int rows = std::min<int32_t>(frame.lines, destinationRows);
    const uint32_t step = (static_cast<uint32_t>(frame.width) << 16) / BitmapWidth;
    for (int k = 0; k < rows; ++k) {
        const uint8_t* from = frame.pixels + static_cast<ptrdiff_t>(k) * frame.pitch;
        uint8_t* to = destination + static_cast<ptrdiff_t>(k) * pitch;
        uint32_t at = step / 2;
        for (int x = 0; x < columns; ++x, at += step)
            to[x] = from[at >> 16];
    }
}

// Under the chip's rules the picture has its own width and the window
// bitmap takes it; the layout's rectangles stay in the 320 columns of the
// television's shape and are scaled to the picture's columns when shown.
bool ChipPicture() { return runningConsole && runningConsole->rules->rules == Rules::Chip; }

platform::Rect PictureSource(int w) {
    platform::Rect src = presentState.src_rect;
    if (ChipPicture()) {
        src.left = src.left * w / BitmapWidth;
        src.right = src.right * w / BitmapWidth;
    }
    return src;
}

void PollMenuKey() {
    const int32_t held = platform::KeyHeld(VK_P) ? 1 : 0;
    if (presentState.menu_active != held)
        presentState.menu_active = held;
}

// One line per call; the source rectangle never leaves the bitmap's lines,
// and pan_offset moves with it.
void PollPanKeys() {
    platform::Rect& src = presentState.src_rect;
    // Page Up wins when both keys are held. When the layout shows the whole bitmap, top is 0 and
    // bottom is 240, so neither key moves anything.
    if (platform::KeyHeld(VK_PRIOR)) {
        if (src.bottom < BitmapHeight) {
            ++src.top;
            ++src.bottom;
            ++presentState.pan_offset;
        }
    } else if (src.top > 0 && platform::KeyHeld(VK_NEXT)) {
        --src.top;
        --src.bottom;
        --presentState.pan_offset;
    }
}

void PumpMessages() {
    platform::Message message;
    while (platform::PeekMessage(message)) {
        if (message.message == platform::WM_QUIT)
            RequestStop();
        platform::DispatchMessage(message);
    }
}

void ShowFullScreen(const FramePicture& frame) {
    if (presentState.vsync_enabled)
        platform::WaitForVerticalBlank(presentState.display);
    platform::SurfaceLock lock{};
    const platform::HResult result = platform::LockSurface(presentState.primary_surface, lock);
    if (result == platform::DDERR_SURFACELOST)
        platform::RestoreSurface(presentState.primary_surface);
    if (result < 0)
        return;
    if (ChipPicture())
        CopyPictureTo4x3(lock.pixels, lock.pitch, lock.width, lock.height, frame);
    else
        CopyPicture(lock.pixels, lock.pitch, lock.width, lock.height, frame, (BitmapWidth - frame.width) >> 1);
    platform::UnlockSurface(presentState.primary_surface, lock.pixels);
}

// V-blank sync holds the window's frames to the display's refresh too.
void ShowWindowed(const FramePicture& frame) {
    // A new width takes a new bitmap; the old one stays if that fails.
    const bool chip = ChipPicture();
    if (chip && dib.pixels() && dib.description().width != frame.width)
        dib.Create(presentState.window, 256, frame.width, BitmapHeight);
    if (!dib.pixels())
        return;
    if (presentState.vsync_enabled && presentState.display)
        platform::WaitForVerticalBlank(presentState.display);
    const platform::BitmapDescription& d = dib.description();
    CopyPicture(dib.pixels(), d.bytesPerRow, d.width, d.height, frame, chip ? 0 : (BitmapWidth - frame.width) >> 1);
    platform::StretchBitmap(presentState.window, presentState.dst_rect, PictureSource(d.width), dib.bitmap());
}

}  // namespace

void PresentFrame() {
    if (framePresenterHook)
        framePresenterHook();
    PollMenuKey();
    PollPanKeys();
    PumpMessages();

    presentState.render_enabled = 0;
    presentState.frame_counter += 1;
    if (presentState.frame_skip > 1 && presentState.frame_counter % presentState.frame_skip != 0)
        return;
    presentState.render_enabled = presentState.frame_skip != 0 ? 1 : 0;

    if (!runningConsole)
        return;
    const FramePicture frame = LastFrame(*runningConsole);
    DrawFrameRate();

    if (presentState.primary_surface)
        ShowFullScreen(frame);
    else
        ShowWindowed(frame);
}

void ComputeLayout(int32_t cw, int32_t ch) {
    const int32_t W = BitmapWidth, H = BitmapHeight, z = presentState.zoom;
    platform::Rect dst{0, 0, W, H}, src{0, 0, W, H};

    // Cropping shows the bitmap at 1:1; at zoom 2 the client area may be
    // larger than the bitmap, so the source is clipped to it.
    if (W * z > cw) {
        src.right = std::min(cw, W);
        dst.right = src.right;
    } else {
        // Centres the zoomed picture: at zoom 2 a client width of 800 gives left 80 and right 720.
        dst.left = (cw - W * z) / 2;
        dst.right = dst.left + W * z;
    }
    if (H * z > ch) {
        const int32_t rows = std::min(ch, H);
        // pan_offset counts lines from the centred position. At zoom 1 with 200 client rows,
        // offset 0 gives top 20 and offset 30 is held at 40, the last top that keeps 200 rows
        // inside the bitmap.
        src.top = std::clamp(presentState.pan_offset + (H * z - ch) / 2, 0, H - rows);
        src.bottom = src.top + rows;
        dst.bottom = rows;
    } else {
        dst.top = (ch - H * z) / 2;
        dst.bottom = dst.top + H * z;
    }
    presentState.dst_rect = dst;
    presentState.src_rect = src;
}

void BuildPalette332(platform::PaletteEntry entries[256]) {
    for (int i = 0; i < 256; ++i) {
        // Bits 2 to 4 are red, 5 to 7 green and 0 to 1 blue, each scaled to 0..255. Index 0x49
        // gives red 72, green 72 and blue 85. The flags field is left to the caller.
        entries[i].red = static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7);
        entries[i].green = static_cast<uint8_t>(((i >> 5) & 7) * 255 / 7);
        entries[i].blue = static_cast<uint8_t>((i & 3) * 255 / 3);
    }
}

platform::HResult DibSection::Create(platform::Window* window, int colours, int width, int height) {
    if (colours < 0 || colours > 256)
        return platform::E_FAIL;
    auto* header = new (std::nothrow) platform::BitmapHeader{};
    if (!header)
        return platform::E_OUTOFMEMORY;
    header->width = width;
    header->height = -height;  // rows top-down
    header->planes = 1;
    header->bitsPerPixel = 8;
    header->coloursUsed = static_cast<uint32_t>(colours);
    // An identity table: pixel value n stands for palette entry n.
    for (int i = 0; i < colours; ++i)
        header->colourIndex[i] = static_cast<uint16_t>(i);

    platform::Bitmap* bitmap = nullptr;
    uint8_t* pixels = nullptr;
    if (platform::CreateBitmap(window, *header, &bitmap, &pixels) < 0) {
        delete header;
        return platform::E_FAIL;
    }
    platform::BitmapDescription description{};
    if (platform::DescribeBitmap(bitmap, description) < 0) {
        platform::DeleteBitmap(bitmap);
        delete header;
        return platform::E_FAIL;
    }
    // The old bitmap goes only now that every step which can fail has succeeded; until here the
    // new objects live in locals.
    Free();
    bitmap_ = bitmap;
    description_ = description;
    header_ = header;
    pixels_ = pixels;
    return platform::S_OK;
}

int DibSection::Free() {
    // Clearing every member makes a second call harmless, as when the destructor runs after
    // CloseWindowPresentation. The pixel memory belongs to the bitmap and is not freed separately.
    if (bitmap_)
        platform::DeleteBitmap(bitmap_);
    delete header_;
    bitmap_ = nullptr;
    description_ = {};
    header_ = nullptr;
    pixels_ = nullptr;
    return 0;
}

bool OpenWindowPresentation(platform::Window* window) {
    presentState.window = window;
    if (dib.Create(window, 256, BitmapWidth, BitmapHeight) < 0) {
        platform::MessageBox(window, "Unable to create bitmap", AppTitle, platform::MB_ICONERROR);
        return false;
    }
    platform::PaletteEntry entries[256];
    BuildPalette332(entries);
    // The flag asks Windows to give each colour its own free system palette slot instead of
    // merging it with a matching one. It also fills the one field BuildPalette332 leaves unset.
    for (platform::PaletteEntry& e : entries)
        e.flags = platform::PC_NOCOLLAPSE;
    if (presentState.window_palette)
        platform::DeletePalette(presentState.window_palette);
    presentState.window_palette = platform::CreatePalette(entries, 256);
    // The palette must be selected before it can be realised.
    platform::SelectPalette(window, presentState.window_palette);
    platform::RealizePalette(window);
    return true;
}

void CloseWindowPresentation(platform::Window*) {
    dib.Free();
    if (presentState.window_palette)
        platform::DeletePalette(presentState.window_palette);
    presentState.window_palette = nullptr;
    presentState.window = nullptr;
}
