#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace replay {

/// Lossless packing of a block of frames made of 32-bit words (floats, mostly), for recordings
/// kept in memory. Each word is turned into an unsigned number that grows with the float's value
/// (so that a value crossing zero stays near its neighbours), and every column (one word of
/// every frame) is kept as the difference from the value foreseen from the frames before it:
/// the previous value, or the line through the two before, whichever packs the column smaller;
/// a column that keeps one value through the block costs nothing past its first frame.
/// Differences are written in as few bytes as they need (seven bits a byte). The first frame of
/// a block is kept whole, so a block decodes on its own.
namespace FrameCodec {

/// Appends the packed form of `frames` frames of `words` words each to `out`.
void EncodeBlock(const uint32_t* data, size_t frames, size_t words, std::vector<uint8_t>& out);
/// Unpacks a block made by `EncodeBlock` with the same `frames` and `words` into `data`.
void DecodeBlock(const uint8_t* packed, size_t frames, size_t words, uint32_t* data);

}  // namespace FrameCodec

}  // namespace replay
