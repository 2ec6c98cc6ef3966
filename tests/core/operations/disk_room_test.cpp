// Room on a volume before an operation backs up and writes: the need and the
// margin against what the volume reports, a failed query with or without its
// operation's prefix, and the two volumes each tested on its own.
#include <gtest/gtest.h>

#include "core/operations/disk_room.h"
#include "platform/fault_injection.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

using os::Op;

class DiskRoom : public ::testing::Test {
protected:
    void SetUp() override { os::fault::reset(); }
    void TearDown() override { os::fault::reset(); }
    test::TempDir dir;
};

TEST_F(DiskRoom, TheNeedAndTheMarginMustFit) {
    constexpr uint64_t kNeed = 1000;
    struct Case {
        uint64_t free;
        bool enough;
    } cases[] = {
        {kNeed + kFreeSpaceMargin, true},
        {kNeed + kFreeSpaceMargin + 1, true},
        {kNeed + kFreeSpaceMargin - 1, false},
        {kNeed, false},
        {0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.free);
        os::fault::setFreeSpace({c.free});
        EXPECT_EQ(checkRoom(dir.path(), kNeed, "too little").message(), c.enough ? "" : "too little");
    }
}

// A path not made yet is measured on the volume of its nearest folder.
TEST_F(DiskRoom, APathNotYetMadeIsMeasuredWhereItWillBe) {
    os::fault::setFreeSpace({kFreeSpaceMargin + 1, kFreeSpaceMargin});
    EXPECT_FALSE(checkRoom(dir / "not/made/yet", 1, "too little"));
    EXPECT_EQ(checkRoom(dir / "not/made/yet", 1, "too little").message(), "too little");
    EXPECT_EQ(os::fault::calls(Op::FreeSpace), 2u);
}

TEST_F(DiskRoom, AFailedQueryIsReportedBehindItsPrefix) {
    os::fault::failCall(Op::FreeSpace, 1, Error::make("device not ready"));
    EXPECT_EQ(checkRoom(dir.path(), 1, "too little", "room check failed").message(), "room check failed: device not ready");
    os::fault::reset();
    os::fault::failCall(Op::FreeSpace, 1, Error::make("device not ready"));
    EXPECT_EQ(checkRoom(dir.path(), 1, "too little").message(), "device not ready");
}

TEST_F(DiskRoom, ExistingBytesCountOnlyFilesThatAreThere) {
    test::writeFile(dir / "a.bin", std::string(10, 'a'));
    test::writeFile(dir / "sub/b.bin", std::string(5, 'b'));
    test::makeDirs(dir / "folder");
    EXPECT_EQ(existingBytes(dir.path(), {"a.bin", "sub/b.bin"}), 15u);
    EXPECT_EQ(existingBytes(dir.path(), {"a.bin", "missing.bin", "../a.bin", "sub/../../a.bin"}), 10u);
    EXPECT_EQ(existingBytes(dir.path(), {}), 0u);
}

// The backup volume holds the existing bytes, the target volume those and
// the incoming ones; on one volume the two needs are not added.
TEST_F(DiskRoom, EachVolumeAgainstItsOwnNeed) {
    const RoomTexts texts{.backupTooLittle = "backup too little",
                          .backupQueryFailed = "backup query",
                          .targetTooLittle = "target too little",
                          .targetQueryFailed = "target query"};
    constexpr uint64_t kExisting = 100, kIncoming = 50;
    const uint64_t backupNeed = kExisting + kFreeSpaceMargin, targetNeed = kExisting + kIncoming + kFreeSpaceMargin;
    struct Case {
        uint64_t backupFree, targetFree;
        const char* message;
    } cases[] = {
        {backupNeed, targetNeed, ""},
        {backupNeed - 1, targetNeed, "backup too little"},
        {backupNeed, targetNeed - 1, "target too little"},
        {backupNeed - 1, targetNeed - 1, "backup too little"},
        {targetNeed, targetNeed, ""},  // one volume with room for the larger need
    };
    const std::string backups = dir / "backups", data = dir / "data";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.backupFree) + " " + std::to_string(c.targetFree));
        os::fault::setFreeSpace({c.backupFree, c.targetFree});
        EXPECT_EQ(checkBothVolumes(backups, data, kExisting, kIncoming, texts).message(), c.message);
    }
    os::fault::reset();
    os::fault::failCall(Op::FreeSpace, 2, Error::make("device not ready"));
    EXPECT_EQ(checkBothVolumes(backups, data, kExisting, kIncoming, texts).message(), "target query: device not ready");
}

}  // namespace
}  // namespace qm
