#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/background_queue.h"
#include "replay/frame_codec.h"

namespace replay {

/// An append-only list of small frames kept in blocks of fixed size, so that a long recording
/// grows without ever moving the frames it already holds (no copy of the whole list, no spike)
/// and wastes at most one partly filled block. A new block is left untouched until frames are
/// written into it, so taking one costs an allocation, not a sweep over its memory. Copies are
/// deep.
template <class T>
class BlockFrameList {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    static constexpr size_t kBlockFrames = 1024;

    BlockFrameList() = default;
    BlockFrameList(const BlockFrameList& other) { *this = other; }
    BlockFrameList(BlockFrameList&&) noexcept = default;
    BlockFrameList& operator=(BlockFrameList&&) noexcept = default;
    BlockFrameList& operator=(const BlockFrameList& other) {
        if (this == &other) return *this;
        clear();
        for (size_t i = 0; i < other.size_; ++i)
            push_back(other[i]);
        return *this;
    }

    void push_back(const T& frame) {
        if (size_ == blocks_.size() * kBlockFrames)
            blocks_.push_back(std::make_unique_for_overwrite<Block>());
        new (Slot(size_)) T(frame);
        ++size_;
    }
    const T& operator[](size_t i) const { return *std::launder(Slot(i)); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }
    /// Bytes held by the frames' blocks.
    size_t BytesReserved() const { return blocks_.size() * sizeof(Block); }

  private:
    struct Block {
        alignas(T) std::byte bytes[sizeof(T) * kBlockFrames];
    };
    T* Slot(size_t i) const {
        return reinterpret_cast<T*>(blocks_[i / kBlockFrames]->bytes) + i % kBlockFrames;
    }
    std::vector<std::unique_ptr<Block>> blocks_;
    size_t size_ = 0;
};

/// An append-only list of frames made of 32-bit words, packed without loss (`FrameCodec`) in
/// blocks of `kBlockFrames` as each block fills; the frames of the block being filled are kept
/// as they are. A full block is packed on the background thread (`engine::BackgroundQueue`)
/// while recording goes on, and is taken in by the next call that needs it (the next full block,
/// a read, a copy). Reading gives back exactly the frame written, bit for bit. A read unpacks
/// the frame's whole block and keeps it, so reading frames in order (playback, either way)
/// unpacks each block once. Packed blocks never move, so a long recording grows without a
/// spike. Copies are deep (the packed bytes are copied). Reads change the kept block: one list
/// is not read from two threads at once.
template <class T>
class PackedFrameList {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    static_assert(sizeof(T) % sizeof(uint32_t) == 0);
    static constexpr size_t kWords = sizeof(T) / sizeof(uint32_t);

  public:
    static constexpr size_t kBlockFrames = 64;

    PackedFrameList() = default;
    ~PackedFrameList() { Settle(); }
    PackedFrameList(const PackedFrameList& other) { *this = other; }
    PackedFrameList(PackedFrameList&& other) noexcept { *this = std::move(other); }
    PackedFrameList& operator=(PackedFrameList&& other) noexcept {
        if (this == &other) return *this;
        Settle();
        other.Settle();
        packed_ = std::move(other.packed_);
        open_ = std::move(other.open_);
        size_ = other.size_;
        cache_ = std::move(other.cache_);
        cachedBlock_ = cache_ ? other.cachedBlock_ : kNone;
        other.clear();
        return *this;
    }
    PackedFrameList& operator=(const PackedFrameList& other) {
        if (this == &other) return *this;
        clear();
        other.Settle();
        packed_.reserve(other.packed_.size());
        for (const Packed& p : other.packed_)
            packed_.push_back(Copy(p.data.get(), p.bytes));
        open_ = other.open_;
        size_ = other.size_;
        return *this;
    }

    /// Appends a frame; a block it fills goes to be packed.
    void push_back(const T& frame) {
        if (open_.capacity() < kBlockFrames) open_.reserve(kBlockFrames);
        open_.push_back(frame);
        ++size_;
        if (open_.size() == kBlockFrames) Seal();
    }
    /// The frame as it was written.
    T operator[](size_t i) const {
        Settle();
        const size_t block = i / kBlockFrames;
        if (block == packed_.size()) return open_[i % kBlockFrames];
        if (block != cachedBlock_) {
            if (!cache_) cache_ = std::make_unique_for_overwrite<uint32_t[]>(kBlockFrames * kWords);
            FrameCodec::DecodeBlock(packed_[block].data.get(), kBlockFrames, kWords, cache_.get());
            cachedBlock_ = block;
        }
        T frame;
        std::memcpy(static_cast<void*>(&frame), cache_.get() + (i % kBlockFrames) * kWords,
                    sizeof(T));
        return frame;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        Settle();
        packed_.clear();
        open_.clear();
        size_ = 0;
        cachedBlock_ = kNone;
    }
    /// Bytes held by the packed blocks, the block being filled and the unpacked one kept.
    size_t BytesReserved() const {
        Settle();
        size_t bytes = open_.capacity() * sizeof(T) + (cache_ ? kBlockFrames * sizeof(T) : 0);
        for (const Packed& p : packed_)
            bytes += p.bytes;
        return bytes;
    }

  private:
    static constexpr size_t kNone = SIZE_MAX;
    struct Packed {
        std::unique_ptr<uint8_t[]> data;
        size_t bytes = 0;
    };
    static Packed Copy(const uint8_t* data, size_t bytes) {
        Packed copy{std::make_unique_for_overwrite<uint8_t[]>(bytes), bytes};
        std::memcpy(copy.data.get(), data, bytes);
        return copy;
    }
    /// A full block on its way to being packed: the frames, and what they packed to. Its
    /// buffers are kept from block to block, so the background thread allocates nothing after
    /// the first (what it allocates stays in its own heap); the packed block is copied out by
    /// the list's own thread.
    struct SealJob : engine::BackgroundQueue::Job {
        std::vector<T> frames;
        std::vector<uint32_t> words;
        std::vector<uint8_t> bytes;
        void Run() override {
            words.resize(kBlockFrames * kWords);
            std::memcpy(words.data(), frames.data(), kBlockFrames * sizeof(T));
            bytes.clear();
            bytes.reserve(kBlockFrames * sizeof(T));
            FrameCodec::EncodeBlock(words.data(), kBlockFrames, kWords, bytes);
        }
    };
    /// Hands the full open block over to be packed; the open block starts again empty.
    void Seal() {
        Settle();
        if (!sealing_) sealing_ = std::make_unique<SealJob>();
        sealing_->frames.swap(open_);
        open_.clear();
        engine::BackgroundQueue::Shared().Post(*sealing_);
        sealPending_ = true;
    }
    /// Takes in the block being packed, once it is.
    void Settle() const {
        if (!sealPending_) return;
        sealing_->Wait();
        packed_.push_back(Copy(sealing_->bytes.data(), sealing_->bytes.size()));
        sealPending_ = false;
    }
    // The packed blocks grow when a block being packed is taken in, which a read may do.
    mutable std::vector<Packed> packed_;
    std::vector<T> open_;
    size_t size_ = 0;
    mutable std::unique_ptr<uint32_t[]> cache_;
    mutable size_t cachedBlock_ = kNone;
    std::unique_ptr<SealJob> sealing_;
    mutable bool sealPending_ = false;
};

/// The list a recording keeps its frames in: packed when a frame is made of 32-bit words (the
/// vehicle frames), plain blocks for frames of a few bytes (the chassis lean).
template <class T>
using FrameList = std::conditional_t<sizeof(T) % sizeof(uint32_t) == 0 && sizeof(T) >= 16,
                                     PackedFrameList<T>, BlockFrameList<T>>;

}  // namespace replay
