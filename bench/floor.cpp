// korvante_floor: what a terminal program cannot go below, for the probe to
// measure the program against in the same run. Linked statically and using
// little more of the C library than the system calls, it does only what it must: raw
// mode, one write of a whole screen (the main window's texts, a colour change
// a row), then for every read of input one write of the given number of bytes.
// It ends at end of input or on "q". With --list it reads a directory once
// with getdents64, as a program that has just started does, and writes the
// nanoseconds that took and the number of entries.
//
//     korvante_floor ANSWER_BYTES
//     korvante_floor --list DIRECTORY

#include <fcntl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr size_t Most = 65536;
char out[Most];
size_t used = 0;

void add(const char* text, size_t length) {
    if (length > Most - used) length = Most - used;
    std::memcpy(out + used, text, length);
    used += length;
}
void add(const char* text) {
    add(text, std::strlen(text));
}

void flush() {
    size_t sent = 0;
    while (sent < used) {
        const ssize_t n = ::write(STDOUT_FILENO, out + sent, used - sent);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    used = 0;
}

void screen() {
    add("\x1b[?1049h\x1b[?25l\x1b[H");
    for (int row = 0; row < 25; ++row) {
        const char sgr[] = {'\x1b',
                            '[',
                            '3',
                            static_cast<char>('0' + row % 8),
                            ';',
                            '4',
                            static_cast<char>('0' + (row + 1) % 8),
                            'm'};
        add(sgr, sizeof sgr);
        const char* text = row == 2   ? "  Location:"
                           : row == 9 ? "  Use \"Game -> New...\" to start a new game!"
                                      : "";
        const size_t length = std::strlen(text);
        add(text, length);
        for (size_t c = length; c < 80; ++c)
            add(".", 1);
        if (row < 24) add("\r\n");
    }
    flush();
}

}  // namespace

long long nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The entries read with getdents64 in blocks of 64 KiB, as the program reads
// them, and only counted.
int list(const char* directory) {
    static long long block[65536 / 8];  // entries are 8-aligned
    const long long start = nowNs();
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 1;
    long names = 0;
    for (;;) {
        const long got = syscall(SYS_getdents64, fd, block, sizeof block);
        if (got <= 0) break;
        const char* bytes = reinterpret_cast<const char*>(block);
        for (long at = 0; at < got; ++names) {
            unsigned short size = 0;
            std::memcpy(&size, bytes + at + 16, sizeof size);  // d_reclen
            if (size == 0) return 1;  // never from a sound kernel
            at += size;
        }
    }
    close(fd);
    const long long took = nowNs() - start;
    std::printf("%lld %ld\n", took, names);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return list(argv[2]);
    const long asked = argc > 1 ? std::atol(argv[1]) : 555;
    const size_t answerBytes = asked > 0 && asked < 60000 ? static_cast<size_t>(asked) : 555;
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return 1;
    const termios found = modes;
    cfmakeraw(&modes);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    screen();
    char key[64];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, key, sizeof key);
        if (n <= 0 || std::memchr(key, 'q', static_cast<size_t>(n)) != nullptr) break;
        add("\x1b[H");
        for (size_t i = 0; i < answerBytes; ++i)
            add("x", 1);
        flush();
    }
    add("\x1b[?25h\x1b[?1049l");
    flush();
    tcsetattr(STDIN_FILENO, TCSANOW, &found);
    return 0;
}
