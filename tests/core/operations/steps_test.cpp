// One change to one file and how it is carried out: writes and removals under
// the root, the first failure stopping the rest, and a backup's entries as
// steps that put it back, reading each copy only as far as its recorded size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/fingerprint.h"
#include "core/operations/steps.h"
#include "platform/fault_injection.h"
#include "support/install_fixture.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

using os::Op;
using test::InstallFixture;

TEST(Steps, WritesAndRemovalsReachTheirFilesUnderTheRoot) {
    test::TempDir dir;
    const std::string root = dir / "root";
    test::writeFile(dir / "root/old.txt", "old bytes");
    test::writeFile(dir / "root/sub/gone.txt", "to be removed");
    const std::string added = "added", replaced = "new bytes";
    const std::vector<Step> steps = {writeStep("new/added.txt", added), writeStep("old.txt", replaced),
                                     removeStep("sub/gone.txt"), removeStep("never/there.txt")};
    ASSERT_FALSE(applyInOrder(root, steps));
    const std::map<std::string, std::string> after{{"new/added.txt", added}, {"old.txt", replaced}};
    EXPECT_EQ(InstallFixture::files(root), after);

    EXPECT_EQ(stepRels(steps), (std::vector<std::string>{"new/added.txt", "old.txt", "sub/gone.txt", "never/there.txt"}));
    EXPECT_EQ(incomingBytes(steps), added.size() + replaced.size());  // removals bring nothing in
}

TEST(Steps, TheFirstFailureStopsTheRest) {
    test::TempDir dir;
    const std::string root = dir / "root";
    test::makeDirs(root);
    const std::string bytes = "x";
    struct Case {
        const char* name;
        Step failing;
    } cases[] = {
        {"a path climbing out of the root", writeStep("../outside.txt", bytes)},
        {"an absolute path", removeStep((dir / "root/first.txt"))},
        {"a file where a folder belongs", writeStep("first.txt/inside.txt", bytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::removeTree(root + "/first.txt");
        test::removeTree(root + "/later.txt");
        const std::vector<Step> steps = {writeStep("first.txt", bytes), c.failing, writeStep("later.txt", bytes)};
        EXPECT_TRUE(applyInOrder(root, steps));
        EXPECT_TRUE(test::exists(root + "/first.txt"));
        EXPECT_FALSE(test::exists(root + "/later.txt"));
        EXPECT_FALSE(test::exists(dir / "outside.txt"));
    }
}

// A backup of two files, one that existed and one that did not, under copies.
struct BackedUp {
    test::TempDir dir;
    std::string root = dir / "root", copies = dir / "copies";
    std::string kept = "the bytes before";
    std::vector<BackupEntry> entries;
    BackedUp() {
        test::writeFile(dir / "copies/hd/a.json", kept);
        entries = {{"hd/a.json", true, static_cast<int64_t>(kept.size()), hashBytes(kept)}, {"hd/b.json", false, 0, ""}};
    }
};

TEST(Steps, ABackupsEntriesAreStepsThatPutItBack) {
    BackedUp b;
    const std::vector<Step> steps = stepsFromEntries(b.copies, b.entries);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].What, Step::Kind::Write);
    EXPECT_EQ(steps[0].CopiesRoot, b.copies);
    EXPECT_EQ(steps[0].Size, b.kept.size());
    EXPECT_EQ(steps[0].SkipWhenHolding, b.entries[0].SHA256);
    EXPECT_EQ(steps[1].What, Step::Kind::Remove);
    EXPECT_EQ(stepRels(steps), entryPaths(b.entries));
    EXPECT_EQ(incomingBytes(steps), b.kept.size());

    test::writeFile(b.root + "/hd/a.json", "changed since");
    test::writeFile(b.root + "/hd/b.json", "made since");
    ASSERT_FALSE(applyInOrder(b.root, steps));
    EXPECT_EQ(InstallFixture::files(b.root), (std::map<std::string, std::string>{{"hd/a.json", b.kept}}));
}

// A file that already holds the copy's bytes is not written again, so the
// copy is not even read; any other file is.
TEST(Steps, AFileAlreadyHoldingTheCopyIsLeftAsItIs) {
    BackedUp b;
    const Step step = stepsFromEntries(b.copies, b.entries)[0];
    test::writeFile(b.root + "/hd/a.json", b.kept);
    test::removeTree(b.copies + "/hd/a.json");
    EXPECT_FALSE(applyStep(b.root, step));
    test::writeFile(b.root + "/hd/a.json", "other bytes");
    EXPECT_TRUE(applyStep(b.root, step));  // now the missing copy is needed
    EXPECT_EQ(test::readFile(b.root + "/hd/a.json"), "other bytes");
}

TEST(Steps, ACopyGrownPastItsRecordedSizeIsRefusedAndTheFileKept) {
    BackedUp b;
    const Step step = stepsFromEntries(b.copies, b.entries)[0];
    test::writeFile(b.copies + "/hd/a.json", b.kept + " and more");
    test::writeFile(b.root + "/hd/a.json", "current");
    const Error e = applyStep(b.root, step);
    EXPECT_TRUE(e.contains("file is larger than " + std::to_string(b.kept.size()) + " bytes")) << e.message();
    EXPECT_EQ(test::readFile(b.root + "/hd/a.json"), "current");
}

// A copy changed after the backup was checked, to other bytes of the same
// size or fewer, is not written: the file stays as it is.
TEST(Steps, ACopyChangedSinceItsCheckIsRefusedAndTheFileKept) {
    for (const std::string changed : {std::string("THE BYTES BEFORE"), std::string("short")}) {
        BackedUp b;
        const Step step = stepsFromEntries(b.copies, b.entries)[0];
        test::writeFile(b.copies + "/hd/a.json", changed);
        test::writeFile(b.root + "/hd/a.json", "current");
        const Error e = applyStep(b.root, step);
        EXPECT_TRUE(e.contains("backup copy changed since it was checked: ")) << e.message();
        EXPECT_EQ(test::readFile(b.root + "/hd/a.json"), "current") << changed;
    }
}

// The folders of the steps under the data root, and of those under its mod
// folder only when there are some, are forced to the disk; a folder that
// cannot be is reported.
TEST(Steps, MadeDurableFolderByFolderAndAFailedFlushReported) {
    test::TempDir dir;
    const std::string data = dir / "mods/Talvrin/Talvrin.mpq/data";
    const std::string bytes = "{}";
    const std::vector<Step> steps = {writeStep("hd/x.json", bytes), writeStep("hd/y.json", bytes)};
    const std::vector<Step> modFolder = {writeStep("modinfo.json", bytes)};
    ASSERT_FALSE(applyInOrder(data, steps));
    ASSERT_FALSE(applyInOrder(dir / "mods/Talvrin/Talvrin.mpq", modFolder));
    os::fault::reset();
    EXPECT_FALSE(makeStepsDurable(data, steps, modFolder));
    const uint64_t both = os::fault::calls(Op::Flush);
    os::fault::reset();
    EXPECT_FALSE(makeStepsDurable(data, steps, {}));
    EXPECT_LT(os::fault::calls(Op::Flush), both);
    for (uint64_t n = 1; n <= both; ++n) {
        SCOPED_TRACE(n);
        os::fault::reset();
        os::fault::failCall(Op::Flush, n, Error::make("flush refused"));
        EXPECT_TRUE(makeStepsDurable(data, steps, modFolder).contains("flush refused"));
    }
    os::fault::reset();
}

}  // namespace
}  // namespace qm
