// Telling the system's temporary folder, where an archive tool runs the exe, from any other.
#include <gtest/gtest.h>

#include <windows.h>
#include "main_windows/temporary_folder.h"
#include "support/temp_dir.h"

namespace qm::shell {
namespace {

TEST(TemporaryFolder, TheSystemsTemporaryFolderAndNothingBeside) {
    wchar_t buf[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    ASSERT_GT(n, 0u);
    std::string temp;
    for (DWORD i = 0; i < n; ++i) temp += static_cast<char>(buf[i]);  // Wine's is ASCII
    EXPECT_TRUE(inTemporaryFolder(temp + "Temp1_QuillmereInstaller-1.0.1-win64.zip\\QuillmereInstaller"));
    EXPECT_TRUE(inTemporaryFolder(temp));
    EXPECT_FALSE(inTemporaryFolder(temp + "..\\Temporary"));
    EXPECT_FALSE(inTemporaryFolder("Q:\\Games\\QuillmereInstaller"));
}

}  // namespace
}  // namespace qm::shell
