#include "platform/batch/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace platform {

namespace {

// A signal that the game ignores (SIGXFSZ, so that a write past the file-size
// limit fails as a write) would stay ignored in the program started.
class SpawnAttributes {
  public:
    SpawnAttributes() {
        posix_spawnattr_init(&attributes_);
        sigset_t byDefault;
        sigemptyset(&byDefault);
        sigaddset(&byDefault, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes_, &byDefault);
        // Nor may a signal that the game holds blocked stay blocked there.
        sigset_t noneBlocked;
        sigemptyset(&noneBlocked);
        posix_spawnattr_setsigmask(&attributes_, &noneBlocked);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attributes_; }

  private:
    posix_spawnattr_t attributes_{};
};

class SpawnActions {
  public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
};

}  // namespace

bool isExecutableFile(int directory, const std::string& path) {
    struct stat info {};
    return ::fstatat(directory, path.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode) &&
           ::faccessat(directory, path.c_str(), X_OK, 0) == 0;
}

bool spawnAndWait(const std::string& program, bool searchPath, const std::vector<std::string>& args,
                  int directory) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    SpawnActions actions;
    if (posix_spawn_file_actions_addfchdir_np(actions.get(), directory) != 0) return false;
    SpawnAttributes attributes;
    pid_t pid = 0;
    int started = searchPath ? posix_spawnp(&pid, program.c_str(), actions.get(), attributes.get(),
                                            argv.data(), environ)
                             : posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(),
                                           argv.data(), environ);
    if (started != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

}  // namespace platform
