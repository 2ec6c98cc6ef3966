#include "main_windows/system/temporary_folder.h"

#include <windows.h>

#include <string>

#include "base/path_lexical.h"
#include "platform/platform.h"
#include "platform/wide.h"

namespace qm::shell {

namespace {

std::string temporaryFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    if (n == 0 || n > MAX_PATH) return {};
    return os::narrow(std::wstring_view(buf, n));
}

}  // namespace

bool inTemporaryFolder(std::string_view folder) { return longFolderInTemporaryFolder(os::longForm(folder)); }

bool longFolderInTemporaryFolder(std::string_view longFolder) {
    const std::string temp = temporaryFolder();
    if (temp.empty()) return false;
    // The temporary folder often comes with short 8.3 names (a Korean or
    // long user name), and an archive tool may give the exe's path short.
    auto rel = relativePath(cleanPath(os::longForm(temp), PathStyle::Windows), cleanPath(longFolder, PathStyle::Windows),
                            PathStyle::Windows);
    return rel.ok() && !leavesBase(rel.value(), PathStyle::Windows);
}

}  // namespace qm::shell
