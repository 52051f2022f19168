// korvante_cxx_floor: the least a dynamically linked C++ program costs to show
// a screen, for the probe to measure the packaged program against. It is built
// with the program's own compile and link flags (the package's, in the packaged
// bench build) and links the same C++ library: its rows are std::strings in a
// std::vector, the screen one std::string sent in one write. Raw mode, then
// that one write; it ends at end of input or on "q".
//
//     korvante_cxx_floor

#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

void send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

// The main window's two texts on a screen of 80x25, a colour change a row.
std::string screen() {
    std::vector<std::string> rows(25, std::string(80, '.'));
    rows[2].replace(0, 11, "  Location:");
    const std::string activity = "  Use \"Game -> New...\" to start a new game!";
    rows[9].replace(0, activity.size(), activity);
    std::string out = "\x1b[?1049h\x1b[?25l\x1b[H";
    for (size_t row = 0; row < rows.size(); ++row) {
        out += "\x1b[3" + std::to_string(row % 8) + ";4" + std::to_string((row + 1) % 8) + "m";
        out += rows[row];
        if (row + 1 < rows.size()) out += "\r\n";
    }
    return out;
}

}  // namespace

int main() {
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) != 0) return 1;
    const termios found = modes;
    cfmakeraw(&modes);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    send(screen());
    char key[64];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, key, sizeof key);
        if (n <= 0 || std::string(key, static_cast<size_t>(n)).find('q') != std::string::npos)
            break;
    }
    send("\x1b[?25h\x1b[?1049l");
    tcsetattr(STDIN_FILENO, TCSANOW, &found);
    return 0;
}
