// The running game and the programs that hold a file.
#include <gtest/gtest.h>

#include "main_windows/game_process.h"
#include "support/temp_dir.h"

namespace qm::shell {
namespace {

// Checks the lookup of processes by name, the list of programs holding a file, and which errors
// mean a file is in use. The positive lookup needs a process called shell_tests.exe in this
// session.
TEST(GameProcess, FindsARunningProcessByNameInAnyLetterCase) {
    EXPECT_TRUE(processRunningInSession(L"SHELL_TESTS.EXE"));
    EXPECT_FALSE(processRunningInSession(L"no_such_program_qm.exe"));
}

TEST(GameProcess, AFileNobodyHoldsHasNoHolders) {
    test::TempDir dir;
    test::writeFile(dir / "free.txt", "x");
    EXPECT_TRUE(programsHolding({dir / "free.txt", dir / "missing.txt"}).empty());
    EXPECT_TRUE(isHeldByAnotherProgram(Error::system(ErrorKind::AccessDenied, "sharing violation", 32)));
    // Windows codes 32 (sharing) and 33 (lock) count, even wrapped; 5 does not, despite its equal
    // ErrorKind.
    EXPECT_TRUE(isHeldByAnotherProgram(errorf("install failed: %w", Error::system(ErrorKind::AccessDenied, "lock", 33))));
    EXPECT_FALSE(isHeldByAnotherProgram(Error::system(ErrorKind::AccessDenied, "Access denied.", 5)));
    EXPECT_FALSE(isHeldByAnotherProgram(Error()));
}

}  // namespace
}  // namespace qm::shell
