// Text kept in blocks that never move, so growing never copies what is already there (a
// doubling buffer would briefly need three times its size). Each record (a row, a fragment)
// stays contiguous inside one block.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tvx {

class ChunkedArena {
public:
    struct Ref {
        uint32_t chunk = 0;
        uint32_t offset = 0;
    };

    static constexpr size_t kChunkSize = size_t(1) << 20;

    ChunkedArena() = default;
    ChunkedArena(ChunkedArena&&) noexcept = default;
    ChunkedArena& operator=(ChunkedArena&&) noexcept = default;
    ChunkedArena(const ChunkedArena& other) : capacities_(other.capacities_), used_(other.used_)
    {
        for (size_t i = 0; i < other.chunks_.size(); ++i) {
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(capacities_[i]));
            std::memcpy(chunks_.back().get(), other.chunks_[i].get(), capacities_[i]);
        }
    }
    ChunkedArena& operator=(const ChunkedArena& other)
    {
        if (this != &other) *this = ChunkedArena(other);
        return *this;
    }

    // Where the next record begins.
    Ref position() const
    {
        return chunks_.empty() ? Ref{} : Ref{static_cast<uint32_t>(chunks_.size() - 1), static_cast<uint32_t>(used_)};
    }

    // Appends to the record that begins at `start` (updated when the record has to move to a
    // new block to stay contiguous). `recordLength` is what the record holds so far.
    void append(Ref& start, size_t recordLength, std::string_view data)
    {
        if (!data.empty())
            std::memcpy(grow(start, recordLength, data.size()), data.data(), data.size());
    }

    // Room for `size` more bytes of the record that begins at `start`, for the caller to fill
    // before anything else is appended; `start` and `recordLength` as for append.
    char* grow(Ref& start, size_t recordLength, size_t size)
    {
        if (chunks_.empty() || used_ + size > capacities_.back()) {
            size_t need = recordLength + size;
            if (need > UINT32_MAX)
                throw std::length_error("record too large");
            const char* old = recordLength ? block(start) : nullptr;
            newChunk(std::max(need, kChunkSize));
            if (old)
                std::memcpy(chunks_.back().get(), old, recordLength);
            start = Ref{static_cast<uint32_t>(chunks_.size() - 1), 0};
            used_ = recordLength;
        }
        char* room = chunks_.back().get() + used_;
        used_ += size;
        return room;
    }

    std::string_view view(Ref start, size_t length) const
    {
        return length == 0 ? std::string_view() : std::string_view(block(start), length);
    }

    // Forgets everything from `start` on.
    void truncate(Ref start)
    {
        if (chunks_.empty())
            return;
        chunks_.resize(start.chunk + 1);
        capacities_.resize(start.chunk + 1);
        used_ = start.offset;
    }

    // Forgets everything, keeping the first block for reuse.
    void clear()
    {
        if (!chunks_.empty())
            truncate(Ref{});
    }

    size_t bytesReserved() const
    {
        size_t n = 0;
        for (size_t c : capacities_) n += c;
        return n;
    }

private:
    const char* block(Ref r) const { return chunks_[r.chunk].get() + r.offset; }
    void newChunk(size_t size)
    {
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        capacities_.push_back(size);
        used_ = 0;
    }

    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<size_t> capacities_;
    size_t used_ = 0;
};

}  // namespace tvx
