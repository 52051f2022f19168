#pragma once
// A failure of a runtime service. It is never caught by the program's handlers:
// the runtime catches it once, restores the terminal and ends the program with
// "<message> in module <MODULE>" and status 255.

#include <stdexcept>
#include <string>

namespace platform {

// The classic runtime messages.
namespace failure {
inline constexpr const char* FileNotFound = "File not found";
inline constexpr const char* PathNotFound = "Path not found";
inline constexpr const char* AccessError = "Path/File access error";
inline constexpr const char* DiskFull = "Disk full";
inline constexpr const char* PastEnd = "Input past end of file";
inline constexpr const char* DeviceError = "Device I/O error";
inline constexpr const char* BadFileName = "Bad file name";
inline constexpr const char* IllegalCall = "Illegal function call";
inline constexpr const char* ControlNotFound = "Control not found";
inline constexpr const char* FormNotFound = "Form not found";
inline constexpr const char* OutOfMemory = "Out of memory";
inline constexpr const char* TooManyFiles = "Too many files";
}  // namespace failure

class RuntimeFailure : public std::runtime_error {
  public:
    explicit RuntimeFailure(const std::string& message) : std::runtime_error(message) {}
};

[[noreturn]] inline void fail(const char* message) {
    throw RuntimeFailure(message);
}

}  // namespace platform
