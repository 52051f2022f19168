// Any batch file through the command interpreter, in a game directory of its own.
//
// The input is the batch file. Its commands may copy, make and delete files, so
// they are kept inside the scratch game directory: a name with ".." could reach
// past it, and such inputs are not run. PATH names an empty directory, so no
// program is ever started; each run begins with only the batch file present.
//
// Checks: the interpreter never throws for what a batch file holds, and nothing
// it shows can send a control character to the terminal.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/support.h"
#include "platform/batch/console.h"
#include "platform/batch/interpreter.h"
#include "platform/files/files.h"

namespace {

constexpr std::string_view BatchName = "FUZZ.BAT";

const fuzz::ScratchDirectory& gameDirectory() {
    static const fuzz::ScratchDirectory dir("korvante-batch-fuzz");
    return dir;
}

const fuzz::ScratchDirectory& emptyPath() {
    static const fuzz::ScratchDirectory dir("korvante-batch-fuzz-path");
    return dir;
}

// Tab and the line ends are the only controls a console may be sent; C1
// controls come as two UTF-8 bytes.
void checkPrintable(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool lineControl = b == '\t' || b == '\n' || b == '\r';
        fuzz::check(lineControl || (b >= 0x20 && b != 0x7F), "a C0 control sent to the console");
        const bool c1 = b == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        fuzz::check(!c1, "a C1 control sent to the console");
    }
}

// The console of a batch file that nobody watches: it checks what it is sent
// and has no keys to give.
class SilentConsole final : public platform::Console {
  public:
    void begin() override {}
    void end() override {}
    void write(std::string_view text) override { checkPrintable(text); }
    void clearScreen() override {}
    bool waitKey() override { return false; }
    void beginChild() override {}
    void endChild() override {}
};

void writeBatch(std::string_view bytes) {
    std::ofstream out(gameDirectory().path() / BatchName, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    fuzz::check(static_cast<bool>(out), "cannot write the batch file");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::check(::setenv("PATH", emptyPath().path().c_str(), 1) == 0, "cannot set PATH");
    gameDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.find("..") != std::string_view::npos) return -1;
    gameDirectory().clear();
    writeBatch(bytes);

    const platform::Files files(gameDirectory().path());
    SilentConsole console;
    platform::CommandInterpreter interpreter(files, console);
    interpreter.run({std::string(BatchName)});
    return 0;
}
