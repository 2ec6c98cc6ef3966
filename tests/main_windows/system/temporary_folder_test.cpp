// Telling the system's temporary folder, where an archive tool runs the exe, from any other.
#include <gtest/gtest.h>

#include <windows.h>

#include "main_windows/system/temporary_folder.h"
#include "platform/wide.h"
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

// An archive tool runs the exe from a folder it made in the temporary
// folder. The system gives that folder short 8.3 names for a long or Korean
// user name, and the exe's path keeps whichever form it was started by.
TEST(TemporaryFolder, ShortAndLongFormsOfTheSameFolderAgree) {
    test::TempDir dir;
    const std::string longTemp = dir / "Temporary Folder Of A Long User Name";
    const std::string extracted = longTemp + "\\Bandizip extracted QuillmereInstaller";
    test::makeDirs(extracted);
    const auto shortOf = [](const std::string& path) {
        wchar_t buf[1024] = {};
        const DWORD n = GetShortPathNameW(os::widen(path).c_str(), buf, 1024);
        return os::narrow(std::wstring_view(buf, n < 1024 ? n : 0));
    };
    const std::string shortTemp = shortOf(longTemp), shortExtracted = shortOf(extracted);
    ASSERT_NE(shortTemp, longTemp);  // Wine makes 8.3 names as Windows does
    ASSERT_NE(shortExtracted, extracted);

    // GetTempPathW answers with TMP; the check must not care which form either side has.
    wchar_t saved[1024] = {};
    const DWORD had = GetEnvironmentVariableW(L"TMP", saved, 1024);
    for (const std::string& temp : {shortTemp, longTemp}) {
        SetEnvironmentVariableW(L"TMP", os::widen(temp).c_str());
        EXPECT_TRUE(inTemporaryFolder(shortExtracted)) << temp;
        EXPECT_TRUE(inTemporaryFolder(extracted)) << temp;
        EXPECT_FALSE(inTemporaryFolder(dir / "Elsewhere")) << temp;
    }
    SetEnvironmentVariableW(L"TMP", had > 0 && had < 1024 ? saved : nullptr);
}

}  // namespace
}  // namespace qm::shell
