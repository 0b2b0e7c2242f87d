#include "replay/frame_codec.h"

#include <algorithm>
#include <bit>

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

/// How a column's values are foreseen: as the one before, on the line through the two before,
/// or (a column that never changes within the block) as the first, with nothing written.
enum { kPrevious = 0, kLine = 1, kStill = 2 };

/// The value foreseen for frame `f` of a column whose ordered values are `col(k)`.
template <class Column>
int64_t Foreseen(const Column& col, size_t f, int mode) {
    if (mode == kLine && f >= 2) return 2 * col(f - 1) - col(f - 2);
    return col(f - 1);
}

/// A difference is written as a Rice code: `q = v >> k` in unary (q ones and a zero), then the
/// low `k` bits. A quotient of `kEscape` or more is written as `kEscape` ones, the value's
/// length in bits (six bits; differences of ordered 32-bit values need at most 34) and the
/// value in that many bits.
constexpr uint64_t kEscape = 4;
constexpr int kLengthBits = 6;
constexpr int kMaxK = 40;

int BitLength(uint64_t v) {
    return static_cast<int>(std::bit_width(v));
}

size_t RiceBits(uint64_t v, int k) {
    const uint64_t q = v >> k;
    if (q >= kEscape) return kEscape + kLengthBits + static_cast<size_t>(BitLength(v));
    return q + 1 + static_cast<size_t>(k);
}

/// Bits appended to a byte vector, lowest first.
class BitWriter {
  public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    ~BitWriter() {
        for (; filled_ > 0; filled_ -= std::min(filled_, 8), acc_ >>= 8)
            out_.push_back(static_cast<uint8_t>(acc_));
    }
    /// The low `count` bits of `bits` (count at most 56).
    void Put(uint64_t bits, int count) {
        if (count == 0) return;
        acc_ |= (bits & ((uint64_t{1} << count) - 1)) << filled_;
        filled_ += count;
        for (; filled_ >= 8; filled_ -= 8, acc_ >>= 8)
            out_.push_back(static_cast<uint8_t>(acc_));
    }
    void Rice(uint64_t v, int k) {
        const uint64_t q = v >> k;
        if (q >= kEscape) {
            Put(~uint64_t{0}, static_cast<int>(kEscape));
            Put(static_cast<uint64_t>(BitLength(v)), kLengthBits);
            Put(v, BitLength(v));
            return;
        }
        Put((uint64_t{1} << q) - 1, static_cast<int>(q) + 1);
        Put(v, k);
    }

  private:
    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    int filled_ = 0;
};

/// Reads what `BitWriter` wrote.
class BitReader {
  public:
    explicit BitReader(const uint8_t* p) : p_(p) {}
    uint64_t Get(int count) {
        while (filled_ < count) {
            acc_ |= static_cast<uint64_t>(*p_++) << filled_;
            filled_ += 8;
        }
        const uint64_t v = count == 64 ? acc_ : acc_ & ((uint64_t{1} << count) - 1);
        acc_ = count == 64 ? 0 : acc_ >> count;
        filled_ -= count;
        return v;
    }
    uint64_t Rice(int k) {
        uint64_t q = 0;
        while (q < kEscape && Get(1))
            ++q;
        if (q >= kEscape) return Get(static_cast<int>(Get(kLengthBits)));
        return (q << k) | Get(k);
    }

  private:
    const uint8_t* p_;
    uint64_t acc_ = 0;
    int filled_ = 0;
};

}  // namespace

void EncodeBlock(const uint32_t* data, size_t frames, size_t words, std::vector<uint8_t>& out) {
    if (frames == 0 || words == 0) return;
    for (size_t w = 0; w < words; ++w)
        for (int b = 0; b < 4; ++b)
            out.push_back(static_cast<uint8_t>(data[w] >> (8 * b)));
    // Per column a byte: how it is foreseen (two bits) and the Rice parameter (six bits), both
    // chosen to pack that column of this block smallest.
    std::vector<uint64_t> v(frames), sorted;
    std::vector<std::pair<int, int>> choice(words);
    for (size_t w = 0; w < words; ++w) {
        auto col = [&](size_t f) { return Ordered(data[f * words + w]); };
        bool still = true;
        for (size_t f = 1; f < frames; ++f)
            still = still && col(f) == col(0);
        if (still) {
            choice[w] = {kStill, 0};
            continue;
        }
        size_t best = SIZE_MAX;
        for (int mode : {kPrevious, kLine}) {
            for (size_t f = 1; f < frames; ++f)
                v[f] = ZigZag(col(f) - Foreseen(col, f, mode));
            // The best parameter lies near the length of the middle difference.
            sorted.assign(v.begin() + 1, v.end());
            std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
            const int guess = BitLength(sorted[sorted.size() / 2]);
            for (int k = std::max(0, guess - 3); k <= std::min(kMaxK, guess + 1); ++k) {
                size_t bits = 0;
                for (size_t f = 1; f < frames; ++f)
                    bits += RiceBits(v[f], k);
                if (bits < best) {
                    best = bits;
                    choice[w] = {mode, k};
                }
            }
        }
    }
    for (const auto& [mode, k] : choice)
        out.push_back(static_cast<uint8_t>(mode | k << 2));
    BitWriter bits(out);
    for (size_t w = 0; w < words; ++w) {
        const auto [mode, k] = choice[w];
        if (mode == kStill) continue;
        auto col = [&](size_t f) { return Ordered(data[f * words + w]); };
        for (size_t f = 1; f < frames; ++f)
            bits.Rice(ZigZag(col(f) - Foreseen(col, f, mode)), k);
    }
}

void DecodeBlock(const uint8_t* packed, size_t frames, size_t words, uint32_t* data) {
    if (frames == 0 || words == 0) return;
    const uint8_t* p = packed;
    for (size_t w = 0; w < words; ++w, p += 4)
        data[w] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    const uint8_t* choices = p;
    BitReader bits(p + words);
    for (size_t w = 0; w < words; ++w) {
        const int mode = choices[w] & 3, k = choices[w] >> 2;
        auto col = [&](size_t f) { return Ordered(data[f * words + w]); };
        for (size_t f = 1; f < frames; ++f)
            data[f * words + w] =
                mode == kStill ? data[w]
                               : FromOrdered(Foreseen(col, f, mode) + UnZigZag(bits.Rice(k)));
    }
}

}  // namespace replay::FrameCodec
