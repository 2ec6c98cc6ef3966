// The running game and the programs that hold a file.
#include <gtest/gtest.h>

#include <windows.h>

#include "main_windows/system/game_process.h"
#include "platform/platform.h"
#include "platform/windows_error.h"
#include "support/temp_dir.h"

namespace qm::shell {
namespace {

TEST(GameProcess, FindsARunningProcessByNameInAnyLetterCase) {
    EXPECT_TRUE(processRunningInSession(L"SHELL_TESTS.EXE"));
    EXPECT_FALSE(processRunningInSession(L"no_such_program_qm.exe"));
}

TEST(GameProcess, AFileNobodyHoldsHasNoHolders) {
    test::TempDir dir;
    test::writeFile(dir / "free.txt", "x");
    EXPECT_TRUE(programsHolding({dir / "free.txt", dir / "missing.txt"}).empty());
    // As the seam reports them: a sharing or lock violation is a hold, wrapped or not; a refusal is not.
    const auto systemError = [](int64_t code) { return Error::system(os::kindOfSystemError(code), "system text", code); };
    EXPECT_TRUE(isHeldByAnotherProgram(systemError(ERROR_SHARING_VIOLATION)));
    EXPECT_TRUE(isHeldByAnotherProgram(errorf("install failed: %w", systemError(ERROR_LOCK_VIOLATION))));
    EXPECT_FALSE(isHeldByAnotherProgram(systemError(ERROR_ACCESS_DENIED)));
    EXPECT_FALSE(isHeldByAnotherProgram(Error()));
}

}  // namespace
}  // namespace qm::shell
