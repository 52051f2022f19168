#include "platform/batch/interpreter.h"

#include <new>
#include <optional>

#include "platform/batch/process.h"
#include "platform/files/failure.h"
#include "platform/text/text.h"

namespace platform {

namespace {

// A batch file that starts itself, directly or through CALL, stops the command at
// this depth instead of recursing until the stack runs out.
constexpr int MaxBatchDepth = 16;
// Nor may one command start batch files without end: a batch file that calls
// itself several times would otherwise run a number of batches that grows with
// the power of the depth, and the program would seem to hang.
constexpr int MaxBatchRuns = 256;

// What the commands show is collected and goes to the console in writes of
// about this much, or sooner where the order with the keyboard or another
// program matters (see flush()).
constexpr std::size_t OutputBlock = 64 * 1024;

constexpr std::string_view SyntaxError = "The syntax of the command is incorrect.";
constexpr std::string_view BadCommand = "Bad command or file name";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view stripLeadingBlanks(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    return text.substr(start);
}

std::string_view stripBlanks(std::string_view text) {
    text = stripLeadingBlanks(text);
    size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    return text.substr(0, end);
}

bool isWord(std::string_view word, std::string_view name) {
    return word.size() == name.size() && equalsIgnoringCase(word, name);
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && isWord(text.substr(text.size() - end.size()), end);
}

// The words joined by blanks; quoted, each word that holds a blank stands in
// double quotes, so that the line splits into the same words again.
std::string joinedWords(const std::vector<std::string>& words, bool quoted) {
    std::string line;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) line += ' ';
        const bool quote = quoted && words[i].find(' ') != std::string::npos;
        line += quote ? '"' + words[i] + '"' : words[i];
    }
    return line;
}

// Lines end at CR LF, LF or CR.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// The text after the word ECHO when the line is an ECHO command ("ECHO", "ECHO text",
// "ECHO."), the blank or dot after the word included.
std::optional<std::string_view> afterEchoWord(std::string_view line) {
    constexpr std::string_view word = "ECHO";
    if (line.size() < word.size() || !isWord(line.substr(0, word.size()), word)) {
        return std::nullopt;
    }
    std::string_view rest = line.substr(word.size());
    if (!rest.empty() && !isBlank(rest[0]) && rest[0] != '.') return std::nullopt;
    return rest;
}

// What ECHO does with the text after its word: it switches echo on or off, or it
// gives the line to print.
std::optional<std::string> echoCommand(std::string_view rest, bool& echo) {
    if (!rest.empty() && rest[0] == '.') return std::string(rest.substr(1));
    std::string_view argument = stripBlanks(rest);
    if (argument.empty()) return echo ? "ECHO is on." : "ECHO is off.";
    if (isWord(argument, "ON") || isWord(argument, "OFF")) {
        echo = isWord(argument, "ON");
        return std::nullopt;
    }
    return std::string(rest.substr(1));
}

bool hasExtension(std::string_view dosName) {
    size_t nameStart = dosName.find_last_of("\\/");
    std::string_view name =
        nameStart == std::string_view::npos ? dosName : dosName.substr(nameStart + 1);
    return name.find('.') != std::string_view::npos;
}

// The batch file that a command word names, opened: "STORY.BAT", or "STORY"
// when "STORY.BAT" exists. What runs is what was opened here.
std::optional<BatchFile> batchFileOf(const Files& files, const std::string& word) {
    std::string name;
    if (endsWithIgnoringCase(word, ".BAT")) {
        name = word;
    } else if (!word.empty() && !hasExtension(word)) {
        name = word + ".BAT";
    } else {
        return std::nullopt;
    }
    std::optional<TextReader> reader = files.openIfFile(name);
    if (!reader) return std::nullopt;
    return BatchFile{std::move(name), std::move(*reader)};
}

// The words the command prompt uses for a failure of the file services.
std::string promptMessage(const RuntimeFailure& failure) {
    std::string_view message = failure.what();
    if (message == failure::AccessError) return "Access denied";
    if (message == failure::PathNotFound) return "The system cannot find the path specified.";
    if (message == failure::FileNotFound) return "The system cannot find the file specified.";
    if (message == failure::DiskFull) return "There is not enough space on the disk.";
    if (message == failure::TooManyFiles) return "Too many open files";
    return std::string(message);
}

// A directory name without the separators it may end in, ready to take one more part.
std::string_view withoutTrailingSeparators(std::string_view dosName) {
    while (!dosName.empty() && (dosName.back() == '\\' || dosName.back() == '/')) {
        dosName.remove_suffix(1);
    }
    return dosName;
}

// The bytes of text up to its last whole UTF-8 character: a character cut by
// the end of a block waits for the rest of it.
std::size_t wholeCharacters(std::string_view text) {
    // A character takes at most four bytes: a cut one starts among the last three.
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const std::size_t start = text.size() - back;
        if (utf8Step(text.substr(start)).kind == Utf8Step::Kind::Cut) return start;
    }
    return text.size();
}

// A NUL cannot reach a child's arguments: it would cut a name short and start a
// different program than the one named.
bool holdsNul(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg.find('\0') != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::string commandLine(const std::vector<std::string>& args) {
    return joinedWords(args, true);
}

bool commandLineFits(const std::vector<std::string>& args) {
    size_t length = args.empty() ? 0 : args.size() - 1;
    for (const std::string& arg : args)
        length += decodeUtf8(arg).size();  // characters, not bytes
    return length <= CommandLineLimit;
}

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;  // also true for "" standing for an empty word
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (isBlank(c) && !quoted) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

CommandInterpreter::CommandInterpreter(const Files& files, Console& console)
    : files_(files), console_(console) {}

void CommandInterpreter::run(const std::vector<std::string>& args) {
    if (!commandLineFits(args)) fail(failure::IllegalCall);
    echo_ = true;
    batchRuns_ = 0;
    stopped_ = false;
    try {
        runLine(args, 0);
    } catch (const std::bad_alloc&) {
        pending_.clear();  // the memory may have run out collecting it
        pending_.shrink_to_fit();
        say(failure::OutOfMemory);
    } catch (const std::exception& e) {
        // The interpreter reports nothing to the program; what went wrong is
        // for the player to read.
        say(e.what());
    }
    flush();
}

// The built-in commands: the one list that both tells them from other command
// words and runs them.
struct CommandInterpreter::Builtin {
    std::string_view name;
    void (*run)(CommandInterpreter& ci, const std::vector<std::string>& args, int depth);
};

const CommandInterpreter::Builtin* CommandInterpreter::findBuiltin(std::string_view word) {
    using Args = const std::vector<std::string>&;
    static constexpr Builtin Builtins[] = {
        {"COPY", [](CommandInterpreter& ci, Args args, int) { ci.copy(args); }},
        {"MKDIR", [](CommandInterpreter& ci, Args args, int) { ci.makeDirectory(args); }},
        {"MD", [](CommandInterpreter& ci, Args args, int) { ci.makeDirectory(args); }},
        {"DEL", [](CommandInterpreter& ci, Args args, int) { ci.del(args); }},
        {"ERASE", [](CommandInterpreter& ci, Args args, int) { ci.del(args); }},
        {"TYPE", [](CommandInterpreter& ci, Args args, int) { ci.type(args); }},
        {"CLS",
         [](CommandInterpreter& ci, Args, int) {
             ci.flush();
             ci.console_.clearScreen();
         }},
        {"PAUSE",
         [](CommandInterpreter& ci, Args, int) {
             ci.show("Press any key to continue . . .");
             ci.flush();
             ci.console_.waitKey();  // at the end of input the batch goes on
             ci.show("\n");
         }},
        {"REM", [](CommandInterpreter&, Args, int) {}},  // a remark
        {"CALL",
         [](CommandInterpreter& ci, Args args, int depth) {
             std::vector<std::string> called(args.begin() + 1, args.end());
             if (called.empty()) return;
             if (auto batch = batchFileOf(ci.files_, called[0])) {
                 ci.runBatch(std::move(*batch), depth + 1);
             } else {
                 ci.runLine(called, depth);
             }
         }},
        // ECHO also runs into its text: "ECHO.", "ECHO.text".
        {"ECHO",
         [](CommandInterpreter& ci, Args args, int) {
             if (auto text = echoCommand(*afterEchoWord(joinedWords(args, false)), ci.echo_))
                 ci.say(*text);
         }},
    };
    for (const Builtin& builtin : Builtins) {
        const bool named =
            builtin.name == "ECHO" ? afterEchoWord(word).has_value() : isWord(word, builtin.name);
        if (named) return &builtin;
    }
    return nullptr;
}

bool CommandInterpreter::runLine(const std::vector<std::string>& args, int depth) {
    if (args.empty()) return false;
    const std::string& word = args[0];
    if (const Builtin* builtin = findBuiltin(word)) {
        builtin->run(*this, args, depth);
    } else if (auto batch = batchFileOf(files_, word)) {
        runBatch(std::move(*batch), depth + 1);
        return true;
    } else {
        runExternal(args);
    }
    return false;
}

// Ctrl+C stops the whole command, as it stops a batch job, at the next line.
bool CommandInterpreter::stopping() {
    if (console_.stopRequested()) stopped_ = true;
    return stopped_;
}

void CommandInterpreter::runBatch(BatchFile batch, int depth) {
    const std::string& dosName = batch.name;
    if (stopping()) return;
    if (depth > MaxBatchDepth || ++batchRuns_ > MaxBatchRuns) {
        // The whole command stops here, with one message.
        say((depth > MaxBatchDepth ? "Batch files nested too deeply - "
                                   : "Too many batch files started - ") +
            files_.resolve(dosName).filename().string());
        stopped_ = true;
        return;
    }
    std::string content = batch.reader.readRest();
    batch.reader.close();
    for (std::string_view rawLine : splitLines(content)) {
        if (stopping()) return;
        std::string_view line = stripLeadingBlanks(rawLine);
        if (line.empty() || line[0] == ':') continue;
        bool quiet = line[0] == '@';
        if (quiet) line = stripLeadingBlanks(line.substr(1));
        if (line.empty()) continue;
        if (echo_ && !quiet) say(std::string(">").append(line));
        try {
            // ECHO prints the rest of its line as typed: blanks and quotes stay.
            if (auto rest = afterEchoWord(line)) {
                if (auto text = echoCommand(*rest, echo_)) say(*text);
                continue;
            }
            // A batch file started without CALL takes the place of this one.
            if (runLine(splitCommandLine(line), depth)) return;
        } catch (const RuntimeFailure& e) {
            say(e.what());
        }
    }
    flush();
}

void CommandInterpreter::runExternal(const std::vector<std::string>& args) {
    const std::string& word = args[0];
    bool named = word.find_first_of("\\/") != std::string::npos;
    std::string program = word;
    if (word.empty() || holdsNul(args)) {
        say(BadCommand);
        return;
    }
    if (named) {
        // The child starts in the game directory, so the path is taken from there.
        const std::string path = files_.relative(word);
        if (!isExecutableFile(files_.descriptor(), path)) {
            say(BadCommand);
            return;
        }
        program = "./" + path;
    }
    flush();  // before what the program shows
    console_.beginChild();
    bool started = spawnAndWait(program, !named, args, files_.descriptor());
    console_.endChild();
    if (!started) say(BadCommand);
}

bool CommandInterpreter::takes(const std::vector<std::string>& args, std::size_t count) {
    if (args.size() == count + 1) return true;
    say(SyntaxError);
    return false;
}

bool CommandInterpreter::sourceExists(const std::string& dosName) {
    if (files_.fileExists(dosName)) return true;
    say("File not found - " + dosName);
    return false;
}

void CommandInterpreter::atPrompt(const std::function<void()>& operation,
                                  std::string_view notFound) {
    try {
        operation();
    } catch (const RuntimeFailure& e) {
        const bool missing = std::string_view(e.what()) == failure::FileNotFound;
        say(missing && !notFound.empty() ? std::string(notFound) : promptMessage(e));
    }
}

void CommandInterpreter::copy(const std::vector<std::string>& args) {
    if (!takes(args, 2)) return;
    const std::string& source = args[1];
    if (!sourceExists(source)) return;
    std::string destination = args[2];
    if (files_.directoryExists(destination)) {
        destination = std::string(withoutTrailingSeparators(destination)) + "\\" +
                      files_.resolve(source).filename().string();
    }
    // A stop between blocks leaves the destination as it was.
    atPrompt([&] { files_.copyFile(source, destination, [this] { return !stopping(); }); });
}

void CommandInterpreter::makeDirectory(const std::vector<std::string>& args) {
    if (!takes(args, 1)) return;
    const std::string& name = args[1];
    if (files_.entryExists(name)) {
        say("A subdirectory or file " + name + " already exists.");
        return;
    }
    atPrompt([&] { files_.makeDirectory(name); });
}

void CommandInterpreter::del(const std::vector<std::string>& args) {
    if (!takes(args, 1)) return;
    const std::string& name = args[1];
    if (files_.directoryExists(name)) {
        say("Access denied");
        return;
    }
    const std::string notFound = "Could Not Find " + name;
    if (!files_.fileExists(name)) {
        say(notFound);
        return;
    }
    atPrompt([&] { files_.deleteFile(name); }, notFound);
}

void CommandInterpreter::type(const std::vector<std::string>& args) {
    if (!takes(args, 1)) return;
    const std::string& name = args[1];
    if (!sourceExists(name)) return;
    // Block by block, so memory stays flat and a stop takes effect within a
    // block.
    atPrompt([&] {
        std::string cut;  // the start of a character cut by the end of a block
        std::string joined;
        files_.readBlocks(name, [&](std::string_view block) {
            std::string_view text = block;
            if (!cut.empty()) {
                joined.assign(cut).append(block);
                text = joined;
            }
            const std::size_t whole = wholeCharacters(text);
            cut.assign(text.substr(whole));
            show(text.substr(0, whole));
            return !stopping();
        });
        show(cut);
    });
}

void CommandInterpreter::say(std::string_view line) {
    show(line);
    show("\n");
}

void CommandInterpreter::show(std::string_view text) {
    appendPrintableText(pending_, text);
    if (pending_.size() >= OutputBlock) flush();
}

void CommandInterpreter::flush() {
    if (pending_.empty()) return;
    console_.write(pending_);
    pending_.clear();
}

}  // namespace platform
