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

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text_list.h"

struct stat;

namespace platform {

class TextReader;
class TextWriter;

class HeldDirectory;

class Files {
  public:
    // Opens the game directory once; every name is then reached through it, so a
    // rename of the directory or of a path above it changes nothing for the
    // running program. Fails with the classic message when it cannot be opened.
    explicit Files(const std::filesystem::path& base);

    // The same directory, with the last part of every name taken exactly as
    // given, never an entry that only matches it ignoring case: for a name taken
    // from a listing, which must not turn into another file when the listed one
    // goes away.
    Files exactly() const;

    // The descriptor of the game directory, for the lock and for commands that
    // start in it.
    int descriptor() const;

    // The host path of a DOS name, resolved part by part as above.
    std::filesystem::path resolve(std::string_view dosName) const;
    // The same, relative to the game directory ("." for the directory itself).
    std::string relative(std::string_view dosName) const;
    // The full path of a DOS name (resolved as above) for the player to read:
    // from where the held directory is now, a rename since the start included;
    // from the path it was opened by, made absolute, when the system cannot tell.
    std::string fullPath(std::string_view dosName) const;

    // A regular file (links followed) whose name does not start with ".".
    bool fileExists(std::string_view dosName) const;
    // As fileExists, for the entry of exactly this name directly in the directory:
    // false for a name that leads elsewhere ("\", "/" or ".." in it) and for one
    // that only matches another entry ignoring case.
    bool fileExistsIn(std::string_view dosDirectory, std::string_view name) const;
    bool directoryExists(std::string_view dosName) const;
    // Anything under the name, a link not followed.
    bool entryExists(std::string_view dosName) const;

    // Fails with "File not found", "Path not found" or "Path/File access error".
    void deleteFile(std::string_view dosName) const;
    // Fails with "Path/File access error" when something is in the way.
    void makeDirectory(std::string_view dosName) const;

    // Only a regular file is read ("Path/File access error" for anything else),
    // and nothing waits: not the opening, not a read.
    TextReader openForReading(std::string_view dosName, std::size_t limit = SIZE_MAX) const;
    // The same for a file that fileExists() would find; nothing when it would
    // not. The name is looked up once, by opening it.
    std::optional<TextReader> openIfFile(std::string_view dosName,
                                         std::size_t limit = SIZE_MAX) const;
    // Creates the file or replaces its content. The content reaches the disk whole
    // when the writer is closed: a failure leaves the old file as it was. A
    // symbolic link under the name is replaced by the file, never written through;
    // a device, FIFO or socket under the name is refused ("Path/File access
    // error"). A replaced file keeps its mode, a new one gets the umask's.
    TextWriter openForWriting(std::string_view dosName) const;

    // The whole content of a file, or a failure.
    std::string readAll(std::string_view dosName) const;
    // The content of a file of at most limit bytes; nothing for a longer one, of
    // which no more than limit + 1 bytes are read.
    std::optional<std::string> readUpTo(std::string_view dosName, std::size_t limit) const;
    // Hands the content of a file to take, one block after the other, for as long
    // as take returns true.
    void readBlocks(std::string_view dosName,
                    const std::function<bool(std::string_view)>& take) const;

    // Copies source over destination atomically: the bytes go to a temporary file
    // beside the destination, which is then renamed (over a link as over a file),
    // one block after the other for as long as goOn returns true. A new
    // destination gets the source's permission bits under the umask (and its
    // owner's write bit); one replaced keeps its own mode, never widened beyond
    // the source's. A failure or a stop throws and leaves the destination as it
    // was.
    // Returns false when goOn stopped it.
    bool copyFile(std::string_view source, std::string_view destination,
                  const std::function<bool()>& goOn = nullptr) const;

    // The regular, not hidden files of a directory whose names match a DOS
    // wildcard pattern such as "*.SAV" (case ignored), sorted by name; a name
    // holding "\", which no DOS path can name, is left out. A missing directory,
    // or a file in its place, gives an empty list. The left-over temporaries
    // found on the way are removed as removeLeftOverTemporaries does.
    std::vector<std::string> listFiles(std::string_view dosDirectory,
                                       std::string_view pattern) const;
    // The same names in one buffer.
    TextList listNames(std::string_view dosDirectory, std::string_view pattern) const;

    // Removes what writes cut short for good (the program killed half-way) left
    // in a directory of the game directory: the temporary files that replacing a
    // file creates beside it. Only regular files with exactly their mark that
    // belong to this user go; links and anything else stay, and so does a file
    // that cannot be removed. A directory reached through a link that leaves the
    // game directory is not looked into.
    void removeLeftOverTemporaries(std::string_view dosDirectory) const;

  private:
    std::filesystem::path base_;
    std::shared_ptr<const HeldDirectory> directory_;
    bool exact_ = false;
    // The path of a name with every part as given: where that is there, it is
    // the entry the name stands for, found with one system call.
    static std::string givenPath(std::string_view dosName);
    std::string relativeAfterMiss(std::string_view dosName) const;
    // A file to read, opened by the name as given first.
    int openToRead(std::string_view dosName, struct stat* seen) const;
};

// True when name matches the DOS wildcard pattern ("*" any run, "?" one
// character), case ignored.
bool matchesPattern(std::string_view name, std::string_view pattern);

// Sequential text input. Lines end at CR LF, LF or CR. Memory follows what is
// read; a reader given a limit sees the end of the file after that many bytes.
class TextReader {
  public:
    TextReader(TextReader&&) noexcept;
    TextReader& operator=(TextReader&&) noexcept;
    ~TextReader();

    bool endOfFile();
    // The next line without its line end; "Input past end of file" at the end.
    std::string readLine();
    // The next item: leading blanks skipped, then either a text between double
    // quotes, which ends at the closing quote or at the line end, or the text up
    // to a comma or the line end less trailing blanks. The comma after an item is
    // consumed. "Input past end of file" at the end.
    std::string readItem();
    // Everything not read yet, up to the limit.
    std::string readRest();
    void close();

  private:
    friend class Files;
    TextReader(int fd, std::size_t limit, off_t sizeSeen);
    bool refill();
    int peek();
    int get();
    int fd_ = -1;
    std::string buffer_;
    std::size_t next_ = 0;  // in buffer_
    std::size_t left_;      // bytes still to be read before the limit
    off_t sizeSeen_;        // the file's size when it was opened
    std::size_t read_ = 0;  // bytes read so far
    bool atEnd_ = false;    // the end has been read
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
    TextWriter(std::shared_ptr<const HeldDirectory> directory, std::string target);
    std::shared_ptr<const HeldDirectory> directory_;
    std::string target_;
    std::string content_;
    bool open_ = false;
};

// Holds a game directory for one process at a time: an advisory lock on a lock
// file of the program's own in it (hidden, mode 0600, never removed), which the
// kernel drops when the process ends, however it ends. Programs the process
// starts do not inherit it. Opening the file needs the directory to be writable,
// not readable, and no other user can open the file to hold it.
//
// Only the player's own regular file, known by no other name, is the lock.
// Anything else in its place (another user's file, a directory, a FIFO, a
// socket, a link of any kind) is replaced by a new lock file where the
// directory allows; where it does not, the directory is refused.
class DirectoryLock {
  public:
    explicit DirectoryLock(const Files& directory);
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;
    ~DirectoryLock();

    // True when another holder has the directory.
    bool heldElsewhere() const { return heldElsewhere_; }
    // Why no game may run in the directory ("" when one may): what stands in
    // the lock file's place is not the game's own and cannot be replaced.
    const std::string& refusal() const { return refusal_; }
    // Why the directory could not be locked at all, such as a file system
    // without locks, "" when it is held; the game may run unlocked.
    const std::string& problem() const { return problem_; }

  private:
    bool lockOnce(int dir, bool inTurn);
    bool replaceInTurn(int dir, const std::string& planted);
    bool holdIfStillNamed(int dir, const struct stat& held);
    bool replaceWithOwn(int dir, const std::string& planted);
    enum class Displaced { Removed, PutBack, Kept };
    Displaced removeDisplaced(int dir, const std::string& spare);
    void dropFile();

    int fd_ = -1;
    bool heldElsewhere_ = false;
    std::string refusal_;
    std::string problem_;
};

// The name of the lock file in a game directory.
inline constexpr const char* LockFileName = ".korvante.lock";

}  // namespace platform
