#pragma once
// Tables of the Unicode Character Database that the screen and upper case need,
// generated into unicode_tables.cpp by scripts/gen-width-table.py. Each table is
// sorted by code point and its entries do not overlap.

#include <cstdint>
#include <span>

namespace platform::unicode {

struct CodePointRange {
    char32_t first;
    char32_t last;  // inclusive
};

// Code points first, first + stride, ... up to last have their upper case at
// code point + delta.
struct CaseRun {
    char32_t first;
    char32_t last;
    std::int32_t delta;
    std::int32_t stride;  // 1 or 2
};

// Combining marks and other characters that take no cell of their own.
extern const std::span<const CodePointRange> zeroWidth;
// East Asian wide and fullwidth characters: two cells.
extern const std::span<const CodePointRange> wide;
// Unicode's simple upper-case mapping.
extern const std::span<const CaseRun> upperCase;

}  // namespace platform::unicode
