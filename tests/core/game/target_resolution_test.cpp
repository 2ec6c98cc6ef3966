#include <gtest/gtest.h>

#include <filesystem>

#include "base/path_lexical.h"
#include "core/game/target_resolution.h"
#include "core/refusal.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

class Resolve : public ::testing::Test {
protected:
    // Joins rel (written with "/") under the test folder, in native form.
    std::string at(std::string_view rel) const { return cleanPath(dir / rel, kNativeStyle); }
    test::TempDir dir;
};

TEST_F(Resolve, EachRuleFindsItsDataRoot) {
    test::makeDirs(at("mods/Direct.mpq/data"));
    test::makeDirs(at("mods/Foo/Foo.mpq/data"));
    test::makeDirs(at("mods/Foo/Other.mpq/data"));
    test::makeDirs(at("single/Only.MPQ/data"));
    test::writeFile(at("single/a.mpq"), "a plain file is no candidate");
    struct Case {
        std::string text;
        std::string want;
    } cases[] = {
        // Rule A: a data folder under a .mpq folder, existing or not.
        {at("mods/Direct.mpq/data"), at("mods/Direct.mpq/data")},
        {at("mods/New.MPQ/DATA"), at("mods/New.MPQ/DATA")},
        {" \t" + at("mods/Direct.mpq/data") + "\r\n", at("mods/Direct.mpq/data")},
        {at("mods/Direct.mpq/data") + separatorOf(kNativeStyle), at("mods/Direct.mpq/data")},
        // Rule B: a .mpq folder with a data folder.
        {at("mods/Direct.mpq"), at("mods/Direct.mpq/data")},
        // Rule C: a mod folder holding the .mpq of its own name wins over others.
        {at("mods/Foo"), at("mods/Foo/Foo.mpq/data")},
        // Rule D: exactly one .mpq folder, any letter case; a file named a.mpq does not count.
        {at("single"), at("single/Only.MPQ/data")},
        {at("single/x/.."), at("single/Only.MPQ/data")},
    };
    for (const Case& c : cases) {
        auto r = ResolveTarget(c.text, false);
        EXPECT_FALSE(r.error()) << c.text << ": " << r.error().message();
        EXPECT_EQ(r.value(), c.want) << c.text;
    }
    EXPECT_FALSE(test::exists(at("mods/New.MPQ")));  // nothing is created
}

TEST_F(Resolve, RefusalsTellWhatToSelect) {
    test::makeDirs(at("game/data"));
    test::makeDirs(at("mods/X.mpq.bak/data"));
    test::makeDirs(at("mods/Empty.mpq"));
    test::makeDirs(at("lone/Lone/Lone.mpq"));
    test::makeDirs(at("two/a.mpq/data"));
    test::makeDirs(at("two/B.Mpq/data"));
    test::makeDirs(at("none/folder"));
    test::writeFile(at("files/a.mpq"), "file");
    struct Case {
        std::string text;
        std::string message;
        Refusal reason;  // what the window tells the player to do about it
    } cases[] = {
        {"", "target folder is empty", Refusal::TargetEmpty},
        {" \t\r\n", "target folder is empty", Refusal::TargetEmpty},
        {at("game/data"), "selected data folder is not under .mpq", Refusal::GameDataFolder},
        {at("mods/X.mpq.bak/data"), "selected data folder is not under .mpq", Refusal::GameDataFolder},
        {at("mods/Empty.mpq"), "selected .mpq has no data folder", Refusal::MpqWithoutData},
        {at("lone/Lone"), "resolved .mpq has no data folder", Refusal::MpqWithoutData},
        {at("two"), "multiple .mpq folders found; select one directly", Refusal::SeveralMpq},
        {at("none"), "no .mpq folder found", Refusal::NoMpq},
        {at("files"), "no .mpq folder found", Refusal::NoMpq},
    };
    for (const Case& c : cases) {
        auto r = ResolveTarget(c.text, false);
        EXPECT_EQ(r.error().message(), c.message) << c.text;
        EXPECT_EQ(refusalOf(r.error()), c.reason) << c.text;
        EXPECT_FALSE(r.ok()) << c.text;
    }
    // A folder that cannot be listed passes the system's error up.
    auto missing = ResolveTarget(at("does/not/exist"), false);
    EXPECT_TRUE(missing.error().isNotFound()) << missing.error().message();
    EXPECT_EQ(refusalOf(missing.error()), Refusal::None);
}

TEST_F(Resolve, FirstInstallLaysOutTalvrinWithoutLookingFurther) {
    test::makeDirs(at("mods/Some.mpq/data"));
    auto r = ResolveTarget(at("mods"), true);
    ASSERT_FALSE(r.error()) << r.error().message();
    EXPECT_EQ(r.value(), at("mods/Talvrin/Talvrin.mpq/data"));
    EXPECT_FALSE(test::exists(at("mods/Talvrin")));

    // Not even a missing folder is examined.
    EXPECT_EQ(ResolveTarget(at("nowhere"), true).value(), at("nowhere/Talvrin/Talvrin.mpq/data"));

    test::makeDirs(at("mods/Talvrin"));
    EXPECT_EQ(ResolveTarget(at("mods"), true).error().message(), "Talvrin folder already exists; use normal target mode");
    EXPECT_EQ(refusalOf(ResolveTarget(at("mods"), true).error()), Refusal::ModFolderExists);
    test::writeFile(at("other/Talvrin"), "a file");
    EXPECT_EQ(ResolveTarget(at("other"), true).error().message(), "Talvrin folder already exists; use normal target mode");
}

// The query follows links: a dangling link named Talvrin is nothing there,
// and a dangling link named like a .mpq's data folder is no folder.
TEST_F(Resolve, DanglingLinksAreNothing) {
    test::makeDirs(at("gone"));
    test::makeDirs(at("mods"));
    test::makeDirs(at("other/X.mpq"));
    if (!test::makeDirLink(at("gone"), at("mods/Talvrin"))) GTEST_SKIP() << "this system does not let the test create links";
    ASSERT_TRUE(test::makeDirLink(at("gone"), at("other/X.mpq/data")));
    test::removeTree(at("gone"));
    auto first = ResolveTarget(at("mods"), true);
    EXPECT_FALSE(first.error()) << first.error().message();
    EXPECT_EQ(ResolveTarget(at("other/X.mpq"), false).error().message(), "selected .mpq has no data folder");
}

TEST_F(Resolve, RelativeTextIsTakenAgainstTheCurrentFolder) {
    test::makeDirs(at("cwd/mods/Rel.mpq/data"));
    std::error_code ec;
    const auto saved = std::filesystem::current_path(ec);
    std::filesystem::current_path(std::filesystem::u8path(at("cwd")), ec);
    ASSERT_FALSE(ec);
    auto r = ResolveTarget("mods", false);
    std::filesystem::current_path(saved, ec);
    ASSERT_FALSE(r.error()) << r.error().message();
    EXPECT_EQ(r.value(), at("cwd/mods/Rel.mpq/data"));
}

#ifdef _WIN32
TEST_F(Resolve, WindowsLetterCaseOnDisk) {
    // The folder is named Data on disk; the result keeps the literal "data".
    test::makeDirs(at("mods/X.mpq/Data"));
    auto r = ResolveTarget(at("mods/X.mpq"), false);
    ASSERT_FALSE(r.error()) << r.error().message();
    EXPECT_EQ(r.value(), at("mods/X.mpq/data"));
    // A link to a folder is not a .mpq candidate of rule D.
    test::makeDirs(at("linked/real.mpq/data"));
    test::makeDirs(at("scan"));
    ASSERT_TRUE(test::makeDirLink(at("linked/real.mpq"), at("scan/Link.mpq")));
    EXPECT_EQ(ResolveTarget(at("scan"), false).error().message(), "no .mpq folder found");
}
#endif

}  // namespace
}  // namespace qm
