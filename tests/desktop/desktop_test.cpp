// orbek on a real X server: each test starts its own Xvfb, runs the program on
// a test cartridge, drives it with xdotool and looks at the window through
// ImageMagick's import, then checks what the run left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "desktop/desktop_session.h"
#include "desktop/screenshot.h"
#include "support/test_support.h"

namespace desktop_test {
namespace {

using namespace std::chrono_literals;
using orbek_test::ReadFile;
using orbek_test::RomPath;

constexpr int PictureWidth = 320, PictureHeight = 240;
// How long the program may take to show what a step asked for: the waits end
// as soon as it does, and a CI machine with two busy cores can be this slow.
constexpr auto Answer = 20s;
constexpr Rgb Black{0, 0, 0}, Red{255, 0, 0};
// Menu bar labels and the items of their pop-ups, in order.
constexpr int FileMenu = 0, ViewMenu = 1, OptionsMenu = 2;
constexpr size_t FileItems = 3, ViewItems = 8, OptionsItems = 2;
constexpr int Exit = 2, ShowAllFrames = 0, ShowNoFrames = 2, NormalSize = 4, DoubleSize = 5, DisplayMode = 7,
              EnableSound = 0;

struct Popup {
    Screenshot shot;
    Box box;
    std::vector<Span> items;  // rows of the items' texts
};

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string error = server_.Start(dir_ / "xvfb.log");
        ASSERT_TRUE(error.empty()) << error;
        environment_ = TestEnvironment(server_.display(), dir_.path());
    }

    // Runs orbek with these words and waits for its window; the menu bar is
    // what the window holds above the 320x240 client area.
    void Start(const std::vector<std::string>& words) {
        std::vector<std::string> argv{ORBEK_PROGRAM};
        argv.insert(argv.end(), words.begin(), words.end());
        if (!orbek_.Start(argv, dir_.path(), environment_, dir_ / "output.txt"))
            throw std::runtime_error("cannot start orbek");
        if (!WaitUntil(Answer, [&] { return !(window_ = FindWindow("^Orbek/Win32$")).empty() || !orbek_.Running(); }) ||
            window_.empty())
            throw std::runtime_error("no window titled \"Orbek/Win32\" appeared; orbek said: " + Output());
        int width = 0, height = 0;
        // The window reaches its size once the first frame is laid out.
        WaitUntil(Answer, [&] {
            Size(width, height);
            return width == PictureWidth && height > PictureHeight;
        });
        ASSERT_EQ(width, PictureWidth);
        bar_ = height - PictureHeight;
        ASSERT_GT(bar_, 8) << "no menu bar above the client area";
        ASSERT_LT(bar_, 60) << "the window is taller than a menu bar and the client area";
    }

    std::string Output() const {
        std::ifstream in(dir_ / "output.txt");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    ToolResult Tool(std::vector<std::string> argv) const { return RunTool(argv, environment_); }

    // The visible windows whose names match the pattern.
    std::vector<std::string> FindWindows(const std::string& pattern) const {
        std::istringstream ids(Tool({"xdotool", "search", "--onlyvisible", "--name", pattern}).output);
        std::vector<std::string> found;
        for (std::string id; std::getline(ids, id);)
            found.push_back(id);
        return found;
    }
    std::string FindWindow(const std::string& pattern) const {
        const std::vector<std::string> found = FindWindows(pattern);
        return found.empty() ? std::string() : found.front();
    }
    // A visible window other than orbek's large enough to be a dialog (not a
    // tooltip), or "".
    std::string DialogWindow() const {
        for (const std::string& id : FindWindows(".")) {
            int width = 0, height = 0;
            if (id != window_ && (Size(id, width, height), width >= 200 && height >= 150))
                return id;
        }
        return {};
    }

    // A dialog of the program (titled as its window), or "".
    std::string ProgramDialog() const {
        for (const std::string& id : FindWindows("^Orbek/Win32$")) {
            int width = 0, height = 0;
            Size(id, width, height);
            if (id != window_ && !(width == PictureWidth && height > PictureHeight))
                return id;
        }
        return {};
    }

    // Holds a key in the given window for a moment, as a user's press lasts.
    void PressIn(const std::string& window, const std::string& key) const {
        Tool({"xdotool", "windowfocus", "--sync", window});
        Tool({"xdotool", "keydown", key});
        std::this_thread::sleep_for(200ms);
        Tool({"xdotool", "keyup", key});
    }

    // In the open file chooser: a typed location, then Return.
    void ChooseInChooser(const std::string& location) const {
        std::string chooser;
        if (!WaitUntil(Answer, [&] { return !(chooser = DialogWindow()).empty(); }))
            throw std::runtime_error("no file chooser appeared");
        Tool({"xdotool", "windowfocus", "--sync", chooser});
        Tool({"xdotool", "key", "ctrl+l"});
        std::this_thread::sleep_for(300ms);
        Tool({"xdotool", "type", "--delay", "10", location});
        std::this_thread::sleep_for(300ms);
        Tool({"xdotool", "key", "Return"});
        if (!WaitUntil(Answer, [&] { return DialogWindow().empty(); }))
            throw std::runtime_error("the file chooser stayed open after " + location);
    }

    Screenshot RootShot() const {
        const ToolResult result = Tool({"import", "-window", "root", "-depth", "8", "ppm:-"});
        const std::optional<Screenshot> shot = ParsePpm(result.output);
        if (!shot)
            throw std::runtime_error("import could not take a picture of the screen");
        return *shot;
    }
    // The 320x240 picture four times on the 1280x1024 screen, centred in the
    // rows below top (the menu bar, or none), black above and below; for
    // red_screen, its 256 red columns in the middle, black beside.
    static bool ScaledOnBlack(const Screenshot& shot, int top, Rgb colour, bool bordered) {
        constexpr Rgb Black{0, 0, 0};
        if (shot.width != 1280 || shot.height != 1024)
            return false;
        const int first = top + (1024 - top - 960) / 2, middle = first + 480;
        return shot.At(640, first + 1) == colour && shot.At(640, first + 958) == colour &&
               shot.At(640, first - 2) == Black && shot.At(640, first + 961) == Black &&
               (!bordered || (shot.At(130, middle) == colour && shot.At(1149, middle) == colour &&
                              shot.At(126, middle) == Black && shot.At(1153, middle) == Black));
    }
    bool WindowBack() const {
        int width = 0, height = 0;
        Size(width, height);
        return width == PictureWidth && height == bar_ + PictureHeight;
    }

    std::string SettingsText() const {
        std::ifstream in(dir_ / "home" / ".config" / "orbek" / "orbek.toml");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void Size(const std::string& window, int& width, int& height) const {
        const ToolResult result = Tool({"xdotool", "getwindowgeometry", "--shell", window});
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("WIDTH=", 0) == 0)
                width = std::stoi(line.substr(6));
            if (line.rfind("HEIGHT=", 0) == 0)
                height = std::stoi(line.substr(7));
        }
    }
    void Size(int& width, int& height) const { Size(window_, width, height); }

    Screenshot Shot() const {
        const ToolResult result = Tool({"import", "-window", window_, "-depth", "8", "ppm:-"});
        const std::optional<Screenshot> shot = ParsePpm(result.output);
        if (result.exitStatus != 0 || !shot)
            throw std::runtime_error("import could not take a picture of the window");
        return *shot;
    }

    Box Picture() const { return {0, bar_, PictureWidth, bar_ + PictureHeight}; }
    // A place of the picture that neither a pop-up nor the frame-rate text covers.
    Rgb PictureColour(const Screenshot& shot) const { return shot.At(PictureWidth - 10, bar_ + PictureHeight - 5); }

    // The menu bar's labels, left to right, as runs of text columns.
    std::vector<Span> MenuLabels(const Screenshot& shot) const {
        const Box strip{0, 0, shot.width, bar_};
        return InkSpans(shot, strip, DominantColour(shot, strip), Along::Columns, 5);
    }

    // A pop-up over a picture of one colour: whatever differs from that colour
    // below the menu bar, the frame-rate text at the picture's top left aside.
    std::optional<Box> PopupBox(const Screenshot& shot) const {
        const Box picture = Picture();
        const Rgb colour = DominantColour(shot, picture);
        Box box{picture.right, picture.bottom, picture.left, picture.top};
        for (int y = picture.top; y < picture.bottom; ++y)
            for (int x = picture.left; x < picture.right; ++x)
                if (!(x < 40 && y < picture.top + 8) && !(shot.At(x, y) == colour)) {
                    box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                           std::max(box.bottom, y + 1)};
                }
        if (box.Width() < 40 || box.Height() < 20)
            return std::nullopt;
        return box;
    }

    void Click(int x, int y) const {
        Tool({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
        std::this_thread::sleep_for(150ms);  // the menu sees the pointer over the item first
        Tool({"xdotool", "mousedown", "1"});
        std::this_thread::sleep_for(50ms);
        Tool({"xdotool", "mouseup", "1"});
    }

    // Clicks the menu bar label and waits for its pop-up; its items are the
    // runs of text rows, separators left out.
    Popup OpenMenu(int label) const {
        const std::vector<Span> labels = MenuLabels(Shot());
        if (static_cast<int>(labels.size()) <= label)
            throw std::runtime_error("the menu bar shows " + std::to_string(labels.size()) + " labels");
        Click(labels[static_cast<size_t>(label)].Middle(), bar_ / 2);
        Popup popup{};
        const bool open = WaitUntil(Answer, [&] {
            const Screenshot shot = Shot();
            const std::optional<Box> box = PopupBox(shot);
            if (!box)
                return false;
            popup.shot = shot;
            popup.box = *box;
            popup.items.clear();
            for (const Span& rows : InkSpans(shot, *box, DominantColour(shot, *box), Along::Rows, 0))
                if (rows.Length() >= 4)  // thinner: an underlined letter's line
                    popup.items.push_back(rows);
            return !popup.items.empty();
        });
        if (!open)
            throw std::runtime_error("no pop-up menu appeared below label " + std::to_string(label));
        return popup;
    }

    Popup OpenMenu(int label, size_t itemCount) const {
        Popup popup = OpenMenu(label);
        if (popup.items.size() != itemCount)
            throw std::runtime_error("the pop-up of label " + std::to_string(label) + " shows " +
                                     std::to_string(popup.items.size()) + " items, not " + std::to_string(itemCount));
        return popup;
    }

    // The items with a mark at the right end of their row: a check mark, or
    // a sub-menu's arrow.
    static std::vector<int> MarkedItems(const Popup& popup) {
        const Rgb background = DominantColour(popup.shot, popup.box);
        std::vector<int> marked;
        for (size_t i = 0; i < popup.items.size(); ++i) {
            const Box end{popup.box.right - 20, popup.items[i].first, popup.box.right - 3, popup.items[i].last + 1};
            if (!InkSpans(popup.shot, end, background, Along::Rows, 0).empty())
                marked.push_back(static_cast<int>(i));
        }
        return marked;
    }

    // Points at an item of the pop-up and waits for its sub-menu: whatever
    // then differs from the pop-up's picture but the item's own row (its
    // highlight) and the frame-rate text; rows holds the sub-menu's items.
    Box PointToSubMenu(const Popup& parent, int item, std::vector<Span>& rows, Screenshot& shot) const {
        const Span row = parent.items[static_cast<size_t>(item)];
        const Box own{parent.box.left, row.first - 3, parent.box.right, row.last + 4};
        Tool({"xdotool", "mousemove", "--sync", std::to_string((parent.box.left + parent.box.right) / 2),
              std::to_string(row.Middle())});
        Box sub{};
        const bool open = WaitUntil(Answer, [&] {
            shot = Shot();
            Box box{shot.width, shot.height, 0, 0};
            for (int y = bar_; y < shot.height; ++y)
                for (int x = 0; x < shot.width; ++x)
                    if (!(shot.At(x, y) == parent.shot.At(x, y)) && !(x < 80 && y < bar_ + 10) &&
                        !(x >= own.left && x < own.right && y >= own.top && y < own.bottom))
                        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                               std::max(box.bottom, y + 1)};
            if (box.Width() < 60 || box.Height() < 25)
                return false;
            sub = box;
            const Box inside{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
            rows.clear();
            for (const Span& r : InkSpans(shot, inside, DominantColour(shot, inside), Along::Rows, 0))
                if (r.Length() >= 4)
                    rows.push_back(r);
            return !rows.empty();
        });
        if (!open)
            throw std::runtime_error("no sub-menu appeared beside item " + std::to_string(item));
        return sub;
    }

    void ClickItem(const Popup& popup, int item) const {
        Click((popup.box.left + popup.box.right) / 2, popup.items[static_cast<size_t>(item)].Middle());
    }
    void ClickItem(int label, size_t itemCount, int item) const { ClickItem(OpenMenu(label, itemCount), item); }
    void Choose(int label, size_t itemCount, int item) const {
        ClickItem(label, itemCount, item);
        if (!WaitUntil(Answer, [&] { return !PopupBox(Shot()); }))
            throw std::runtime_error("the pop-up stayed open after choosing an item");
    }

    // Holds a key for about twenty frames: the pad and the emulator read the
    // keys' state once per frame or less.
    void HoldKey(const std::string& key) const {
        Tool({"xdotool", "windowfocus", "--sync", window_});
        Tool({"xdotool", "keydown", key});
        std::this_thread::sleep_for(350ms);
        Tool({"xdotool", "keyup", key});
    }

    // The run has ended as it should: status 0, and the backup RAM and the
    // memory dumps in the program's working directory.
    void ExpectNormalEnd(const std::filesystem::path& workingDirectory) {
        const std::optional<int> status = orbek_.WaitForExit(10s);
        ASSERT_TRUE(status.has_value()) << "the run did not end";
        EXPECT_EQ(*status, 0) << Output();
        for (const char* name : {"bram.bin", "ram.bin", "vram.bin", "vregs.bin"})
            ASSERT_TRUE(std::filesystem::exists(workingDirectory / name)) << name << " in " << workingDirectory;
        EXPECT_EQ(ReadFile(workingDirectory / "ram.bin").size(), 8192u);
        const std::vector<uint8_t> bram = ReadFile(workingDirectory / "bram.bin");
        EXPECT_EQ(std::string(bram.begin(), bram.begin() + std::min<size_t>(4, bram.size())), "HUBM");
    }

    // Escape stops the emulation and so ends the program.
    void EndWithEscape(const std::filesystem::path& workingDirectory) {
        Tool({"xdotool", "windowfocus", "--sync", window_});
        Tool({"xdotool", "keydown", "Escape"});
        orbek_.WaitForExit(10s);
        Tool({"xdotool", "keyup", "Escape"});
        ExpectNormalEnd(workingDirectory);
    }
    void EndWithEscape() { EndWithEscape(dir_.path()); }

    // Screenshots until the picture's colour differs from this one.
    bool PictureChangesFrom(Rgb colour) const {
        return WaitUntil(Answer, [&] { return !(PictureColour(Shot()) == colour); });
    }

    orbek_test::TempDir dir_;
    XServer server_;
    Environment environment_;
    ChildProcess orbek_;
    std::string window_;
    int bar_ = 0;
};

TEST_F(Desktop, CartridgePictureBelowAMenuBar) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("red_screen").string()}));
    // 256 red columns in the middle of the 320-pixel client area, black beside.
    Screenshot shot;
    ASSERT_TRUE(WaitUntil(Answer, [&] {
        shot = Shot();
        return shot.At(100, bar_ + 120) == Red;
    })) << "the cartridge's picture did not appear; at the middle: " << ToString(shot.At(100, bar_ + 120));
    for (int y : {bar_ + 10, bar_ + 120, bar_ + PictureHeight - 1}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(shot.At(31, y), Black);
        EXPECT_EQ(shot.At(32, y), Red);
        EXPECT_EQ(shot.At(287, y), Red);
        EXPECT_EQ(shot.At(288, y), Black);
    }
    // The strip above is a menu bar of its own colour holding text: File,
    // View, Options, Help and Game.
    const Rgb barColour = DominantColour(shot, {0, 0, shot.width, bar_});
    EXPECT_NE(barColour, Red);
    EXPECT_NE(barColour, Black);
    EXPECT_EQ(MenuLabels(shot).size(), 5u);
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    EXPECT_EQ(ReadFile(dir_ / "ram.bin")[0], 0xA5) << "the dump is not the cartridge's RAM";
}

TEST_F(Desktop, DoubleSizeDoublesTheClientAreaAndTakesTheCheckMark) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("colour_cycle").string()}));
    const Popup view = OpenMenu(ViewMenu, ViewItems);
    EXPECT_EQ(MarkedItems(view), (std::vector<int>{ShowAllFrames, NormalSize, DisplayMode}));
    ClickItem(view, DoubleSize);
    int width = 0, height = 0;
    ASSERT_TRUE(WaitUntil(Answer, [&] {
        Size(width, height);
        return width == 2 * PictureWidth && height == bar_ + 2 * PictureHeight;
    })) << width << "x" << height;
    // The picture fills the doubled client area.
    const Screenshot shot = Shot();
    const Rgb colour = shot.At(2 * PictureWidth - 1, bar_ + 2 * PictureHeight - 1);
    EXPECT_EQ(shot.At(PictureWidth, bar_ + PictureHeight), colour);
    EXPECT_EQ(shot.At(2 * PictureWidth - 1, bar_ + 20), colour);
    EXPECT_EQ(shot.At(0, bar_ + 2 * PictureHeight - 1), colour);
    // Opened again, the pop-up checks the new size; a click beside it closes it.
    EXPECT_EQ(MarkedItems(OpenMenu(ViewMenu, ViewItems)), (std::vector<int>{ShowAllFrames, DoubleSize, DisplayMode}));
    Click(2 * PictureWidth - 10, bar_ + 2 * PictureHeight - 10);
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
}

TEST_F(Desktop, ShowNoFramesFreezesThePicture) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("colour_cycle").string()}));
    ASSERT_TRUE(PictureChangesFrom(PictureColour(Shot()))) << "the cartridge's picture does not change";

    Choose(ViewMenu, ViewItems, ShowNoFrames);
    // Below the frame-rate text the picture stays as it is.
    const Box belowText{0, bar_ + 8, PictureWidth, bar_ + PictureHeight};
    const Screenshot frozen = Shot();
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(250ms);
        EXPECT_TRUE(SameInside(Shot(), frozen, belowText)) << "the picture changed after " << (i + 1) * 250 << " ms";
    }
    // The run went on all the while: with all frames shown it moves again.
    Choose(ViewMenu, ViewItems, ShowAllFrames);
    EXPECT_TRUE(PictureChangesFrom(PictureColour(frozen)));
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
}

// What sound_tone.s plays: period 254, so one pass of the waveform every
// 254 / 4 output samples, and its sawtooth's bytes, one channel at full volume.
constexpr double ToneHertz = 11025.0 * 4 / 254;
std::set<uint8_t> ToneBytes() {
    std::set<uint8_t> bytes;
    for (uint32_t i = 0; i < 32; ++i)
        bytes.insert(static_cast<uint8_t>(128 + (31 - i * 21 / 31) * 31 / 96));
    return bytes;
}

TEST_F(Desktop, EnableSoundPlaysTheToneIntoTheAudioDevice) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("sound_tone").string()}));
    Choose(OptionsMenu, OptionsItems, EnableSound);
    // SDL's disk driver writes what the device plays, in real time: wait for
    // one second of the tone at 11025 samples a second, 8-bit unsigned, mono.
    const std::filesystem::path audio = dir_ / "audio.raw";
    constexpr size_t Second = 11025;
    std::vector<uint8_t> played;
    ASSERT_TRUE(WaitUntil(Answer, [&] {
        played = std::filesystem::exists(audio) ? ReadFile(audio) : std::vector<uint8_t>{};
        const size_t start = std::find_if(played.begin(), played.end(), [](uint8_t b) { return b != 0x80; }) -
                             played.begin();
        return played.size() >= start + Second;
    })) << played.size() << " bytes played";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());

    const std::set<uint8_t> tone = ToneBytes();
    size_t toneSamples = 0, other = 0, periods = 0;
    const auto start = std::find_if(played.begin(), played.end(), [](uint8_t b) { return b != 0x80; });
    for (auto it = start; it != start + Second; ++it) {
        if (tone.count(*it)) {
            ++toneSamples;
            // The falling sawtooth jumps up once a period.
            if (it != start && tone.count(it[-1]) && *it >= it[-1] + 4)
                ++periods;
        } else if (*it != 0x80) {  // silence: the device ran dry for a moment
            ++other;
        }
    }
    EXPECT_EQ(other, 0u) << "bytes that are neither the tone nor silence";
    ASSERT_GT(toneSamples, Second / 2);
    const double hertz = static_cast<double>(periods) * Second / static_cast<double>(toneSamples);
    EXPECT_NEAR(hertz, ToneHertz, ToneHertz * 0.03) << periods << " periods in " << toneSamples << " samples";
}

// One side's pitch in 16-bit stereo samples: the median of the rising zero
// crossings' rates over windows of 4000 sample frames (a frame handed over
// late holds the sound for a moment; that window alone is off).
double Hertz(const std::vector<int16_t>& stereo, size_t side, size_t from, size_t frames) {
    std::vector<double> rates;
    for (size_t window = from; window + 4000 <= from + frames; window += 4000) {
        double first = -1, last = -1;
        int crossings = 0;
        for (size_t i = window + 1; i < window + 4000; ++i) {
            const double a = stereo[2 * (i - 1) + side], b = stereo[2 * i + side];
            if (a < 0 && b >= 0) {
                const double at = (i - 1) + a / (a - b);
                if (first < 0)
                    first = at;
                last = at;
                ++crossings;
            }
        }
        rates.push_back(crossings < 2 ? 0 : (crossings - 1) * 48000.0 / (last - first));
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

TEST_F(Desktop, UnderTheChipsRulesTheSoundIs48kHzStereo) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("hw_psg_stereo").string(), "-hw"}));
    Choose(OptionsMenu, OptionsItems, EnableSound);
    // A second of both notes at 48000 sample frames a second, 16-bit stereo.
    const std::filesystem::path audio = dir_ / "audio.raw";
    constexpr size_t Second = 48000;
    std::vector<int16_t> played;
    size_t start = 0;
    ASSERT_TRUE(WaitUntil(Answer, [&] {
        const std::vector<uint8_t> bytes = std::filesystem::exists(audio) ? ReadFile(audio) : std::vector<uint8_t>{};
        played.assign(bytes.size() / 2, 0);
        std::memcpy(played.data(), bytes.data(), 2 * played.size());
        start = static_cast<size_t>(std::find_if(played.begin(), played.end(), [](int16_t v) { return v != 0; }) -
                                    played.begin()) / 2;
        return played.size() / 2 >= start + Second + 4800;
    })) << played.size() / 2 << " sample frames played";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    // From 0.1 s after the sound starts: the left note on the left, the right
    // one on the right, each within the resampling rate's bending (0.5 %) and
    // the pitch's own 0.5 %.
    const size_t from = start + 4800;
    EXPECT_NEAR(Hertz(played, 0, from, Second), 440.4, 440.4 * 0.01);
    EXPECT_NEAR(Hertz(played, 1, from, Second), 880.8, 880.8 * 0.01);
}

TEST_F(Desktop, KeysMoveThePadOnceHMadeItLive) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("pad_reader").string()}));
    HoldKey("Left");  // the pad is not live yet: nothing is seen
    HoldKey("h");
    HoldKey("Up");
    HoldKey("Return");
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    const std::vector<uint8_t> ram = ReadFile(dir_ / "ram.bin");
    ASSERT_EQ(ram.at(4), 0xA5) << "the cartridge did not run";
    EXPECT_EQ(ram.at(2), 0x01) << "directions seen pressed: up only";
    EXPECT_EQ(ram.at(3), 0x08) << "buttons seen pressed: run only";
}

TEST_F(Desktop, NoCartridgeOffersTheFileChooserAndCancellingRunsCartPce) {
    std::filesystem::copy_file(RomPath("red_screen"), dir_ / "cart.pce");
    ASSERT_NO_FATAL_FAILURE(Start({}));
    std::string chooser;
    ASSERT_TRUE(WaitUntil(Answer, [&] { return !(chooser = DialogWindow()).empty(); })) << "no file chooser appeared";
    Tool({"xdotool", "windowfocus", "--sync", chooser});
    Tool({"xdotool", "key", "Escape"});
    EXPECT_TRUE(WaitUntil(Answer, [&] { return DialogWindow().empty(); })) << "the file chooser is still open";
    // The default cartridge runs: red_screen.pce under the name cart.pce.
    EXPECT_TRUE(WaitUntil(Answer, [&] { return Shot().At(100, bar_ + 120) == Red; }));
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    EXPECT_EQ(ReadFile(dir_ / "ram.bin")[0], 0xA5);
}

// Exit and the window manager's close box end the run as Escape does.
TEST_F(Desktop, FileExitEndsTheRun) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("colour_cycle").string()}));
    ClickItem(FileMenu, FileItems, Exit);
    ASSERT_NO_FATAL_FAILURE(ExpectNormalEnd(dir_.path()));
    EXPECT_GT(ReadFile(dir_ / "ram.bin").at(0), 0) << "no frame counted in the cartridge's RAM";
}

TEST_F(Desktop, TheCloseBoxEndsTheRun) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("colour_cycle").string()}));
    ASSERT_TRUE(CloseBox(server_.display(), window_));
    ASSERT_NO_FATAL_FAILURE(ExpectNormalEnd(dir_.path()));
    EXPECT_GT(ReadFile(dir_ / "ram.bin").at(0), 0) << "no frame counted in the cartridge's RAM";
}

TEST_F(Desktop, StartedFromTheDesktopEntryItWorksInTheDataFolder) {
    // As the menu entry starts it; XDG_DATA_HOME is the test's own.
    ASSERT_NO_FATAL_FAILURE(Start({"--desktop-entry", RomPath("red_screen").string()}));
    const std::filesystem::path data = dir_ / "home" / ".local" / "share" / "orbek";
    EXPECT_TRUE(WaitUntil(Answer, [&] { return Shot().At(100, bar_ + 120) == Red; })) << "the cartridge did not run";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape(data));
    EXPECT_EQ(ReadFile(data / "ram.bin")[0], 0xA5);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "ram.bin")) << "a dump in the folder it was started from";
}

// A window made larger by hand shows the picture at the largest whole multiple
// that fits, centred with black around; the size is kept for the next start.
TEST_F(Desktop, AResizedWindowShowsTheLargestWholeMultipleCentred) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("red_screen").string()}));
    ASSERT_TRUE(WaitUntil(Answer, [&] { return Shot().At(100, bar_ + 120) == Red; }));
    // 700x600 holds the picture twice (640x480): 30 columns and 60 rows of black around it.
    Tool({"xdotool", "windowsize", "--sync", window_, "700", std::to_string(bar_ + 600)});
    Screenshot shot;
    ASSERT_TRUE(WaitUntil(Answer, [&] {
        shot = Shot();
        return shot.width == 700 && shot.At(350, bar_ + 300) == Red && shot.At(350, bar_ + 59) == Black;
    })) << shot.width << "x" << shot.height;
    // The cartridge's 256 red columns start 32 pixels into the picture.
    const int left = 30 + 2 * 32, right = 30 + 2 * 288, top = bar_ + 60, bottom = bar_ + 60 + 2 * PictureHeight;
    for (const int y : {top + 40, bar_ + 300, bottom - 1}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(shot.At(left - 1, y), Black);
        EXPECT_EQ(shot.At(left, y), Red);
        EXPECT_EQ(shot.At(right - 1, y), Red);
        EXPECT_EQ(shot.At(right, y), Black);
    }
    for (const int x : {left + 100, right - 1}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(shot.At(x, top - 1), Black);
        EXPECT_EQ(shot.At(x, top), Red);
        EXPECT_EQ(shot.At(x, bottom - 1), Red);
        EXPECT_EQ(shot.At(x, bottom), Black);
    }
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    std::ifstream settings(dir_ / "home" / ".config" / "orbek" / "orbek.toml");
    const std::string text{std::istreambuf_iterator<char>(settings), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("width = 700"), std::string::npos) << text;
    EXPECT_NE(text.find("height = 600"), std::string::npos) << text;
}


// The Game menu: its items without separators, and where the player keeps its files.
constexpr int GameMenu = 4;
constexpr size_t GameItems = 12;
constexpr int RecentCartridges = 6;
constexpr Rgb Blue{0, 0, 255};

// A PNG as RGB, through ImageMagick.
std::optional<Screenshot> ReadPng(const ToolResult& converted) {
    return converted.exitStatus == 0 ? ParsePpm(converted.output) : std::nullopt;
}

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder, const std::string& extension) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == extension)
                files.push_back(entry.path());
    return files;
}

// F5 saves the machine with the picture, button I changes the picture, F7
// brings the saved one back, and F12's screenshot is the saved picture again.
TEST_F(Desktop, F5SavesF7LoadsAndTheScreenshotShowsTheSavedPicture) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("press_colour").string()}));
    ASSERT_TRUE(WaitUntil(Answer, [&] { return PictureColour(Shot()) == Blue; })) << ToString(PictureColour(Shot()));
    HoldKey("h");
    const std::filesystem::path states = dir_ / "home" / ".local" / "share" / "orbek" / "states";
    Tool({"xdotool", "key", "F5"});
    ASSERT_TRUE(WaitUntil(Answer, [&] { return FilesIn(states, ".state").size() == 1 && FilesIn(states, ".png").size() == 1; }))
        << "no state and thumbnail in " << states;

    HoldKey("Shift_L");
    ASSERT_TRUE(PictureChangesFrom(Blue)) << "button I did not change the picture";
    const Rgb played = PictureColour(Shot());

    Tool({"xdotool", "key", "F7"});
    ASSERT_TRUE(WaitUntil(Answer, [&] { return PictureColour(Shot()) == Blue; }))
        << "after loading: " << ToString(PictureColour(Shot())) << ", played on: " << ToString(played);

    const std::filesystem::path pictures = dir_ / "home" / "Pictures" / "orbek";
    Tool({"xdotool", "key", "F12"});
    ASSERT_TRUE(WaitUntil(Answer, [&] { return FilesIn(pictures, ".png").size() == 1; })) << "no screenshot in " << pictures;
    const std::filesystem::path screenshotFile = FilesIn(pictures, ".png").front();
    EXPECT_EQ(screenshotFile.filename().string().rfind("press_colour-", 0), 0u) << screenshotFile;
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());

    const std::optional<Screenshot> screenshot = ReadPng(Tool({"convert", screenshotFile.string(), "ppm:-"}));
    const std::optional<Screenshot> thumbnail =
        ReadPng(Tool({"convert", FilesIn(states, ".png").front().string(), "ppm:-"}));
    ASSERT_TRUE(screenshot && thumbnail);
    ASSERT_EQ(screenshot->width, PictureWidth);
    ASSERT_EQ(screenshot->height, PictureHeight);
    EXPECT_EQ(DominantColour(*screenshot, screenshot->Whole()), Blue);
    // The picture at its native size, without the on-screen texts: every pixel the saved one's.
    ASSERT_EQ(thumbnail->width, screenshot->width);
    ASSERT_EQ(thumbnail->height, screenshot->height);
    EXPECT_TRUE(SameInside(*screenshot, *thumbnail, screenshot->Whole()));
}

// A whole state file: its trailer is the CRC32 of everything before it.
bool WholeState(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 28)
        return false;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size() - 4)));
    uint32_t stored = 0;
    for (int i = 3; i >= 0; --i)
        stored = stored << 8 | bytes[bytes.size() - 4 + static_cast<size_t>(i)];
    return stored == crc;
}

// A whole PNG file: the signature first, the IEND chunk last.
bool WholePng(const std::vector<uint8_t>& bytes) {
    static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static const uint8_t end[] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    return bytes.size() > 16 && std::equal(std::begin(signature), std::end(signature), bytes.begin()) &&
           std::equal(std::begin(end), std::end(end), bytes.end() - 8);
}

// Two windows started from the menu entry share their folders: both save
// states (F5) and settings (F6 changes the slot) into them at once, one is
// killed at a random moment, the other ends with Escape and saves "bram.bin".
// Every file is whole afterwards, and the window that lived saved everything.
TEST_F(Desktop, TwoWindowsSavingIntoOneFolderLeaveEveryFileWhole) {
    const std::filesystem::path home = dir_ / "home";
    const std::filesystem::path states = home / ".local" / "share" / "orbek" / "states";
    const std::filesystem::path settings = home / ".config" / "orbek" / "orbek.toml";
    std::mt19937 random(26);
    constexpr int Rounds = 20;
    size_t kills = 0;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_NO_FATAL_FAILURE(Start({RomPath("press_colour").string()}));
        ChildProcess other;
        ASSERT_TRUE(other.Start({ORBEK_PROGRAM, RomPath("press_colour").string()}, dir_.path(), environment_,
                                dir_ / "other.txt"));
        std::string otherWindow;
        ASSERT_TRUE(WaitUntil(Answer, [&] {
            for (const std::string& id : FindWindows("^Orbek/Win32$"))
                if (id != window_)
                    otherWindow = id;
            return !otherWindow.empty();
        })) << "no second window";
        const int killAt = static_cast<int>(random() % 12);
        for (int i = 0; i < 12; ++i) {
            if (i == killAt) {
                kill(other.pid(), SIGKILL);
                ++kills;
            }
            const std::string& window = i % 2 == 0 || i > killAt ? window_ : otherWindow;
            Tool({"xdotool", "windowfocus", "--sync", window});
            Tool({"xdotool", "key", "F6", "F5"});
        }
        ASSERT_NO_FATAL_FAILURE(EndWithEscape());
        EXPECT_EQ(Output().find("not saved"), std::string::npos) << Output();

        std::ifstream in(settings, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_NO_THROW(toml::parse(text)) << text;
        EXPECT_NE(text.find("state_slot = "), std::string::npos) << text;
        const std::vector<std::filesystem::path> saved = FilesIn(states, ".state");
        EXPECT_FALSE(saved.empty());
        for (const std::filesystem::path& state : saved)
            EXPECT_TRUE(WholeState(ReadFile(state))) << state;
        for (const std::filesystem::path& picture : FilesIn(states, ".png"))
            EXPECT_TRUE(WholePng(ReadFile(picture))) << picture;
        const std::vector<uint8_t> bram = ReadFile(dir_ / "bram.bin");
        EXPECT_EQ(bram.size(), 8192u);
        EXPECT_EQ(std::string(bram.begin(), bram.begin() + std::min<size_t>(4, bram.size())), "HUBM");
        // Only the killed window may have left a temporary file behind.
        size_t temporaries = FilesIn(states, ".new").size() + FilesIn(settings.parent_path(), ".new").size() +
                             FilesIn(dir_.path(), ".new").size();
        EXPECT_LE(temporaries, kills);
    }
}

// What can sit at the names the program reads at its start (the settings,
// the pad mappings): the window opens all the same, within the usual time,
// and one line names each file refused and why.
TEST_F(Desktop, SettingsAndPadMappingsThatAreNoFilesHoldNothingUp) {
    const std::filesystem::path config = dir_ / "home" / ".config" / "orbek";
    const std::filesystem::path settings = config / "orbek.toml", mappings = config / "gamecontrollerdb.txt";
    struct Case {
        const char* entry;
        const char* settingsReason;
        const char* mappingsReason;
    };
    const Case cases[] = {{"fifo", "not a regular file", "not a regular file"},
                          {"zero", "not a regular file", "not a regular file"},
                          {"huge", "larger than 1 MB", "larger than 1 MB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::filesystem::remove_all(config);
        std::filesystem::create_directories(config);
        for (const std::filesystem::path& name : {settings, mappings}) {
            const std::string entry = c.entry;
            if (entry == "fifo") {
                ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
            } else if (entry == "zero") {
                std::filesystem::create_symlink("/dev/zero", name);
            } else {
                std::ofstream{name};
                std::filesystem::resize_file(name, std::uintmax_t{8} << 30);  // sparse
            }
        }
        ASSERT_NO_FATAL_FAILURE(Start({RomPath("red_screen").string()}));  // throws when no window opens
        const std::string settingsLine = "orbek: " + settings.string() + ": " + c.settingsReason;
        const std::string mappingsLine = "orbek: " + mappings.string() + ": not read: " + c.mappingsReason + "\n";
        EXPECT_TRUE(WaitUntil(Answer, [&] {
            return Output().find(settingsLine) != std::string::npos && Output().find(mappingsLine) != std::string::npos;
        })) << Output();
        ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    }
}

// The settings file names a recent cartridge; chosen in Game > Recent
// Cartridges, it replaces the running one and goes first in the list.
TEST_F(Desktop, ARecentCartridgeChosenInTheGameMenuRunsInPlaceOfTheOther) {
    const std::string red = std::filesystem::absolute(RomPath("red_screen")).lexically_normal().string();
    const std::string blue = std::filesystem::absolute(RomPath("press_colour")).lexically_normal().string();
    const std::filesystem::path config = dir_ / "home" / ".config" / "orbek";
    std::filesystem::create_directories(config);
    std::ofstream(config / "orbek.toml") << "[files]\nrecent_cartridges = [\"" << red << "\"]\n";

    ASSERT_NO_FATAL_FAILURE(Start({blue}));
    ASSERT_TRUE(WaitUntil(Answer, [&] { return PictureColour(Shot()) == Blue; }));
    const Popup game = OpenMenu(GameMenu, GameItems);
    // The pointer over the item opens its sub-menu (a click would close it
    // again). The Game pop-up is at the window's right end and leaves no room
    // beside it: the sub-menu lies above or below the item's row, the entries
    // of the running cartridge and, after it, red_screen's.
    const Span row = game.items[RecentCartridges];
    std::vector<Span> rows;
    Screenshot shot;
    const Box sub = PointToSubMenu(game, RecentCartridges, rows, shot);
    EXPECT_TRUE(sub.bottom <= row.first || sub.top > row.last) << "the sub-menu covers the item's row";
    ASSERT_EQ(rows.size(), 2u);
    Click((sub.left + sub.right) / 2, rows[1].Middle());

    EXPECT_TRUE(WaitUntil(Answer, [&] { return Shot().At(100, bar_ + 120) == Red; })) << "red_screen.pce did not start";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    EXPECT_EQ(ReadFile(dir_ / "ram.bin")[0], 0xA5) << "the dump is not red_screen's RAM";
    std::ifstream settings(config / "orbek.toml");
    const std::string text{std::istreambuf_iterator<char>(settings), std::istreambuf_iterator<char>()};
    const size_t redAt = text.find(red), blueAt = text.find(blue);
    ASSERT_NE(redAt, std::string::npos) << text;
    ASSERT_NE(blueAt, std::string::npos) << text;
    EXPECT_LT(redAt, blueAt) << "the cartridge opened last is not first: " << text;
}

// A settings file that does not parse: one line names it and its line, the
// defaults are used, and the file stays as it is through a run that changes
// no setting (opening a cartridge puts it on the recent list, which does not
// count); the first setting changed writes it anew.
TEST_F(Desktop, ASettingsFileThatDoesNotParseIsKeptUntilASettingChanges) {
    const std::filesystem::path file = dir_ / "home" / ".config" / "orbek" / "orbek.toml";
    std::filesystem::create_directories(file.parent_path());
    const std::string broken = "[window]\nwidth = 500\nheight = 400\n[view\nzoom = 2\n";
    std::ofstream(file) << broken;
    const auto text = [&] {
        std::ifstream in(file);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };

    ASSERT_NO_FATAL_FAILURE(Start({RomPath("colour_cycle").string()}));  // at the default size
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    const std::string said = Output();
    EXPECT_NE(said.find(file.string() + ":4: "), std::string::npos) << said;
    EXPECT_NE(said.find("default settings"), std::string::npos) << said;
    EXPECT_EQ(text(), broken);

    ASSERT_NO_FATAL_FAILURE(Start({RomPath("colour_cycle").string()}));
    Choose(ViewMenu, ViewItems, DoubleSize);
    EXPECT_TRUE(WaitUntil(Answer, [&] { return text().find("zoom = 2") != std::string::npos; })) << text();
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    EXPECT_NE(text().find("width = 640"), std::string::npos) << text();
    // The user's file, kept aside before the first save.
    std::ifstream bad(file.string() + ".bad");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bad), std::istreambuf_iterator<char>()), broken);
    EXPECT_NE(Output().find("kept as " + file.string() + ".bad"), std::string::npos) << Output();
}


// F3 holds the game while the window goes on answering: the picture stays,
// the Game menu opens with Pause checked, F3 again lets the game go on.
TEST_F(Desktop, F3PausesTheGameAndTheWindowStillAnswers) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("colour_cycle").string()}));
    ASSERT_TRUE(PictureChangesFrom(PictureColour(Shot()))) << "the cartridge's picture does not change";
    Tool({"xdotool", "windowfocus", "--sync", window_});
    Tool({"xdotool", "key", "F3"});
    std::this_thread::sleep_for(200ms);  // the pause begins at the next frame
    const Rgb held = PictureColour(Shot());
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(250ms);
        EXPECT_EQ(PictureColour(Shot()), held) << "the picture changed " << (i + 1) * 250 << " ms into the pause";
    }
    // Marked: State Slot's arrow, Pause, Recent Cartridges' arrow.
    const Screenshot paused = Shot();  // with the pause line over the picture
    const Popup game = OpenMenu(GameMenu, GameItems);
    EXPECT_EQ(MarkedItems(game), (std::vector<int>{2, 3, RecentCartridges}));
    Click(20, bar_ + 200);  // left of the pop-up: it closes
    ASSERT_TRUE(WaitUntil(Answer, [&] { return SameInside(paused, Shot(), Picture()); }));
    EXPECT_EQ(PictureColour(Shot()), held);
    Tool({"xdotool", "key", "F3"});
    EXPECT_TRUE(PictureChangesFrom(held)) << "the game did not go on";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
}

// Keys given to the pad inputs in the settings drive the pad in place of the
// console's own: Z is button I, Shift Select, S down; Ctrl (button II by
// default) and the Up arrow (up by default) no longer press anything.
TEST_F(Desktop, RemappedKeysFromTheSettingsDriveThePad) {
    const std::filesystem::path file = dir_ / "home" / ".config" / "orbek" / "orbek.toml";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "[input.i]\nkeys = [\"Z\"]\n[input.ii]\nkeys = [\"X\"]\n"
                           "[input.select]\nkeys = [\"Left Shift\"]\n"
                           "[input.up]\nkeys = [\"W\"]\n[input.down]\nkeys = [\"S\"]\n";
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("pad_reader").string()}));
    HoldKey("h");
    for (const char* key : {"Up", "Control_L", "s", "z", "Shift_L"})
        HoldKey(key);
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    const std::vector<uint8_t> ram = ReadFile(dir_ / "ram.bin");
    ASSERT_EQ(ram.at(4), 0xA5) << "the cartridge did not run";
    EXPECT_EQ(ram.at(2), 0x04) << "directions seen pressed: down only";
    EXPECT_EQ(ram.at(3), 0x05) << "buttons seen pressed: I and Select only";
}

// Game > Keyboard and Pad...: a key button clicked waits for a key, Escape
// cancels that, a key pressed becomes the input's key (and is written to the
// settings at once), and the game, held while the window is open, plays on
// with it once the window is closed.
TEST_F(Desktop, KeyboardAndPadAssignsAPressedKey) {
    constexpr int KeyboardAndPad = 10;
    // The key buttons (the light blue of the buttons in the key column, on
    // the rows' two alternating backgrounds), top down.
    constexpr Rgb KeyButton{170, 204, 244}, KeyButtonOtherRow{160, 194, 234};
    const auto keyButtons = [&](const Screenshot& shot) {
        std::vector<Span> rows;
        for (int y = bar_; y < shot.height; ++y) {
            bool button = false;
            for (int x = 140; x < 170 && !button; ++x)
                button = shot.At(x, y) == KeyButton || shot.At(x, y) == KeyButtonOtherRow;
            if (!button)
                continue;
            if (!rows.empty() && rows.back().last == y - 1)
                rows.back().last = y;
            else
                rows.push_back({y, y});
        }
        std::erase_if(rows, [](const Span& r) { return r.Length() < 10; });
        return rows;
    };
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("pad_reader").string()}));
    ClickItem(OpenMenu(GameMenu, GameItems), KeyboardAndPad);
    std::vector<Span> rows;
    ASSERT_TRUE(WaitUntil(Answer, [&] { return (rows = keyButtons(Shot())).size() >= 3; }))
        << "no Keyboard and Pad window with its key buttons: " << rows.size();
    // Then away from the buttons, which change colour under the pointer.
    Tool({"xdotool", "mousemove", "--sync", "12", std::to_string(bar_ + PictureHeight - 4)});
    std::this_thread::sleep_for(150ms);  // drawn again without the highlight
    rows = keyButtons(Shot());
    ASSERT_GE(rows.size(), 4u);

    const std::filesystem::path file = dir_ / "home" / ".config" / "orbek" / "orbek.toml";
    const auto text = [&] {
        std::ifstream in(file);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    // Clicks a key button and waits until it shows that it waits for a key;
    // the button as it looked before, under the pointer.
    const auto startWaiting = [&](const Span& row, Screenshot& hovered) {
        Tool({"xdotool", "mousemove", "--sync", "155", std::to_string(row.Middle())});
        std::this_thread::sleep_for(150ms);
        hovered = Shot();
        Tool({"xdotool", "click", "1"});
        const Box button{100, row.first, 210, row.last + 1};
        return WaitUntil(Answer, [&] { return !SameInside(hovered, Shot(), button); });
    };
    Screenshot before;
    ASSERT_TRUE(startWaiting(rows[0], before));  // button I: Escape leaves it as it was, and the run goes on
    Tool({"xdotool", "key", "Escape"});
    ASSERT_TRUE(WaitUntil(Answer, [&] { return SameInside(before, Shot(), {100, rows[0].first, 210, rows[0].last + 1}); }))
        << "button I still waits for a key";
    ASSERT_TRUE(startWaiting(rows[1], before));  // button II: Z
    Tool({"xdotool", "key", "z"});
    ASSERT_TRUE(WaitUntil(Answer, [&] { return text().find("keys = [ \"Z\" ]") != std::string::npos; })) << text();
    EXPECT_NE(text().find("keys = [ \"Left Shift\", \"Right Shift\" ]"), std::string::npos) << text();
    EXPECT_TRUE(orbek_.Running());

    // The window's close box sits at the right of its title bar, which spans
    // the client area but for 8 pixels a side.
    Click(PictureWidth - 22, 37);
    ASSERT_TRUE(WaitUntil(Answer, [&] { return keyButtons(Shot()).empty(); })) << "the window stayed open";
    HoldKey("h");
    HoldKey("z");
    HoldKey("Shift_L");
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    const std::vector<uint8_t> ram = ReadFile(dir_ / "ram.bin");
    ASSERT_EQ(ram.at(4), 0xA5) << "the cartridge did not run";
    EXPECT_EQ(ram.at(3), 0x03) << "buttons seen pressed: I (Shift) and II (Z)";
}

// A program that stops on an error under the described rules: a dialog says
// so, and its Hardware Mode button (Return) runs it under the chip's rules,
// where cc65's library shows its text; the cartridge keeps the choice.
TEST_F(Desktop, AStopOnAnErrorAsksAndHardwareModeRunsTheCc65Program) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("console_joystick").string()}));
    std::string dialog;
    ASSERT_TRUE(WaitUntil(Answer, [&] { return !(dialog = ProgramDialog()).empty(); })) << "no dialog: " << Output();
    EXPECT_TRUE(orbek_.Running());
    PressIn(dialog, "Return");
    ASSERT_TRUE(WaitUntil(Answer, [&] { return ProgramDialog().empty(); })) << "the dialog stayed";
    // "HELLO FROM CC65" in white from picture row 16 on, on black.
    const Box text{0, bar_ + 10, 160, bar_ + 60};
    ASSERT_TRUE(WaitUntil(Answer, [&] {
        const Screenshot shot = Shot();
        return DominantColour(shot, text) == Black &&
               !InkSpans(shot, text, Black, Along::Rows, 0).empty();
    })) << "no text of the cc65 program";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    EXPECT_NE(SettingsText().find("hardware_cartridges = [ \""), std::string::npos) << SettingsText();
    EXPECT_NE(Output().find(" at "), std::string::npos);
}

// Whatever keeps a run from going, a dialog tells it, and the program's status
// says what happened once the dialog is closed (Escape).
TEST_F(Desktop, AFailedRunIsToldAndEndsWithItsStatus) {
    struct Case {
        const char* what;
        std::string path;
        int status;
    };
    std::filesystem::create_directory(dir_ / "folder.pce");
    std::ofstream(dir_ / "empty.pce").close();
    std::ofstream(dir_ / "huge.pce").close();
    std::filesystem::resize_file(dir_ / "huge.pce", 300u << 20);  // sparse: no room taken
    const Case cases[] = {
        {"a missing file", (dir_ / "missing.pce").string(), 3},
        {"a directory", (dir_ / "folder.pce").string(), 3},
        {"an empty file", (dir_ / "empty.pce").string(), 3},
        {"a 300 MB file", (dir_ / "huge.pce").string(), 3},
        {"an unanswered I/O write", RomPath("hw_io_mirrors").string(), 5},
        {"an illegal opcode", RomPath("hw_cpu_undefined").string(), 5},
        {"a cc65 program", RomPath("console_joystick").string(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChildProcess orbek;
        ASSERT_TRUE(orbek.Start({ORBEK_PROGRAM, c.path}, dir_.path(), environment_, dir_ / "output.txt"));
        std::string dialog;
        ASSERT_TRUE(WaitUntil(Answer, [&] {
            for (const std::string& id : FindWindows("^Orbek/Win32$")) {
                int width = 0, height = 0;
                Size(id, width, height);
                if (!(width == PictureWidth && height > PictureHeight))
                    dialog = id;
            }
            return !dialog.empty() || !orbek.Running();
        }));
        ASSERT_FALSE(dialog.empty()) << "ended without a dialog: " << Output();
        EXPECT_TRUE(orbek.Running());
        PressIn(dialog, "Escape");
        const std::optional<int> status = orbek.WaitForExit(10s);
        ASSERT_TRUE(status.has_value()) << "still running after the dialog";
        EXPECT_EQ(*status, c.status) << Output();
    }
}

// Game > Reset of a cartridge that stops once reset (it finds its mark in
// RAM): the dialog tells it, and closing it starts the cartridge afresh.
TEST_F(Desktop, AResetThatLeadsToAStopAsksAndTheCartridgeComesBack) {
    constexpr int Reset = 4;
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("stop_after_reset").string()}));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(ProgramDialog().empty()) << "a dialog before the Reset";
    ClickItem(GameMenu, GameItems, Reset);
    std::string dialog;
    ASSERT_TRUE(WaitUntil(Answer, [&] { return !(dialog = ProgramDialog()).empty() || !orbek_.Running(); }));
    ASSERT_FALSE(dialog.empty()) << "the run ended without a dialog: " << Output();
    PressIn(dialog, "Escape");
    ASSERT_TRUE(WaitUntil(Answer, [&] { return ProgramDialog().empty(); })) << "the dialog stayed";
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(orbek_.Running()) << Output();
    EXPECT_TRUE(ProgramDialog().empty()) << "the cartridge came back stopped";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    EXPECT_EQ(ReadFile(dir_ / "ram.bin").at(0), 0x5A) << "the cartridge did not start again";
    EXPECT_NE(Output().find("Illegal opcode at "), std::string::npos) << Output();
}

TEST_F(Desktop, FileOpenAndCtrlOStartTheChosenCartridgeInTheChoosersLastFolder) {
    // The working folder holds a cartridge too: the chooser opens there only
    // until a file elsewhere is chosen.
    std::filesystem::copy_file(RomPath("colour_cycle"), dir_ / "here.pce");
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("colour_cycle").string()}));
    ClickItem(FileMenu, FileItems, 0);
    ASSERT_NO_FATAL_FAILURE(ChooseInChooser(std::filesystem::absolute(RomPath("red_screen")).string()));
    EXPECT_TRUE(WaitUntil(Answer, [&] { return Shot().At(100, bar_ + 120) == Red; })) << "red_screen did not start";

    // A bare name is looked for in the folder the chooser shows.
    Tool({"xdotool", "windowfocus", "--sync", window_});
    Tool({"xdotool", "key", "ctrl+o"});
    ASSERT_NO_FATAL_FAILURE(ChooseInChooser("press_colour.pce"));
    EXPECT_TRUE(WaitUntil(Answer, [&] { return PictureColour(Shot()) == Rgb{0, 0, 255}; }))
        << "press_colour did not start: " << ToString(PictureColour(Shot()));
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    const std::string folder = std::filesystem::absolute(RomPath("red_screen")).parent_path().string();
    EXPECT_NE(SettingsText().find("last_folder = \"" + folder + "\""), std::string::npos) << SettingsText();
    EXPECT_EQ(Output().find("Gtk-"), std::string::npos) << Output();
}

TEST_F(Desktop, APadKeyBeforeHSaysHowToConnectThePad) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("red_screen").string()}));
    const Box picture{40, bar_ + 10, 280, bar_ + PictureHeight};  // the frame-rate text aside
    ASSERT_TRUE(WaitUntil(Answer, [&] { return Shot().At(100, bar_ + 120) == Red; }));
    ASSERT_TRUE(InkSpans(Shot(), picture, Red, Along::Rows, 0).empty()) << "text before any key";
    HoldKey("Left");
    EXPECT_TRUE(WaitUntil(Answer, [&] { return !InkSpans(Shot(), picture, Red, Along::Rows, 0).empty(); }))
        << "no message over the picture";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
}

// Alt+Enter switches the full screen on and off; the pad sees neither key.
TEST_F(Desktop, AltEnterLeavesThePadUntouched) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("pad_reader").string()}));
    HoldKey("h");
    for (int i = 0; i < 2; ++i) {
        Tool({"xdotool", "windowfocus", "--sync", window_});
        Tool({"xdotool", "keydown", "Alt_L"});
        Tool({"xdotool", "keydown", "Return"});
        std::this_thread::sleep_for(350ms);
        Tool({"xdotool", "keyup", "Return"});
        Tool({"xdotool", "keyup", "Alt_L"});
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    const std::vector<uint8_t> ram = ReadFile(dir_ / "ram.bin");
    ASSERT_EQ(ram.at(4), 0xA5) << "the cartridge did not run";
    EXPECT_EQ(ram.at(3), 0x00) << "buttons seen pressed";
}

TEST_F(Desktop, EscapeClosesAnOpenMenuBeforeItEndsTheRun) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("colour_cycle").string()}));
    OpenMenu(FileMenu, FileItems);
    HoldKey("Escape");
    EXPECT_TRUE(WaitUntil(Answer, [&] { return !PopupBox(Shot()); })) << "the menu stayed open";
    EXPECT_TRUE(orbek_.Running()) << "Escape ended the run with the menu open";
    EXPECT_TRUE(PictureChangesFrom(PictureColour(Shot()))) << "the game did not go on";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
}

// The player's words are drawn by the interface layer at the window's scale:
// a line of the pad's hint is at least 13 pixels tall at 1x, and three times
// as tall (give or take a pixel a side) at 3x, where the font is made anew.
TEST_F(Desktop, TheFrontEndsWordsAreReadableAndScaleWithTheWindow) {
    // The rows of the picture's lower half holding light grey to white (the
    // text's edges are smoothed; the picture is red, the box dark grey).
    const auto light = [](Rgb c) { return std::min({c.r, c.g, c.b}) > 100; };
    const auto inkRows = [&](int scale) {
        const Screenshot shot = Shot();
        Span rows{-1, -1};
        for (int y = bar_ + PictureHeight * scale / 2; y < bar_ + PictureHeight * scale; ++y)
            for (int x = 0; x < PictureWidth * scale; ++x)
                if (light(shot.At(x, y))) {
                    rows = {rows.first < 0 ? y : rows.first, y};
                    break;
                }
        return rows;
    };
    int height[2] = {};
    for (const int scale : {1, 3}) {
        SCOPED_TRACE(scale);
        ASSERT_NO_FATAL_FAILURE(Start({RomPath("red_screen").string()}));
        if (scale > 1) {
            Tool({"xdotool", "windowsize", "--sync", window_, std::to_string(PictureWidth * scale),
                  std::to_string(bar_ + PictureHeight * scale)});
            ASSERT_TRUE(WaitUntil(Answer, [&] {
                int w = 0, h = 0;
                Size(w, h);
                return w == PictureWidth * scale && Shot().At(PictureWidth * scale / 2, bar_ + 100) == Red;
            }));
        }
        HoldKey("Left");
        Span rows;
        ASSERT_TRUE(WaitUntil(Answer, [&] { return (rows = inkRows(scale)).first >= 0; })) << "no hint shown";
        height[scale == 1 ? 0 : 1] = rows.Length();
        ASSERT_NO_FATAL_FAILURE(EndWithEscape());
    }
    EXPECT_GE(height[0], 13);
    EXPECT_GE(height[1], 3 * height[0] - 3);
    EXPECT_LE(height[1], 3 * height[0] + 3);
}

// The screen of 1280x1024: View > Display Mode's mode of that size, and
// Alt+Enter, show the picture at the largest whole multiple (4) centred on
// black (the start setting of the scaling); leaving Alt+Enter's full screen
// gives the window its 320x240 client area back, without a window manager too.
TEST_F(Desktop, ADisplayModeShowsThePictureScaledOnBlack) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("press_colour").string()}));  // all blue, for the menu's sake
    ASSERT_TRUE(WaitUntil(Answer, [&] { return PictureColour(Shot()) == Blue; }));

    // The sub-menu's last item is the largest mode, the screen's.
    const Popup view = OpenMenu(ViewMenu, ViewItems);
    std::vector<Span> rows;
    Screenshot modes;
    const Box sub = PointToSubMenu(view, DisplayMode, rows, modes);
    Click((sub.left + sub.right) / 2, rows.back().Middle());
    Screenshot shot;
    EXPECT_TRUE(WaitUntil(Answer, [&] { return ScaledOnBlack(shot = RootShot(), 0, Blue, false); }))
        << "the display mode does not show the scaled picture on black; centre " << ToString(shot.At(640, 512))
        << ", corner " << ToString(shot.At(5, 5));
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
}

TEST_F(Desktop, AltEnterShowsThePictureScaledOnBlackAndTheWindowComesBack) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("red_screen").string()}));
    ASSERT_TRUE(WaitUntil(Answer, [&] { return Shot().At(100, bar_ + 120) == Red; }));
    Screenshot shot;
    Tool({"xdotool", "windowfocus", "--sync", window_});
    Tool({"xdotool", "key", "alt+Return"});
    // The menu bar stays above the desktop-sized window.
    EXPECT_TRUE(WaitUntil(Answer, [&] { return ScaledOnBlack(shot = RootShot(), bar_, Red, true); }))
        << "Alt+Enter does not show the scaled picture on black; centre " << ToString(shot.At(640, 512));
    Tool({"xdotool", "key", "alt+Return"});
    EXPECT_TRUE(WaitUntil(Answer, [&] { return WindowBack(); })) << "the window stayed the screen's size";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
}

// At Double Size's client area the Keyboard and Pad window holds all ten inputs without
// scrolling: ten rows of key buttons, and the window's foot (its Close
// button's row) above the client area's bottom.
TEST_F(Desktop, KeyboardAndPadFitsItsContentAtDoubleSize) {
    constexpr int KeyboardAndPad = 10;
    constexpr Rgb KeyButton{170, 204, 244}, KeyButtonOtherRow{160, 194, 234}, WindowBackground{240, 240, 240};
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("pad_reader").string()}));
    ClickItem(OpenMenu(GameMenu, GameItems), KeyboardAndPad);
    std::this_thread::sleep_for(1s);  // the click taken before the window changes under it
    // Double Size's client area (the menu waits while the window is open).
    Tool({"xdotool", "windowsize", "--sync", window_, std::to_string(2 * PictureWidth),
          std::to_string(bar_ + 2 * PictureHeight)});
    Tool({"xdotool", "mousemove", "--sync", "600", std::to_string(bar_ + 2 * PictureHeight - 4)});
    std::vector<Span> rows;
    int foot = 0;
    ASSERT_TRUE(WaitUntil(Answer, [&] {
        const Screenshot shot = Shot();
        rows.clear();
        foot = 0;
        for (int y = bar_; y < shot.height; ++y) {
            bool button = false;
            for (int x = 140; x < 170 && !button; ++x)
                button = shot.At(x, y) == KeyButton || shot.At(x, y) == KeyButtonOtherRow;
            if (shot.At(12, y) == WindowBackground)
                foot = y;
            if (!button)
                continue;
            if (!rows.empty() && rows.back().last == y - 1)
                rows.back().last = y;
            else
                rows.push_back({y, y});
        }
        std::erase_if(rows, [](const Span& r) { return r.Length() < 10; });
        return rows.size() >= 10;
    })) << "key buttons seen: " << rows.size();
    EXPECT_EQ(rows.size(), 10u);
    EXPECT_LT(foot, bar_ + 2 * PictureHeight - 8) << "the window reaches the bottom: it scrolls";
    EXPECT_GT(foot, rows.back().last) << "no foot below the last row";
    HoldKey("Escape");  // closes the window; the next ends the run
    ASSERT_TRUE(WaitUntil(Answer, [&] { return orbek_.Running() && Shot().At(12, foot) != WindowBackground; }))
        << "Escape did not close the window";
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
}

// The box of what differs between two pictures of the window below the menu
// bar, the frame-rate text's corner aside; empty (zero width) for none.
Box Changed(const Screenshot& before, const Screenshot& after, int bar) {
    Box box{after.width, after.height, 0, 0};
    for (int y = bar; y < std::min(before.height, after.height); ++y)
        for (int x = 0; x < std::min(before.width, after.width); ++x)
            if (!(x < 80 && y < bar + 10) && !(before.At(x, y) == after.At(x, y)))
                box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                       std::max(box.bottom, y + 1)};
    return box.right > box.left ? box : Box{0, 0, 0, 0};
}

// The rows of text in a pop-up (thinner runs: an underlined letter's line).
std::vector<Span> ItemRows(const Screenshot& shot, const Box& box) {
    const Box inside{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
    std::vector<Span> rows;
    for (const Span& r : InkSpans(shot, inside, DominantColour(shot, inside), Along::Rows, 0))
        if (r.Length() >= 4)
            rows.push_back(r);
    return rows;
}

// The pixels inside a pop-up's box, a few in from its edges (what lies beside
// a pop-up clipped by the window's edge aside), that have the red picture's
// hue: the menus are grey, black and blue.
int RedInside(const Screenshot& shot, const Box& box) {
    int count = 0;
    for (int y = box.top + 4; y < box.bottom - 4; ++y)
        for (int x = box.left + 4; x < box.right - 4; ++x) {
            const Rgb c = shot.At(x, y);
            count += c.r > c.g + 60 && c.r > c.b + 60 ? 1 : 0;
        }
    return count;
}

class DesktopMenus : public Desktop {
protected:
    void ResizeTo(int width, int height) {
        Tool({"xdotool", "windowsize", "--sync", window_, std::to_string(width), std::to_string(height)});
        ASSERT_TRUE(WaitUntil(Answer, [&] {
            int w = 0, h = 0;
            Size(w, h);
            const Screenshot shot = Shot();
            return w == width && h == height && shot.width == width && MenuLabels(shot).size() >= 1;
        })) << "the window did not take " << width << "x" << height;
        std::this_thread::sleep_for(300ms);  // a frame drawn at the new size
    }

    // What a step shows over the picture before it: the box of the change,
    // once two pictures a moment apart agree (a pop-up takes a frame to size).
    Box Appeared(const Screenshot& before, Screenshot& after, const char* what) const {
        Box box{};
        const bool seen = WaitUntil(Answer, [&] {
            const Box first = Changed(before, Shot(), bar_);
            if (first.Width() < 20 || first.Height() < 15)
                return false;
            std::this_thread::sleep_for(150ms);
            after = Shot();
            box = Changed(before, after, bar_);
            return box.left == first.left && box.top == first.top && box.right == first.right &&
                   box.bottom == first.bottom;
        });
        if (!seen)
            throw std::runtime_error(std::string("nothing appeared: ") + what);
        return box;
    }

    // Clicks a label of the bar, and the pop-up that opens below it.
    Box OpenLabel(const Screenshot& closed, size_t label, Screenshot& open) const {
        const std::vector<Span> labels = MenuLabels(closed);
        if (labels.size() <= label)
            throw std::runtime_error("the bar shows " + std::to_string(labels.size()) + " labels");
        // Off the label first: a synchronous move to where the pointer is waits in vain.
        Tool({"xdotool", "mousemove", std::to_string(labels[label].Middle() + 2), std::to_string(bar_ / 2 + 1)});
        Click(labels[label].Middle(), bar_ / 2);
        return Appeared(closed, open, "no pop-up below a label");
    }

    void CloseAll() const {
        HoldKey("Escape");
        if (!WaitUntil(Answer, [&] { return Changed(closed_, Shot(), bar_).Width() == 0; }))
            throw std::runtime_error("the menus stayed open");
    }

    Screenshot closed_;  // the window with no menu open
};

// The window can be made no smaller than its menus need: there every label is
// on the bar and each pop-up opens whole, opaque over the picture, and a
// sub-menu's item, reached through the Game menu, does its work.
TEST_F(DesktopMenus, EveryMenuIsWholeAtTheSmallestWindow) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("red_screen").string()}));
    ASSERT_TRUE(WaitUntil(Answer, [&] { return Shot().At(100, bar_ + 120) == Red; }));
    int minWidth = 0, minHeight = 0;
    const ToolResult xprop = Tool({"xprop", "-id", window_, "WM_NORMAL_HINTS"});
    ASSERT_EQ(xprop.exitStatus, 0) << "xprop (x11-utils) could not read the window's size hints";
    std::istringstream hints(xprop.output);
    for (std::string line; std::getline(hints, line);)
        if (const size_t at = line.find("program specified minimum size: "); at != std::string::npos)
            std::sscanf(line.c_str() + at, "program specified minimum size: %d by %d", &minWidth, &minHeight);
    ASSERT_GT(minWidth, 100) << "no minimum size asked for";
    ASSERT_LT(minWidth, PictureWidth) << "the smallest window is not smaller than the usual one";
    ASSERT_LE(minHeight, bar_ + PictureHeight);
    ASSERT_NO_FATAL_FAILURE(ResizeTo(minWidth, minHeight));
    closed_ = Shot();
    ASSERT_EQ(MenuLabels(closed_).size(), 5u) << "File, View, Options, Help and Game on the bar";

    const size_t items[] = {FileItems, ViewItems, OptionsItems, 2, GameItems};
    for (size_t label = 0; label < std::size(items); ++label) {
        SCOPED_TRACE(label);
        Screenshot open;
        const Box popup = OpenLabel(closed_, label, open);
        EXPECT_LE(popup.right, minWidth);
        EXPECT_LT(popup.bottom, minHeight) << "the pop-up's foot is cut off";
        EXPECT_EQ(ItemRows(open, popup).size(), items[label]);
        EXPECT_EQ(RedInside(open, popup), 0) << "the picture shows through";
        CloseAll();
    }

    // Game > State Slot > Slot 3, then Game > Save State: the state goes to slot 3.
    constexpr int SaveState = 0, StateSlot = 2;
    Screenshot game;
    const Box gameBox = OpenLabel(closed_, GameMenu, game);
    const std::vector<Span> rows = ItemRows(game, gameBox);
    ASSERT_EQ(rows.size(), GameItems);
    Tool({"xdotool", "mousemove", "--sync", std::to_string((gameBox.left + gameBox.right) / 2),
          std::to_string(rows[StateSlot].Middle())});
    Screenshot slots;
    const Box slotBox = Appeared(game, slots, "no State Slot sub-menu");
    const std::vector<Span> slotRows = ItemRows(slots, slotBox);
    ASSERT_GE(slotRows.size(), 3u);
    Click((slotBox.left + slotBox.right) / 2, slotRows[2].Middle());
    ASSERT_TRUE(WaitUntil(Answer, [&] { return Changed(closed_, Shot(), bar_).Width() == 0; }))
        << "the menus stayed open after Slot 3";
    Screenshot again;
    const Box gameAgain = OpenLabel(closed_, GameMenu, again);
    Click((gameAgain.left + gameAgain.right) / 2, ItemRows(again, gameAgain).at(SaveState).Middle());
    const std::filesystem::path states = dir_ / "home" / ".local" / "share" / "orbek" / "states";
    EXPECT_TRUE(WaitUntil(Answer, [&] {
        const std::vector<std::filesystem::path> files = FilesIn(states, ".state");
        return files.size() == 1 && files[0].filename().string().ends_with("-3.state");
    })) << "no state in slot 3 in " << states;
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
}

// A window narrower than the program asks for (no window manager holds it to
// its hints): the labels that do not fit are items of a "»" pop-up at the
// bar's end, each opening its menu below its own row, which stays in view.
TEST_F(DesktopMenus, MenusThatDoNotFitTheBarAreReachedThroughItsLastLabel) {
    constexpr int ScreenshotItem = 5;
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("red_screen").string()}));
    ASSERT_TRUE(WaitUntil(Answer, [&] { return Shot().At(100, bar_ + 120) == Red; }));
    ASSERT_NO_FATAL_FAILURE(ResizeTo(180, bar_ + PictureHeight));
    closed_ = Shot();
    ASSERT_EQ(MenuLabels(closed_).size(), 3u) << "File, View and the overflow's label";

    Popup overflow{};
    overflow.box = OpenLabel(closed_, 2, overflow.shot);
    overflow.items = ItemRows(overflow.shot, overflow.box);
    ASSERT_EQ(overflow.items.size(), 3u) << "Options, Help and Game in the overflow pop-up";
    std::vector<Span> rows;
    Screenshot game;
    const Box gameBox = PointToSubMenu(overflow, 2, rows, game);
    const Span row = overflow.items[2];
    EXPECT_GT(gameBox.top, row.last) << "the Game menu covers the row it opened from";
    const Box rowBox{overflow.box.left + 2, row.first, overflow.box.right - 2, row.last + 1};
    EXPECT_FALSE(InkSpans(game, rowBox, DominantColour(game, rowBox), Along::Columns, 0).empty())
        << "the row lost its text";
    EXPECT_EQ(RedInside(game, gameBox), 0) << "the picture shows through";
    ASSERT_GT(rows.size(), static_cast<size_t>(ScreenshotItem));
    Click((gameBox.left + gameBox.right) / 2, rows[ScreenshotItem].Middle());
    const std::filesystem::path pictures = dir_ / "home" / "Pictures" / "orbek";
    EXPECT_TRUE(WaitUntil(Answer, [&] { return FilesIn(pictures, ".png").size() == 1; }))
        << "Game > Screenshot left no picture in " << pictures;
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
}

// Where there is room, a sub-menu lies beside its parent, level with the item
// it opened from, and none of it over the parent.
TEST_F(DesktopMenus, ASubMenuOpensBesideItsParent) {
    ASSERT_NO_FATAL_FAILURE(Start({RomPath("red_screen").string()}));
    ASSERT_TRUE(WaitUntil(Answer, [&] { return Shot().At(100, bar_ + 120) == Red; }));
    ASSERT_NO_FATAL_FAILURE(ResizeTo(2 * PictureWidth, bar_ + 2 * PictureHeight));
    closed_ = Shot();
    const Popup view = OpenMenu(ViewMenu, ViewItems);
    std::vector<Span> rows;
    Screenshot modes;
    const Box sub = PointToSubMenu(view, DisplayMode, rows, modes);
    const Span row = view.items[DisplayMode];
    EXPECT_GE(sub.left, view.box.right) << "the sub-menu lies over its parent";
    EXPECT_LE(sub.top, row.first);
    EXPECT_GT(sub.bottom, row.last);
    EXPECT_EQ(RedInside(modes, sub), 0) << "the picture shows through";
    CloseAll();
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
}

// Under -hw the picture has the width the chips make and is shown at the
// television's 4:3 shape whatever that width: in the 320x240 client area of
// Normal Size, and, resized, at the largest whole multiple of 320x240. The
// widths cartridge alternates green and red tiles across its window, with
// the overscan colour (magenta) on the picture's first ten lines.
struct ShapeCase {
    int width;
    uint8_t dotClock;
    uint16_t hsr, hdr;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.width << " pixels"; }

class DesktopPictureShape : public Desktop, public testing::WithParamInterface<ShapeCase> {};

constexpr Rgb Green{0, 255, 0}, Magenta{255, 0, 255};

// The colour changes along a row from x to x + length: one fewer than the tiles shown.
int ColourChanges(const Screenshot& shot, int x, int y, int length) {
    int changes = 0;
    for (int k = x + 1; k < x + length; ++k)
        changes += shot.At(k, y) == shot.At(k - 1, y) ? 0 : 1;
    return changes;
}

TEST_P(DesktopPictureShape, TheChipsPictureFillsTheFourByThreeShape) {
    const ShapeCase& c = GetParam();
    std::vector<uint8_t> image = ReadFile(RomPath("hw_video_widths"));
    image.at(3) = c.dotClock;
    image.at(4) = static_cast<uint8_t>(c.hsr);
    image.at(5) = static_cast<uint8_t>(c.hsr >> 8);
    image.at(6) = static_cast<uint8_t>(c.hdr);
    image.at(7) = static_cast<uint8_t>(c.hdr >> 8);
    orbek_test::WriteFile(dir_ / "widths.pce", image);
    ASSERT_NO_FATAL_FAILURE(Start({(dir_ / "widths.pce").string(), "-hw"}));
    const int tiles = c.width / 8;
    const int row = bar_ + 120;  // picture line 120, in the window
    Screenshot shot;
    ASSERT_TRUE(WaitUntil(Answer, [&] {
        shot = Shot();
        return shot.At(0, row) == Green && shot.At(PictureWidth - 1, row) == Red;
    })) << "at the row's ends: " << ToString(shot.At(0, row)) << ", " << ToString(shot.At(PictureWidth - 1, row));
    EXPECT_EQ(ColourChanges(shot, 0, row, PictureWidth), tiles - 1);
    EXPECT_EQ(shot.At(PictureWidth / 2, bar_ + 9), Magenta);
    EXPECT_EQ(shot.At(PictureWidth - 1, bar_ + 9), Magenta);

    // 700x600 holds the shape twice (640x480): 30 columns and 60 rows of black around it.
    Tool({"xdotool", "windowsize", "--sync", window_, "700", std::to_string(bar_ + 600)});
    const int left = 30, right = 30 + 2 * PictureWidth, top = bar_ + 60, middle = bar_ + 60 + 2 * 120;
    ASSERT_TRUE(WaitUntil(Answer, [&] {
        shot = Shot();
        return shot.width == 700 && shot.At(left, middle) == Green && shot.At(left - 1, middle) == Black;
    })) << shot.width << "x" << shot.height;
    EXPECT_EQ(shot.At(right - 1, middle), Red);
    EXPECT_EQ(shot.At(right, middle), Black);
    EXPECT_EQ(shot.At(350, top - 1), Black);
    EXPECT_EQ(shot.At(350, top + 18), Magenta);
    EXPECT_EQ(shot.At(350, top + 2 * PictureHeight - 1), Magenta);
    EXPECT_EQ(shot.At(350, top + 2 * PictureHeight), Black);
    EXPECT_EQ(ColourChanges(shot, left, middle, right - left), tiles - 1);
    ASSERT_NO_FATAL_FAILURE(EndWithEscape());
}

INSTANTIATE_TEST_SUITE_P(Widths, DesktopPictureShape,
                         testing::Values(ShapeCase{256, 0, 0x0202, 0x041F}, ShapeCase{336, 1, 0x0402, 0x0429},
                                         ShapeCase{512, 2, 0x0C02, 0x043F}),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                             return std::to_string(info.param.width);
                         });

}  // namespace
}  // namespace desktop_test
