#include "main_windows/temporary_folder.h"

#include <windows.h>

#include <string>

#include "base/path_lexical.h"
#include "platform/wide.h"

namespace qm::shell {

namespace {

// The temporary folder in its long form: the system often gives it with
// short 8.3 names (a Korean or long user name), the executable's path never.
std::string temporaryFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    if (n == 0 || n > MAX_PATH) return {};
    std::wstring path(buf, n);
    const DWORD needed = GetLongPathNameW(path.c_str(), nullptr, 0);
    if (needed > 0) {
        std::wstring longer(needed, L'\0');
        const DWORD got = GetLongPathNameW(path.c_str(), longer.data(), needed);
        if (got > 0 && got < needed) path.assign(longer.data(), got);
    }
    return os::narrow(path);
}

}  // namespace

bool inTemporaryFolder(std::string_view folder) {
    const std::string temp = temporaryFolder();
    if (temp.empty()) return false;
    auto rel = relativePath(cleanPath(temp, PathStyle::Windows), cleanPath(folder, PathStyle::Windows), PathStyle::Windows);
    return rel.ok() && !leavesBase(rel.value, PathStyle::Windows);
}

}  // namespace qm::shell
