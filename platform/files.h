#pragma once
// Files with DOS names on the host file system.
//
// A name such as "KEEP\INITIALS\SOUND.CFG" is relative to the game directory and
// split at "\" and "/"; each part is the entry of exactly that name when it exists,
// else the one that matches it ignoring case, else the name as given. A file
// without the owner's write bit is read-only: it cannot be written, copied over or
// deleted, also for root. Files are read through symbolic links, but a file that
// is written replaces a link standing in its place. Every failure throws
// RuntimeFailure with its classic message.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TextReader;
class TextWriter;

class Files {
  public:
    explicit Files(std::filesystem::path base);

    const std::filesystem::path& base() const { return base_; }

    // The host path of a DOS name, resolved part by part as above.
    std::filesystem::path resolve(std::string_view dosName) const;

    // A regular file (links followed) whose name does not start with ".".
    bool fileExists(std::string_view dosName) const;
    // As fileExists, for the entry of exactly this name directly in the directory:
    // false for a name that leads elsewhere once resolved ("\" or ".." in it) and
    // for one that only matches another entry ignoring case.
    bool fileExistsIn(std::string_view dosDirectory, std::string_view name) const;
    bool directoryExists(std::string_view dosName) const;
    // True for a file without the owner's write bit.
    bool isReadOnly(std::string_view dosName) const;

    // Fails with "File not found", "Path not found" or "Path/File access error".
    void deleteFile(std::string_view dosName) const;
    // Fails with "Path/File access error" when something is in the way.
    void makeDirectory(std::string_view dosName) const;

    TextReader openForReading(std::string_view dosName) const;
    // Creates the file or replaces its content. The content reaches the disk whole
    // when the writer is closed: a failure leaves the old file as it was. A
    // symbolic link under the name is replaced by the file, never written through.
    TextWriter openForWriting(std::string_view dosName) const;

    // The whole content of a file, or a failure.
    std::string readAll(std::string_view dosName) const;

    // Copies source over destination atomically: the bytes go to a temporary file
    // beside the destination, which is then renamed (over a link as over a file).
    // A failure throws and leaves the destination as it was.
    void copyFile(std::string_view source, std::string_view destination) const;

    // The regular, not hidden files of a directory whose names match a DOS
    // wildcard pattern such as "*.SAV" (case ignored), sorted by name; a name
    // holding "\", which no DOS path can name, is left out. A missing directory,
    // or a file in its place, gives an empty list.
    std::vector<std::string> listFiles(std::string_view dosDirectory,
                                       std::string_view pattern) const;

    // Removes what writes cut short for good (the program killed half-way) left
    // in a directory: the hidden temporary files that replacing a file creates
    // beside it, for files whose names match a DOS wildcard pattern. Only
    // regular files named exactly so go; links and anything else stay, and so
    // does a file that cannot be removed.
    void removeLeftOverTemporaries(std::string_view dosDirectory, std::string_view pattern) const;

  private:
    std::filesystem::path base_;
};

// True when name matches the DOS wildcard pattern ("*" any run, "?" one
// character), case ignored.
bool matchesPattern(std::string_view name, std::string_view pattern);

// Sequential text input. Lines end at CR LF, LF or CR.
class TextReader {
  public:
    TextReader(TextReader&&) noexcept;
    TextReader& operator=(TextReader&&) noexcept;
    ~TextReader();

    bool endOfFile();
    // The next line without its line end; "Input past end of file" at the end.
    std::string readLine();
    // The next item: leading blanks skipped, then either a text between double
    // quotes, or the text up to a comma or the line end less trailing blanks. The
    // comma after an item is consumed. "Input past end of file" at the end.
    std::string readItem();
    void close();

  private:
    friend class Files;
    explicit TextReader(std::FILE* file);
    int peek();
    int get();
    void append(std::string& text, int c);
    std::FILE* file_ = nullptr;
    std::size_t size_ = 0;  // of a regular file when opened, else 0
};

// Sequential text output; every line ends with CR LF.
class TextWriter {
  public:
    TextWriter(TextWriter&&) noexcept;
    TextWriter& operator=(TextWriter&&) noexcept;
    ~TextWriter();

    void writeLine(std::string_view text);
    // Writes the content and closes; fails with "Disk full", "Path/File access
    // error" or "Device I/O error".
    void close();

  private:
    friend class Files;
    explicit TextWriter(std::filesystem::path target);
    std::filesystem::path target_;
    std::string content_;
    bool open_ = false;
};

// Holds a directory for one process at a time: an advisory lock on the directory
// itself, which the kernel drops when the process ends, however it ends.
// Programs the process starts do not inherit it.
class DirectoryLock {
  public:
    explicit DirectoryLock(const std::filesystem::path& directory);
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    ~DirectoryLock();

    // True when another holder has the directory. One that cannot be locked at
    // all (not readable, say) is not held elsewhere either.
    bool heldElsewhere() const { return heldElsewhere_; }

  private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
};

}  // namespace platform
