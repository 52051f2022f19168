#include "platform/terminal/tty_modes.h"

#include <sys/ioctl.h>

#include <cerrno>

namespace platform::tty {

namespace {

// Where the kernel's own layout of the modes is the generic one (four flag
// words, the line discipline and 19 control characters, as the C library's
// termios begins), the modes go to the driver directly; elsewhere through the
// C library.
#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || \
                           defined(__arm__) || defined(__riscv) || defined(__s390x__))
constexpr bool GenericLayout = true;
#else
constexpr bool GenericLayout = false;
#endif

struct KernelModes {
    tcflag_t iflag;
    tcflag_t oflag;
    tcflag_t cflag;
    tcflag_t lflag;
    cc_t line;
    cc_t cc[19];
};

}  // namespace

int setModes(int fd, int when, const termios& modes) {
    if constexpr (!GenericLayout) {
        return tcsetattr(fd, when, &modes);
    } else {
        unsigned long request = 0;
        switch (when) {
            case TCSANOW:
                request = TCSETS;
                break;
            case TCSADRAIN:
                request = TCSETSW;
                break;
            case TCSAFLUSH:
                request = TCSETSF;
                break;
            default:
                errno = EINVAL;
                return -1;
        }
        static_assert(NCCS >= 19);
        KernelModes k{};
        k.iflag = modes.c_iflag;
        k.oflag = modes.c_oflag;
        k.cflag = modes.c_cflag;
        k.lflag = modes.c_lflag;
        k.line = modes.c_line;
        for (int i = 0; i < 19; ++i)
            k.cc[i] = modes.c_cc[i];
        return ::ioctl(fd, request, &k);
    }
}

}  // namespace platform::tty
