// The reader of compiled terminfo entries on any bytes: the file of a terminal's
// entry is whatever stands at its name in a directory of the environment's.
//
// Input: the file's bytes.
//
// Checks: reading never fails but by saying the bytes are no entry; every string
// it gives is one of the input's own, ending at a NUL inside it; the capabilities
// past the entry's own are absent.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support.h"
#include "platform/terminal/terminfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::TerminfoEntry entry;
    if (!platform::parseTerminfoEntry(bytes, entry)) return 0;
    for (const auto& value : entry.strings) {
        if (!value) continue;
        fuzz::check(bytes.find(*value + '\0') != std::string_view::npos,
                    "a string is the input's own, ending at a NUL");
    }
    for (const std::string& name : entry.extendedBooleans)
        fuzz::check(bytes.find(name + '\0') != std::string_view::npos,
                    "an extended name is the input's own");
    fuzz::check(entry.string(static_cast<int>(entry.strings.size())).empty(),
                "no string past the entry's");
    fuzz::check(entry.number(static_cast<int>(entry.numbers.size())) == -1,
                "no number past the entry's");
    return 0;
}
