// Save states: a state taken in a run and put back later replays the run
// byte for byte, under both sets of rules; a file that is not such a state
// is refused with its reason and leaves the machine as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/cartridge.h"
#include "core/console.h"
#include "core/machine_state.h"
#include "core/memory_map.h"
#include "core/save_state.h"
#include "frontend/app_entry.h"
#include "frontend/emulator_run.h"
#include "frontend/present.h"
#include "platform/headless/headless.h"
#include "support/program.h"
#include "support/scoped_cwd.h"
#include "support/test_support.h"
#include "video/frame_buffer.h"
#include "sound/chip_psg.h"
#include "sound/psg.h"
#include "video/pattern_cache.h"
#include "video/vce.h"
#include "video/vdc.h"

namespace {

using orbek_test::ScopedCwd;
using orbek_test::TempDir;

// Called at the start of every presented frame with the run's console and
// the frame's number (from 1); the run ends after `frames`.
using FrameBody = std::function<void(Console&, int)>;
FrameBody onFrame;
int frameLimit;
int frameNumber;

void EachFrame() {
    Console& con = *fe().runningConsole;
    ++frameNumber;
    onFrame(con, frameNumber);
    if (frameNumber >= frameLimit)
        con.machine.RunFlags |= RunFlagStop;
}

void RunCartridge(const std::vector<std::string>& words, int frames, FrameBody body) {
    TempDir dir;
    ScopedCwd cwd(dir.path());
    onFrame = std::move(body);
    frameLimit = frames;
    frameNumber = 0;
    fe().framePresenterHook = EachFrame;
    std::vector<std::string> line{"orbek"};
    line.insert(line.end(), words.begin(), words.end());
    platform::headless::SetCommandLine(line);
    WinMain(platform::SW_SHOWDEFAULT);
    fe().framePresenterHook = nullptr;
    EXPECT_EQ(frameNumber, frames) << "the run ended early";
}

// What a player sees and the program keeps, after a frame.
struct Snapshot {
    std::vector<uint8_t> ram, vram, picture, state;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(Console& con) {
    Snapshot s;
    s.ram.assign(con.ramBlock, con.ramBlock + sizeof con.ramBlock);
    const auto* vram = reinterpret_cast<const uint8_t*>(con.vdc.vram);
    s.vram.assign(vram, vram + sizeof con.vdc.vram);
    // The picture as shown, laid out as the rules lay it out.
    const FramePicture frame = LastFrame(con);
    for (int y = 0; y < frame.lines; ++y) {
        const uint8_t* line = frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch;
        s.picture.insert(s.picture.end(), line, line + frame.width);
    }
    SaveMachineState(con, s.state);
    return s;
}

// The path is used both inside RunCartridge's temporary directory and outside it, so it has to
// hold from either.
std::string Demo() { return ORBEK_DEMO_CARTRIDGE; }

class SaveStateRoundTrip : public testing::TestWithParam<bool> {
protected:
    const orbek_test::Program program;
};

// Saved after N frames, M frames recorded, loaded, the same M frames again.
TEST_P(SaveStateRoundTrip, ReplaysTheFramesAfterTheSaveByteForByte) {
    constexpr int N = 90, M = 40;
    std::vector<std::string> words{Demo()};
    if (GetParam())
        words.push_back("-hw");
    std::vector<uint8_t> state;
    std::vector<Snapshot> first, again;
    std::string error = "not loaded";
    RunCartridge(words, N + 2 * M, [&](Console& con, int frame) {
        if (frame == N)
            SaveMachineState(con, state);
        else if (frame > N && frame <= N + M)
            first.push_back(Take(con));
        else if (frame > N + M)
            again.push_back(Take(con));
        if (frame == N + M) {
            EXPECT_TRUE(LoadMachineState(con, state, error));
        }
    });
    EXPECT_EQ(error, "");
    ASSERT_EQ(first.size(), static_cast<size_t>(M));
    ASSERT_EQ(again.size(), static_cast<size_t>(M));
    // The run moves: RAM, VRAM and the picture change between the frames compared.
    EXPECT_NE(first.front().ram, first.back().ram);
    EXPECT_NE(first.front().vram, first.back().vram);
    EXPECT_NE(first.front().picture, first.back().picture);
    for (int k = 0; k < M; ++k) {
        EXPECT_TRUE(first[k].ram == again[k].ram) << "frame " << N + 1 + k;
        EXPECT_TRUE(first[k].vram == again[k].vram) << "frame " << N + 1 + k;
        EXPECT_TRUE(first[k].picture == again[k].picture) << "frame " << N + 1 + k;
        EXPECT_TRUE(first[k].state == again[k].state) << "frame " << N + 1 + k;
    }
}

// The picture comes back at once: a paused game shows the loaded frame.
TEST_P(SaveStateRoundTrip, PutsBackThePictureOfTheSavedFrame) {
    std::vector<std::string> words{Demo()};
    if (GetParam())
        words.push_back("-hw");
    std::vector<uint8_t> state;
    Snapshot saved, loaded;
    std::string error;
    RunCartridge(words, 80, [&](Console& con, int frame) {
        if (frame == 40) {
            saved = Take(con);
            SaveMachineState(con, state);
        } else if (frame == 80) {
            ASSERT_TRUE(LoadMachineState(con, state, error)) << error;
            loaded = Take(con);
        }
    });
    ASSERT_EQ(saved.picture.size(), 320u * 240u);
    EXPECT_TRUE(saved.picture == loaded.picture);
    EXPECT_TRUE(saved.state == loaded.state);
}

// A state carries everything: loaded early in a later run of the cartridge,
// the frames after it are those after the save.
TEST_P(SaveStateRoundTrip, ALaterRunGoesOnFromTheState) {
    constexpr int M = 30;
    std::vector<std::string> words{Demo()};
    if (GetParam())
        words.push_back("-hw");
    std::vector<uint8_t> state;
    std::vector<Snapshot> first, later;
    RunCartridge(words, 60 + M, [&](Console& con, int frame) {
        if (frame == 60)
            SaveMachineState(con, state);
        else if (frame > 60)
            first.push_back(Take(con));
    });
    std::string error;
    RunCartridge(words, 5 + M, [&](Console& con, int frame) {
        if (frame == 5) {
            EXPECT_TRUE(LoadMachineState(con, state, error)) << error;
        } else if (frame > 5) {
            later.push_back(Take(con));
        }
    });
    ASSERT_EQ(first.size(), static_cast<size_t>(M));
    ASSERT_EQ(later.size(), static_cast<size_t>(M));
    for (int k = 0; k < M; ++k)
        EXPECT_TRUE(first[k] == later[k]) << "frame " << k + 1 << " after the state";
}

INSTANTIATE_TEST_SUITE_P(Rules, SaveStateRoundTrip, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Chip" : "Described"; });

// The bytes of a state from offset on, as a little-endian word.
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    // Overwrites four bytes that must already exist; the vector is not grown.
    for (int k = 0; k < 4; ++k)
        bytes[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}

// A change to a state whose checksum is then made right again.
void Resealed(std::vector<uint8_t>& bytes) {
    // The last four bytes hold the CRC of all the bytes before them. Without this step a changed
    // field would be refused for its checksum, and the check of the field itself would go
    // untested.
    Put32(bytes, bytes.size() - 4, Crc32({bytes.data(), bytes.size() - 4}));
}

struct BadCase {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* message;
};

// Offsets in the file of fields that index the machine's tables. The payload
// starts after the 24-byte header: 42 bytes of CPU and timer, RAM, the
// scratch page, VRAM and the VDC's registers, then the VDC's selected
// register; 32 bytes of VDC and chip-frame fields, the VCE, the sprite
// table, then the PSG's selected channel.
constexpr size_t PayloadStart = 24;
// The cycle budget takes the four bytes before it, from payload offset 7, which is where the table
// spoils it.
constexpr size_t RunFlagsAt = PayloadStart + 11;
// The 64 bytes before it are 32 registers of two bytes, so 32 is the first number past their end.
constexpr size_t VdcSelectedAt = PayloadStart + 42 + 32768 + 8192 + 65536 + 64;
constexpr size_t PsgSelectedAt = VdcSelectedAt + 32 + 3 + 1024 + 512;

void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// cartridgeCrc: the CRC32 of the cartridge the states are taken from.
std::vector<BadCase> BadCases(uint32_t cartridgeCrc) {
    const auto truncatedTo = [](size_t n) { return [n](std::vector<uint8_t>& b) { b.resize(n); }; };
    const auto flipped = [](size_t offset) {
        return [offset](std::vector<uint8_t>& b) { b[offset < b.size() ? offset : b.size() - 1] ^= 0x10; };
    };
    return {
        {"another cartridge", [cartridgeCrc](auto& b) { Put32(b, 12, cartridgeCrc ^ 1), Resealed(b); },
         "State is for another cartridge"},
        {"a newer version", [](auto& b) { Put32(b, 8, StateFormatVersion + 1), Resealed(b); },
         "State file is from a newer version of Orbek"},
        {"version 0", [](auto& b) { Put32(b, 8, 0), Resealed(b); }, "State file is from an older version of Orbek"},
        {"the other rules", [](auto& b) { b[16] ^= 1, Resealed(b); },
         "State was saved in Hardware Mode; turn it on to load it"},
        {"empty", truncatedTo(0), "State file is truncated"},
        {"inside the magic", truncatedTo(5), "State file is truncated"},
        {"inside the header", truncatedTo(23), "State file is truncated"},
        {"after the header", truncatedTo(24), "State file is truncated"},
        {"inside the payload", truncatedTo(50000), "State file is truncated"},
        {"without the last byte", [](auto& b) { b.pop_back(); }, "State file is truncated"},
        {"one byte too many", [](auto& b) { b.push_back(0); }, "State file is damaged"},
        {"a flipped magic byte", flipped(2), "Not an Orbek state file"},
        {"a flipped register byte", flipped(PayloadStart), "State file is damaged"},
        {"a flipped RAM byte", flipped(PayloadStart + 100), "State file is damaged"},
        {"a flipped VRAM byte", flipped(PayloadStart + 60000), "State file is damaged"},
        {"a flipped checksum byte", flipped(SIZE_MAX), "State file is damaged"},
        {"a flipped length byte", flipped(21), "State file is damaged"},
        {"a flipped reserved byte", flipped(18), "State file is damaged"},
        {"a cycle budget no line has, resealed", [](auto& b) { Put32(b, PayloadStart + 7, 0x40000000), Resealed(b); },
         "State file is damaged"},
        {"a stop bit, resealed", [](auto& b) { Put16(b, RunFlagsAt, RunFlagStop), Resealed(b); },
         "State file is damaged"},
        {"VDC register 32 selected, resealed", [](auto& b) { Put16(b, VdcSelectedAt, 32), Resealed(b); },
         "State file is damaged"},
        {"PSG channel 8 selected, resealed", [](auto& b) { Put16(b, PsgSelectedAt, 8), Resealed(b); },
         "State file is damaged"},
        {"not a state at all", [](auto& b) { std::memcpy(b.data(), "\x89PNG\r\n\x1a\n", 8); },
         "Not an Orbek state file"},
    };
}

struct Untouched {
    std::vector<uint8_t> state;
    std::vector<uint64_t> patterns;
    std::vector<uint16_t> pairs;
    uint16_t runFlags;
    bool operator==(const Untouched&) const = default;
};

Untouched Observe(Console& con) {
    Untouched u;
    SaveMachineState(con, u.state);
    u.patterns.assign(std::begin(con.patternCache.rows), std::end(con.patternCache.rows));
    u.pairs.assign(&con.vce.palette_pairs[0][0], &con.vce.palette_pairs[0][0] + sizeof con.vce.palette_pairs / 2);
    u.runFlags = con.machine.RunFlags;
    return u;
}

TEST(SaveStateRefused, EachBadFileGivesItsReasonAndChangesNothing) {
    const orbek_test::Program program;
    std::vector<uint8_t> state;
    int checked = 0;
    RunCartridge({Demo()}, 60, [&](Console& con, int frame) {
        if (frame == 20)
            SaveMachineState(con, state);
        if (frame != 60)
            return;
        const Untouched before = Observe(con);
        for (const BadCase& c : BadCases(CartridgeCrc32(con))) {
            std::vector<uint8_t> bytes = state;
            c.spoil(bytes);
            std::string error;
            EXPECT_FALSE(LoadMachineState(con, bytes, error)) << c.what;
            EXPECT_EQ(error, c.message) << c.what;
            EXPECT_TRUE(Observe(con) == before) << c.what;
            ++checked;
        }
        // The untouched state still loads.
        std::string error;
        EXPECT_TRUE(LoadMachineState(con, state, error)) << error;
        EXPECT_FALSE(Observe(con) == before);
    });
    EXPECT_EQ(checked, static_cast<int>(BadCases(0).size()));
}

// Only the chip's rules changed their layout after version 1: a described
// state of version 1 still loads, a chip-rule one is named as older.
TEST(SaveStateVersions, TheFirstVersionLoadsUnderTheDescribedRulesOnly) {
    const orbek_test::Program program;
    for (const bool chip : {false, true}) {
        std::vector<uint8_t> state;
        std::string error;
        bool loaded = false;
        std::vector<std::string> words{Demo()};
        if (chip)
            words.push_back("-hw");
        RunCartridge(words, 40, [&](Console& con, int frame) {
            if (frame == 20) {
                SaveMachineState(con, state);
                Put32(state, 8, 1);
                Resealed(state);
            }
            if (frame == 40)
                loaded = LoadMachineState(con, state, error);
        });
        EXPECT_EQ(loaded, !chip) << error;
        EXPECT_EQ(error, chip ? "State file is from an older version of Orbek" : "") << chip;
    }
}

// The table's offsets hold the fields they name.
TEST(SaveStateLayout, FieldsSitWhereTheRefusedFilesTableSpoilsThem) {
    const orbek_test::Program program;
    std::vector<uint8_t> state;
    RunCartridge({Demo()}, 3, [&](Console& con, int frame) {
        if (frame != 3)
            return;
        con.vdc.selected = 0x1234;
        con.psg.psg_selected = 0x0567;
        SaveMachineState(con, state);
        con.vdc.selected = 0;
        con.psg.psg_selected = 0;
    });
    ASSERT_GT(state.size(), PsgSelectedAt + 1);
    EXPECT_EQ(state[RunFlagsAt], RunFlagLineDone);
    EXPECT_EQ(state[VdcSelectedAt] | state[VdcSelectedAt + 1] << 8, 0x1234);
    EXPECT_EQ(state[PsgSelectedAt] | state[PsgSelectedAt + 1] << 8, 0x0567);
}

TEST(SaveStateRefused, AStateOfTheDescribedRulesUnderTheChipsNamesTheMode) {
    const orbek_test::Program program;
    std::vector<uint8_t> state;
    std::string error;
    bool loaded = true;
    RunCartridge({Demo(), "-hw"}, 10, [&](Console& con, int frame) {
        if (frame == 5) {
            SaveMachineState(con, state);
            state[16] = 0;
            Resealed(state);
            loaded = LoadMachineState(con, state, error);
        }
    });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error, "State was saved without Hardware Mode; turn it off to load it");
}

TEST(SaveState, NamesTheCartridgeByTheCrc32OfItsPages) {
    const orbek_test::Program program;
    struct Case {
        std::string bytes;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crc32({reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()}), c.crc) << c.bytes;

    uint32_t seen = 0;
    RunCartridge({Demo()}, 1, [&](Console& con, int) { seen = CartridgeCrc32(con); });
    const std::vector<uint8_t> image = orbek_test::ReadFile(Demo());
    EXPECT_EQ(seen, Crc32(image));
}

}  // namespace

namespace {

// The frames' sound of the chip's PSG from `from` to `to`, saved at `save`
// and loaded at `load` (0: never), on the pitch cartridge, whose first note
// plays from frame 10 to 38.
struct SoundRun {
    std::vector<int16_t> before, after;  // (save, load], and after the load
    std::string error = "not loaded";
};
SoundRun PlaySavedNote(const std::function<void(std::vector<uint8_t>&)>& change = {}) {
    constexpr int Save = 15, Load = 25;
    const orbek_test::Program program;
    SoundRun run;
    std::vector<uint8_t> state;
    RunCartridge({orbek_test::RomPath("hw_psg_pitch").string(), "-hw"}, Load + 10, [&](Console& con, int frame) {
        const std::span<const int16_t> sound = LastSound(con).samples;
        if (frame > Save && frame <= Load)
            run.before.insert(run.before.end(), sound.begin(), sound.end());
        else if (frame > Load)
            run.after.insert(run.after.end(), sound.begin(), sound.end());
        if (frame == Save) {
            SaveMachineState(con, state);
            if (change)
                change(state);
        }
        if (frame == Load && LoadMachineState(con, state, run.error))
            run.error.clear();
    });
    return run;
}

double Loudness(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t v : samples)
        sum += double(v) * v;
    return samples.empty() ? 0 : std::sqrt(sum / samples.size());
}

}  // namespace

TEST(SaveStateSound, AStateSavedMidNoteResumesTheNote) {
    const SoundRun run = PlaySavedNote();
    EXPECT_EQ(run.error, "");
    ASSERT_GT(Loudness(run.before), 1000) << "the note does not play";
    // Sample for sample as after the save.
    EXPECT_TRUE(run.after == run.before);
}

TEST(SaveStateVersions, AChipStateOfTheSecondVersionLoadsWithThePsgAtPowerOn) {
    const SoundRun run = PlaySavedNote([](std::vector<uint8_t>& state) {
        // The second version's layout: the same without the chip's PSG.
        state.erase(state.end() - 4 - ChipPsgStateBytes, state.end() - 4);
        Put32(state, 8, 2);
        Put32(state, 20, static_cast<uint32_t>(state.size() - 24 - 4));
        Resealed(state);
    });
    EXPECT_EQ(run.error, "");
    EXPECT_GT(Loudness(run.before), 1000);
    EXPECT_LT(Loudness(run.after), 1);
}
