// Reader for the binary single-step files (v1/<opcode>.json.bin): a count of
// cases, then per case its size, a 50-byte name, the opcode, the initial and
// final states and the bus cycles. All numbers are little-endian.
//
//   SingleStepState, SingleStepCase   one decoded case
//   ReadSingleStepFile                decodes a whole file; false on a malformed one
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace orbek_test {

struct RamPair {
    uint32_t address;  // physical: bank * 0x2000 + offset
    uint8_t value;
};

struct SingleStepState {
    uint8_t a, x, y, s, p;
    uint16_t pc;
    uint8_t mpr[8];
    std::vector<RamPair> ram;
};

struct BusCycle {
    uint32_t address;
    uint8_t data;
    bool read, write, dummy;
};

struct SingleStepCase {
    std::string name;
    uint32_t opcode;
    SingleStepState initial, final;
    uint32_t cycleCount;  // the instruction's whole cost
    std::vector<BusCycle> cycles;
};

// Failure is sticky: once a read or seek would pass the end, ok_ stays false and later reads give
// 0 or an empty string, so a caller can decode a run of fields and test ok() once. The bytes are
// borrowed and must outlive the reader.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    size_t position() const { return position_; }
    void seek(size_t position) {
        if (position > size_)
            ok_ = false;
        else
            position_ = position;
    }
    uint32_t u8() { return take(1); }
    uint32_t u16() { return take(2); }
    uint32_t u32() { return take(4); }
    std::string text(size_t length) {
        if (!check(length))
            return {};
        std::string s(reinterpret_cast<const char*>(data_ + position_), length);
        position_ += length;
        return s;
    }

private:
    bool check(size_t length) {
        // position_ never exceeds size_, so the subtraction cannot wrap, whereas position_ +
        // length could for a huge length.
        if (!ok_ || size_ - position_ < length)
            ok_ = false;
        return ok_;
    }
    uint32_t take(size_t length) {
        if (!check(length))
            return 0;
        uint32_t v = 0;
        // The first byte is the lowest: 34 12 gives 0x34 | 0x12 << 8 = 0x1234.
        for (size_t i = 0; i < length; ++i)
            v |= uint32_t{data_[position_ + i]} << (8 * i);
        position_ += length;
        return v;
    }
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    bool ok_ = true;
};

inline SingleStepState ReadState(ByteReader& in) {
    // The block's size counts from its own first byte, so the start is taken before reading it;
    // the seek below finds the next block from the two.
    const size_t start = in.position();
    const uint32_t size = in.u32();
    SingleStepState st{};
    st.a = static_cast<uint8_t>(in.u8());
    st.x = static_cast<uint8_t>(in.u8());
    st.y = static_cast<uint8_t>(in.u8());
    st.s = static_cast<uint8_t>(in.u8());
    st.p = static_cast<uint8_t>(in.u8());
    st.pc = static_cast<uint16_t>(in.u16());
    for (uint8_t& m : st.mpr)
        m = static_cast<uint8_t>(in.u8());
    const uint32_t pairs = in.u32();
    // Testing ok() stops a wrong count at the end of the data instead of adding up to four billion
    // zero pairs.
    for (uint32_t i = 0; i < pairs && in.ok(); ++i) {
        const uint32_t address = in.u32();
        st.ram.push_back({address, static_cast<uint8_t>(in.u8())});
    }
    in.seek(start + size);
    return st;
}

// Appends to cases without clearing it. After false the last one may be partly decoded. An empty
// file fails at the count.
inline bool ReadSingleStepFile(const std::filesystem::path& file, std::vector<SingleStepCase>& cases) {
    const std::vector<uint8_t> bytes = ReadFile(file);
    ByteReader in(bytes.data(), bytes.size());
    const uint32_t count = in.u32();
    for (uint32_t i = 0; i < count && in.ok(); ++i) {
        const size_t start = in.position();
        const uint32_t size = in.u32();
        SingleStepCase c;
        c.name = in.text(50);
        // The length 2 is passed because the set holds a NUL, which would end a plain C string.
        // For a name of padding alone npos + 1 is 0, so all of it goes.
        c.name.erase(c.name.find_last_not_of(" \0", std::string::npos, 2) + 1);
        c.opcode = in.u32();
        c.initial = ReadState(in);
        c.final = ReadState(in);
        c.cycleCount = in.u32();
        const uint32_t recorded = in.u32();
        for (uint32_t k = 0; k < recorded && in.ok(); ++k) {
            const uint32_t d = in.u32();
            // Bits 0 to 2 are read, write and dummy, bits 3 to 23 the address, the top byte the
            // data: 0x4200000D is a dummy read of address 1 with data 0x42.
            c.cycles.push_back({(d >> 3) & 0x1FFFFF, static_cast<uint8_t>(d >> 24), (d & 1) != 0,
                                (d & 2) != 0, (d & 4) != 0});
        }
        in.seek(start + size);
        cases.push_back(std::move(c));
    }
    return in.ok();
}

}  // namespace orbek_test
