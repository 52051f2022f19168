#pragma once
// For tests: an ISO-8859-1 locale, built once with localedef into a temporary
// directory that LOCPATH then names (with the system's own after it). Its
// name, or "" where it cannot be built.

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace testing_support {

class Latin1Locale {
  public:
    static const std::string& name() {
        static const Latin1Locale locale;
        return locale.name_;
    }

  private:
    Latin1Locale() {
        char pattern[] = "/tmp/korvante-locale-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir_ = pattern;
        const std::string name = "fr_FR.ISO-8859-1";
        const std::string command =
            "localedef -c -i fr_FR -f ISO-8859-1 '" + dir_ + "/" + name + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) < 0) return;
        if (!std::filesystem::exists(dir_ + "/" + name + "/LC_CTYPE")) return;
        setenv("LOCPATH", (dir_ + ":/usr/lib/locale").c_str(), 1);
        name_ = name;
    }
    ~Latin1Locale() {
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }

    std::string dir_;
    std::string name_;
};

}  // namespace testing_support
