#pragma once
// What the fuzz targets share: a check that stops the fuzzer with a message, and
// a scratch directory of the process's own.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzz {

// Unlike assert(), stays on in an optimised build; abort() is what libFuzzer
// reports as a crash, with the input that caused it.
inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// A fresh directory under the system's temporary directory, removed again when
// the process ends normally (a crash leaves it for a look).
class ScratchDirectory {
  public:
    explicit ScratchDirectory(const char* name) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        check(::mkdtemp(buffer.data()) != nullptr, "cannot make a scratch directory");
        path_ = buffer.data();
    }
    ~ScratchDirectory() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Removes everything inside, so that no run sees what the one before it left.
    void clear() const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }

  private:
    std::filesystem::path path_;
};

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
