// The command line that fills the window at start, and its quoting for the
// restart as administrator.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include "base/text.h"
#include "core/game/installer_arguments.h"

namespace qm {
namespace {

// Each case feeds a ready-split argument list to the parser and checks all three results, so an
// argument that is not understood has to turn up in Rejected instead of vanishing. A lone
// "--target" has no value and is itself rejected. With "--target a --target b" the first value
// stays and the second pair is rejected whole, flag and value. Flags are matched by exact letter
// case.
TEST(InstallerArguments, ParsesTargetAndFirstInstallAndNamesTheRest) {
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        std::string target;
        bool first;
        Args rejected;
    } cases[] = {
        {{}, "", false, {}},
        {{"--target", "C:\\Games\\D2R\\mods"}, "C:\\Games\\D2R\\mods", false, {}},
        {{"--first-install", "--target", "D:\\게임 폴더\\mods"}, "D:\\게임 폴더\\mods", true, {}},
        {{"--target=C:\\x y"}, "C:\\x y", false, {}},
        {{"--target"}, "", false, {"--target"}},
        {{"--target", "a", "--target", "b"}, "a", false, {"--target", "b"}},
        {{"-mod", "Talvrin", "--FIRST-INSTALL"}, "", false, {"-mod", "Talvrin", "--FIRST-INSTALL"}},
    };
    for (const Case& c : cases) {
        const InstallerArguments o = parseInstallerArguments(c.args);
        EXPECT_EQ(o.Target, c.target) << c.args.size();
        EXPECT_EQ(o.FirstInstall, c.first) << c.target;
        EXPECT_EQ(o.Rejected, c.rejected) << c.target;
    }
}

TEST(InstallerArguments, QuotingFollowsTheSystemSplitting) {
    struct Case {
        std::string arg, quoted;
    } cases[] = {
        {"C:\\Games\\mods", "C:\\Games\\mods"},
        {"C:\\Program Files (x86)\\Diablo II Resurrected\\mods", "\"C:\\Program Files (x86)\\Diablo II Resurrected\\mods\""},
        {"C:\\a b\\", "\"C:\\a b\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quoteArgument(c.arg), c.quoted) << c.arg;
    EXPECT_EQ(installerCommandLine({"C:\\a b", true, {}}), "--target \"C:\\a b\" --first-install");
    // An empty target leaves out the flag as well; "--target" followed by an empty value is never
    // written here.
    EXPECT_EQ(installerCommandLine({"", true, {}}), "--first-install");
    EXPECT_EQ(installerCommandLine({}), "");
}

#ifdef _WIN32
// What the restarted copy will read back: the system's own splitting.
TEST(InstallerArguments, RoundTripThroughCommandLineToArgv) {
    for (const std::string target : {"C:\\Program Files (x86)\\Diablo II Resurrected\\mods\\", "Z:\\tmp\\한글 \"따옴표\"\\",
                                     "\\\\server\\share\\a  b", "C:\\x\\\\"}) {
        for (bool first : {false, true}) {
            // A program name has to come first, because CommandLineToArgvW takes the first token
            // as the program; the loop below therefore starts at 1.
            const std::string line = "QuillmereInstaller.exe " + installerCommandLine({target, first, {}});
            const std::u16string wide = utf8ToUtf16(line);
            int argc = 0;
            LPWSTR* argv = CommandLineToArgvW(reinterpret_cast<const wchar_t*>(wide.c_str()), &argc);
            ASSERT_NE(argv, nullptr);
            std::vector<std::string> args;
            for (int i = 1; i < argc; ++i) {
                args.push_back(utf16ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
            }
            // The array and its strings are one block, freed by a single call, after the arguments
            // have been copied into args.
            LocalFree(argv);
            const InstallerArguments back = parseInstallerArguments(args);
            // A blank in the path and a backslash at its end are the hard case: left single, that
            // backslash would escape the closing quote and draw "--first-install" into the target.
            EXPECT_EQ(back.Target, target) << line;
            EXPECT_EQ(back.FirstInstall, first) << line;
            EXPECT_TRUE(back.Rejected.empty()) << line;
        }
    }
}
#endif

}  // namespace
}  // namespace qm
