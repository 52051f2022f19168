#pragma once
// A buffer of plain values that grows in place. It grows with realloc, which
// moves no bytes for a large block (the kernel maps its pages anew), so a long
// list read a name at a time (a directory of 100,000 saves) touches each page
// once instead of copying everything read so far at every doubling.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

template <typename T>
class FlatBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "the values are moved as bytes");

  public:
    FlatBuffer() = default;
    FlatBuffer(const FlatBuffer& other) { append(other.data(), other.size()); }
    FlatBuffer(FlatBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    FlatBuffer& operator=(FlatBuffer other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~FlatBuffer() { std::free(data_); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t index) { return data_[index]; }
    const T& operator[](std::size_t index) const { return data_[index]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    // Room for capacity values in all, taken now.
    void reserve(std::size_t capacity) {
        if (capacity > capacity_) reallocate(capacity);
    }

    // Room for count more values at the end, which then belong to the buffer
    // with what they held before; the buffer grows as by push_back.
    T* extend(std::size_t count) {
        if (count > capacity_ - size_) grow(count);
        T* added = data_ + size_;
        size_ += count;
        return added;
    }

    // Gives back the room beyond the size.
    void shrinkToFit() {
        if (size_ == capacity_) return;
        if (size_ == 0) {
            std::free(std::exchange(data_, nullptr));
            capacity_ = 0;
            return;
        }
        reallocate(size_);
    }

    void push_back(const T& value) {
        const T copy = value;  // value may lie in the block that moves
        if (size_ == capacity_) grow(1);
        data_[size_++] = copy;
    }

    void append(const T* values, std::size_t count) {
        if (count == 0) return;
        if (count > capacity_ - size_) {
            // Values of this buffer are found again where the block moved to.
            const bool own = !std::less<const T*>()(values, data_) &&
                             std::less<const T*>()(values, data_ + size_);
            const std::size_t offset = own ? static_cast<std::size_t>(values - data_) : 0;
            grow(count);
            if (own) values = data_ + offset;
        }
        std::memcpy(data_ + size_, values, count * sizeof(T));
        size_ += count;
    }

    // The value comes before the one now at index (at the end for size()).
    void insert(std::size_t index, const T& value) {
        const T copy = value;
        if (size_ == capacity_) grow(1);
        std::memmove(data_ + index + 1, data_ + index, (size_ - index) * sizeof(T));
        data_[index] = copy;
        ++size_;
    }

  private:
    // At least more values beyond the size, and at least twice the capacity.
    void grow(std::size_t more) {
        if (more > MaxSize - size_) throw std::bad_alloc();
        const std::size_t doubled = capacity_ > MaxSize / 2 ? MaxSize : capacity_ * 2;
        reallocate(std::max({size_ + more, doubled, MinCapacity}));
    }
    void reallocate(std::size_t capacity) {
        if (capacity > MaxSize) throw std::bad_alloc();
        void* moved = std::realloc(data_, capacity * sizeof(T));
        if (moved == nullptr) throw std::bad_alloc();
        data_ = static_cast<T*>(moved);
        capacity_ = capacity;
    }

    static constexpr std::size_t MaxSize = static_cast<std::size_t>(-1) / sizeof(T);
    static constexpr std::size_t MinCapacity = 64 / sizeof(T) > 0 ? 64 / sizeof(T) : 1;

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace platform
