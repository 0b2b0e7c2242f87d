#include "replay/frame_codec.h"

namespace replay::FrameCodec {

namespace {

/// Float bits to a number in the floats' order: negatives below positives, larger magnitudes
/// further from the middle.
int64_t Ordered(uint32_t bits) {
    return (bits & 0x80000000u) ? static_cast<int64_t>(~bits)
                                : static_cast<int64_t>(bits | 0x80000000u);
}
uint32_t FromOrdered(int64_t o) {
    const auto u = static_cast<uint32_t>(o);
    return (u & 0x80000000u) ? (u & 0x7FFFFFFFu) : ~u;
}

uint64_t ZigZag(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
int64_t UnZigZag(uint64_t v) {
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

size_t VarintBytes(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

/// How a column's values are foreseen: as the one before, on the line through the two before,
/// or (a column that never changes within the block) as the first, with nothing written.
enum { kPrevious = 0, kLine = 1, kStill = 2 };

int Mode(const uint8_t* modes, size_t w) {
    return (modes[w / 4] >> (2 * (w % 4))) & 3;
}

/// The value foreseen for frame `f` of a column whose ordered values are `col(k)`.
template <class Column>
int64_t Foreseen(const Column& col, size_t f, int mode) {
    if (mode == kLine && f >= 2) return 2 * col(f - 1) - col(f - 2);
    return col(f - 1);
}

}  // namespace

void EncodeBlock(const uint32_t* data, size_t frames, size_t words, std::vector<uint8_t>& out) {
    if (frames == 0 || words == 0) return;
    // How each column is foreseen, two bits a column.
    std::vector<uint8_t> modes((words + 3) / 4, 0);
    for (size_t w = 0; w < words; ++w) {
        auto col = [&](size_t f) { return Ordered(data[f * words + w]); };
        size_t cost[2] = {0, 0};
        bool still = true;
        for (size_t f = 1; f < frames; ++f) {
            still = still && col(f) == col(0);
            for (int m : {kPrevious, kLine})
                cost[m] += VarintBytes(ZigZag(col(f) - Foreseen(col, f, m)));
        }
        const int mode = still ? kStill : cost[kLine] < cost[kPrevious] ? kLine : kPrevious;
        modes[w / 4] |= static_cast<uint8_t>(mode << (2 * (w % 4)));
    }
    out.insert(out.end(), modes.begin(), modes.end());
    for (size_t w = 0; w < words; ++w)
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<uint8_t>(data[w] >> (8 * b)));
    for (size_t f = 1; f < frames; ++f)
        for (size_t w = 0; w < words; ++w) {
            const int mode = Mode(modes.data(), w);
            if (mode == kStill) continue;
            auto col = [&](size_t k) { return Ordered(data[k * words + w]); };
            uint64_t v = ZigZag(col(f) - Foreseen(col, f, mode));
            while (v >= 0x80) {
                out.push_back(static_cast<uint8_t>(v | 0x80));
                v >>= 7;
            }
            out.push_back(static_cast<uint8_t>(v));
        }
}

void DecodeBlock(const uint8_t* packed, size_t frames, size_t words, uint32_t* data) {
    if (frames == 0 || words == 0) return;
    const uint8_t* modes = packed;
    const uint8_t* p = packed + (words + 3) / 4;
    for (size_t w = 0; w < words; ++w, p += 4)
        data[w] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    for (size_t f = 1; f < frames; ++f)
        for (size_t w = 0; w < words; ++w) {
            const int mode = Mode(modes, w);
            if (mode == kStill) {
                data[f * words + w] = data[w];
                continue;
            }
            auto col = [&](size_t k) { return Ordered(data[k * words + w]); };
            uint64_t v = 0;
            for (int shift = 0;; shift += 7) {
                const uint8_t byte = *p++;
                v |= static_cast<uint64_t>(byte & 0x7F) << shift;
                if (!(byte & 0x80)) break;
            }
            data[f * words + w] = FromOrdered(Foreseen(col, f, mode) + UnZigZag(v));
        }
}

}  // namespace replay::FrameCodec
