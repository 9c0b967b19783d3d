// A vector kept in fixed blocks: growing never moves what it holds (no doubling copy, no
// transient peak), and indexing is a shift and a mask.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace tvx {

template <typename T, size_t BlockBits = 12>
class ChunkedVector {
public:
    static constexpr size_t kBlock = size_t(1) << BlockBits;

    ChunkedVector() = default;
    ChunkedVector(ChunkedVector&&) noexcept = default;
    ChunkedVector& operator=(ChunkedVector&&) noexcept = default;
    ChunkedVector(const ChunkedVector& other)
    {
        for (size_t i = 0; i < other.size_; ++i) push_back(other[i]);
    }
    ChunkedVector& operator=(const ChunkedVector& other)
    {
        if (this != &other) *this = ChunkedVector(other);
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return blocks_[i >> BlockBits][i & (kBlock - 1)]; }
    const T& operator[](size_t i) const { return blocks_[i >> BlockBits][i & (kBlock - 1)]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    void push_back(const T& value)
    {
        if ((size_ >> BlockBits) == blocks_.size())
            blocks_.push_back(std::make_unique<T[]>(kBlock));
        (*this)[size_++] = value;
    }

    // Shrinks to n elements (growing is not needed by the users of this class).
    void truncate(size_t n)
    {
        if (n >= size_) return;
        size_ = n;
        blocks_.resize(std::max<size_t>((n + kBlock - 1) >> BlockBits, blocks_.empty() ? 0 : 1));
    }

    // Empties it, keeping the first block for reuse.
    void clear() { truncate(0); }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    size_t size_ = 0;
};

}  // namespace tvx
