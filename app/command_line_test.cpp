// The command line: -h and --help, -V and --version, and anything else refused.
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(CommandLine, AnswersHelpAndVersionAndRefusesTheRest) {
    struct Case {
        std::vector<std::string> args;
        int status;
        bool usageOut;  // the usage on standard output, else on standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, true},
        {{"-h"}, 0, true},
        {{"foo"}, 2, false},
        {{"--help=all"}, 2, false},
        {{""}, 2, false},
        {{"--help", "--version"}, 2, false},
        {{"--version", "x"}, 2, false},
        {{"-h", "-V"}, 2, false},
        {{"-hV"}, 2, false},
        {{"-H"}, 2, false},
        {{"-v"}, 2, false},
        {{"--h"}, 2, false},
    };
    for (const Case& c : cases) {
        const auto answer = answerCommandLine(c.args);
        ASSERT_TRUE(answer) << c.args[0];
        EXPECT_EQ(answer->status, c.status) << c.args[0];
        const std::string& usage = c.usageOut ? answer->out : answer->err;
        EXPECT_EQ((c.usageOut ? answer->err : answer->out), "") << c.args[0];
        EXPECT_EQ(usage.rfind("Usage: korvante [-h | --help | -V | --version]\n", 0), 0u)
            << c.args[0];
        // Where the game plays, and where the installed tree is.
        EXPECT_NE(usage.find("current directory, which needs a KEEP tree"), std::string::npos);
        EXPECT_NE(usage.find("cp -R " + installedKeepTree() + " "), std::string::npos);
    }
    for (const char* option : {"--version", "-V"}) {
        const auto version = answerCommandLine({option});
        ASSERT_TRUE(version) << option;
        EXPECT_EQ(version->status, 0) << option;
        EXPECT_EQ(version->out, "korvante 1.0.0\n") << option;
        EXPECT_EQ(version->err, "") << option;
    }
    EXPECT_FALSE(answerCommandLine({}));
}

}  // namespace
}  // namespace app
