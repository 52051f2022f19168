#pragma once
// A list of texts in slots of sixteen bytes, one after the other in one buffer:
// a short text (a directory's names, DOS names always) lies in its slot, so a
// long list of them costs their bytes and a few more for each, with no
// allocation of its own, and grows without copying what it holds. A longer
// text lies in a second buffer, its slot holding where.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/flat_buffer.h"

namespace platform {

class TextList {
  public:
    // A text of up to Inline bytes lies in bytes, zeros after it, with its size
    // in the last byte. A longer one has Long there; its first Prefix bytes are
    // in bytes, followed by its place in the buffer of long texts, where its
    // size and then its bytes lie.
    struct Slot {
        static constexpr std::size_t Size = 16;
        static constexpr std::size_t Inline = Size - 1;
        static constexpr std::size_t Prefix = Inline - sizeof(std::uint32_t);
        static constexpr unsigned char Long = Inline + 1;

        char bytes[Size];

        unsigned char tag() const { return static_cast<unsigned char>(bytes[Inline]); }
        std::uint32_t longPlace() const {
            std::uint32_t place = 0;
            std::memcpy(&place, bytes + Prefix, sizeof place);
            return place;
        }
    };
    static_assert(sizeof(Slot) == Slot::Size);

    TextList() = default;
    explicit TextList(const std::vector<std::string>& texts) {
        for (const std::string& text : texts)
            push_back(text);
    }

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    std::string_view operator[](std::size_t index) const { return textOf(slots_[index]); }
    std::string_view textOf(const Slot& slot) const {
        if (slot.tag() <= Slot::Inline) return {slot.bytes, slot.tag()};
        const char* at = longs_.data() + slot.longPlace();
        std::uint32_t size = 0;
        std::memcpy(&size, at, sizeof size);
        return {at + sizeof size, size};
    }

    // Room for this many texts in all, taken now.
    void reserve(std::size_t texts) { slots_.reserve(texts); }
    // Gives back the room that no text takes.
    void shrinkToFit() {
        slots_.shrinkToFit();
        longs_.shrinkToFit();
    }

    void push_back(std::string_view text) { slots_.push_back(slotOf(text)); }
    // A text of up to Slot::Inline bytes, from which Slot::Size bytes may be read
    // (whatever lies after its end): it is taken in one move.
    void pushShort(const char* text, std::size_t size) {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        std::memcpy(&low, text, sizeof low);
        std::memcpy(&high, text + sizeof low, sizeof high);
        low = firstBytes(low, size);
        high = firstBytes(high, size > sizeof low ? size - sizeof low : 0);
        Slot& slot = *slots_.extend(1);
        std::memcpy(slot.bytes, &low, sizeof low);
        std::memcpy(slot.bytes + sizeof low, &high, sizeof high);
        slot.bytes[Slot::Inline] = static_cast<char>(size);
    }
    // The text comes before the one now at index (at the end for size()).
    void insert(std::size_t index, std::string_view text) { slots_.insert(index, slotOf(text)); }

    std::vector<std::string> strings() const {
        std::vector<std::string> texts;
        texts.reserve(size());
        for (const Slot& slot : slots_)
            texts.emplace_back(textOf(slot));
        return texts;
    }

    // The order of the texts, for a sort that moves only their slots.
    FlatBuffer<Slot>& slots() { return slots_; }
    // Lays the long texts out again in the order of the list, which is then the
    // order they are read in.
    void compact() {
        if (longs_.empty()) return;
        FlatBuffer<char> longs;
        for (Slot& slot : slots_) {
            if (slot.tag() <= Slot::Inline) continue;
            slot = longSlot(textOf(slot), longs);
        }
        longs_ = std::move(longs);
    }

  private:
    // The first count bytes of the word as they lie in memory, zeros after them.
    static std::uint64_t firstBytes(std::uint64_t word, std::size_t count) {
        if (count >= sizeof word) return word;
        if (count == 0) return 0;
        if constexpr (std::endian::native == std::endian::little) {
            return word & ((std::uint64_t{1} << (8 * count)) - 1);
        } else {
            return word & ~(~std::uint64_t{0} >> (8 * count));
        }
    }

    Slot slotOf(std::string_view text) {
        if (text.size() <= Slot::Inline) {
            Slot slot{};
            std::memcpy(slot.bytes, text.data(), text.size());
            slot.bytes[Slot::Inline] = static_cast<char>(text.size());
            return slot;
        }
        return longSlot(text, longs_);
    }

    // The text at the end of longs, which may be where the text lies now.
    static Slot longSlot(std::string_view text, FlatBuffer<char>& longs) {
        // The places are numbers of 32 bits: the buffer of long texts stays below 4 GiB.
        if (text.size() > UINT32_MAX - sizeof(std::uint32_t) ||
            longs.size() > UINT32_MAX - sizeof(std::uint32_t) - text.size()) {
            throw std::bad_alloc();
        }
        const auto size = static_cast<std::uint32_t>(text.size());
        const bool own = !std::less<const char*>()(text.data(), longs.data()) &&
                         std::less<const char*>()(text.data(), longs.data() + longs.size());
        const std::size_t offset = own ? static_cast<std::size_t>(text.data() - longs.data()) : 0;
        const auto place = static_cast<std::uint32_t>(longs.size());
        char* at = longs.extend(sizeof size + text.size());
        const char* from = own ? longs.data() + offset : text.data();
        std::memcpy(at, &size, sizeof size);
        std::memcpy(at + sizeof size, from, text.size());
        Slot slot{};
        std::memcpy(slot.bytes, from, Slot::Prefix);
        std::memcpy(slot.bytes + Slot::Prefix, &place, sizeof place);
        slot.bytes[Slot::Inline] = static_cast<char>(Slot::Long);
        return slot;
    }

    FlatBuffer<Slot> slots_;
    FlatBuffer<char> longs_;
};

}  // namespace platform
