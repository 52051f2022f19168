#pragma once
// A list of texts kept back to back in one buffer, each one reached through its
// place in it: a long list of short texts (a directory's names) costs their
// bytes and eight more for each, with no allocation of its own, and grows
// without copying what it holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/flat_buffer.h"

namespace platform {

class TextList {
  public:
    // Where a text lies in the buffer.
    struct Span {
        std::uint32_t start = 0;
        std::uint32_t size = 0;
    };

    TextList() = default;
    explicit TextList(const std::vector<std::string>& texts) {
        for (const std::string& text : texts)
            push_back(text);
    }

    std::size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::string_view operator[](std::size_t index) const {
        const Span span = spans_[index];
        return {bytes_.data() + span.start, span.size};
    }

    void push_back(std::string_view text) { insert(spans_.size(), text); }
    // The text comes before the one now at index (at the end for size()).
    void insert(std::size_t index, std::string_view text) {
        const Span span{static_cast<std::uint32_t>(bytes_.size()),
                        static_cast<std::uint32_t>(text.size())};
        bytes_.append(text.data(), text.size());
        spans_.insert(index, span);
    }

    std::vector<std::string> strings() const {
        std::vector<std::string> texts;
        texts.reserve(size());
        for (std::size_t i = 0; i < size(); ++i)
            texts.emplace_back((*this)[i]);
        return texts;
    }

    // The order of the texts, for a sort that moves only their places.
    FlatBuffer<Span>& spans() { return spans_; }
    // Lays the bytes out again in the order of the texts, which is then the
    // order they are read in.
    void compact() {
        FlatBuffer<char> bytes;
        bytes.reserve(bytes_.size());
        for (Span& span : spans_) {
            const auto start = static_cast<std::uint32_t>(bytes.size());
            bytes.append(bytes_.data() + span.start, span.size);
            span.start = start;
        }
        bytes_ = std::move(bytes);
    }

  private:
    FlatBuffer<char> bytes_;
    FlatBuffer<Span> spans_;
};

}  // namespace platform
