#pragma once
// The command interpreter. A command is an argument list, never a shell string:
// {"COPY", "KORVANTE.TMP", "SAVES\\MYGAME.SAV"}.
//
// Built-ins: COPY (atomic), MKDIR and MD, DEL (and ERASE), and the batch-file
// commands @, ECHO (ON, OFF, text), REM, CLS, PAUSE and TYPE. A command word that
// names a batch file (".BAT") runs it line by line; any other command word is
// looked up on PATH and started with its arguments, no shell in between, or the
// interpreter says "Bad command or file name". Like the real thing, it reports no
// result: only the files it leaves behind tell.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/batch/console.h"
#include "platform/files/files.h"

namespace platform {

// The longest command line, the arguments joined by blanks.
inline constexpr size_t CommandLineLimit = 124;

// The command line that args stand for: the arguments joined by blanks, each in
// double quotes when it holds a blank.
std::string commandLine(const std::vector<std::string>& args);
bool commandLineFits(const std::vector<std::string>& args);

// A batch file named by a command word, open for its lines.
struct BatchFile {
    std::string name;
    TextReader reader;
};

class CommandInterpreter {
  public:
    CommandInterpreter(const Files& files, Console& console);

    // Runs one command and waits for it. A command line over the limit fails with
    // "Illegal function call"; nothing else fails.
    void run(const std::vector<std::string>& args);

  private:
    struct Builtin;
    // The built-in command that a command word names; nullptr for any other word.
    static const Builtin* findBuiltin(std::string_view word);
    void runBatch(BatchFile batch, int depth);
    // True when the command word named a batch file, which has run.
    bool runLine(const std::vector<std::string>& args, int depth);
    void runExternal(const std::vector<std::string>& args);
    void copy(const std::vector<std::string>& args);
    void makeDirectory(const std::vector<std::string>& args);
    void del(const std::vector<std::string>& args);
    void type(const std::vector<std::string>& args);
    // What the built-ins share. A built-in given other than count arguments
    // says so: false then.
    bool takes(const std::vector<std::string>& args, std::size_t count);
    // False, and says so, when the file to read is not there.
    bool sourceExists(const std::string& dosName);
    // Runs a built-in's file operation. Its failure ends the command, not the
    // program: it is said at the prompt, as notFound for a missing file when the
    // command has words of its own for that.
    void atPrompt(const std::function<void()>& operation, std::string_view notFound = {});
    void say(std::string_view line);
    // What the commands show is collected and written in large blocks: a
    // screen of ECHO lines goes out in one write. flush() writes it, where
    // the order matters: before a key is read, before another program or CLS
    // takes the terminal, at the end of each batch file and of the command.
    void show(std::string_view text);
    void flush();
    bool stopping();

    const Files& files_;
    Console& console_;
    bool echo_ = true;
    int batchRuns_ = 0;     // batch files started by the current command
    bool stopped_ = false;  // a limit or the player stopped the current command
    std::string pending_;   // shown, not yet written
};

// Splits a batch-file line into words at blanks and tabs; double quotes group a
// word and are removed.
std::vector<std::string> splitCommandLine(std::string_view line);

}  // namespace platform
