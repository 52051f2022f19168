#pragma once
// What the fuzz targets share: a check that stops the fuzzer with a message, and
// a scratch directory of the process's own (a temporary directory, removed again
// when the process ends normally; a crash leaves it for a look).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temporary_directory.h"

namespace fuzz {

using ScratchDirectory = testing_support::TemporaryDirectory;

// Unlike assert(), stays on in an optimised build; abort() is what libFuzzer
// reports as a crash, with the input that caused it.
inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// The lines of text, each without its line end (CR LF, LF or CR), as a
// reference independent of the program's reader; a last line without an end
// counts.
inline std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
    }
    return lines;
}

}  // namespace fuzz
