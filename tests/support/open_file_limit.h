#pragma once
// For tests: while an OpenFileLimit lives, the process may hold no more files
// than it holds now, so the next open fails (EMFILE), as when the open-file limit
// runs out.

#include <fcntl.h>
#include <sys/resource.h>

namespace testing_support {

class OpenFileLimit {
  public:
    OpenFileLimit() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = lowestFreeDescriptor();
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    OpenFileLimit(const OpenFileLimit&) = delete;
    OpenFileLimit& operator=(const OpenFileLimit&) = delete;
    ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

  private:
    // Every descriptor below it is open: the next open would take it.
    static rlim_t lowestFreeDescriptor() {
        int fd = 0;
        while (::fcntl(fd, F_GETFD) != -1)
            ++fd;
        return static_cast<rlim_t>(fd);
    }
    rlimit saved_{};
};

}  // namespace testing_support
