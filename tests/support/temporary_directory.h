#pragma once
// For tests, benchmarks and fuzz targets: a fresh directory under the system's
// temporary directory, removed again with everything in it. A test may have
// taken write bits away inside it; removing the tree gives them back first.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace testing_support {

class TemporaryDirectory {
  public:
    // Named prefix-XXXXXX; throws std::runtime_error when it cannot be made.
    explicit TemporaryDirectory(std::string_view prefix) {
        const std::string pattern =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary directory " + pattern);
        }
        path_ = buffer.data();
    }
    ~TemporaryDirectory() {
        makeWritable(path_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes bytes to a file (relative, "/" separated), creating its directories.
    void write(std::string_view relative, std::string_view bytes) const {
        const std::filesystem::path target = path_ / relative;
        std::filesystem::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + target.string());
    }

    // Removes everything inside, so that no run sees what the one before it left.
    void clear() const {
        makeWritable(path_);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path_, error)) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }

  private:
    static void makeWritable(const std::filesystem::path& root) {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code ignored;
            if (!it->is_symlink(ignored)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
            }
        }
    }

    std::filesystem::path path_;
};

}  // namespace testing_support
