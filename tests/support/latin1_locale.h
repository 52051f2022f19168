#pragma once
// For tests: an ISO-8859-1 locale, built once with localedef into a temporary
// directory that LOCPATH then names (with the system's own after it). Its
// name, or "" where it cannot be built.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/temporary_directory.h"

namespace testing_support {

class Latin1Locale {
  public:
    static const std::string& name() {
        static const Latin1Locale locale;
        return locale.name_;
    }

  private:
    Latin1Locale() {
        try {
            dir_.emplace("korvante-locale");
        } catch (const std::runtime_error&) {
            return;
        }
        const std::string dir = dir_->path().string();
        const std::string name = "fr_FR.ISO-8859-1";
        const std::string command =
            "localedef -c -i fr_FR -f ISO-8859-1 '" + dir + "/" + name + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) < 0) return;
        if (!std::filesystem::exists(dir + "/" + name + "/LC_CTYPE")) return;
        setenv("LOCPATH", (dir + ":/usr/lib/locale").c_str(), 1);
        name_ = name;
    }

    std::optional<TemporaryDirectory> dir_;
    std::string name_;
};

}  // namespace testing_support
