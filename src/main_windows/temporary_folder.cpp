#include "main_windows/temporary_folder.h"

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

bool inTemporaryFolder(std::string_view folder) {
    const std::string temp = temporaryFolder();
    if (temp.empty()) return false;
    // Either may come with short 8.3 names: the temporary folder often does
    // (a Korean or long user name), and the exe's path keeps the form it was
    // started by, which an archive tool may give short.
    auto rel = relativePath(cleanPath(os::longForm(temp), PathStyle::Windows),
                            cleanPath(os::longForm(folder), PathStyle::Windows), PathStyle::Windows);
    return rel.ok() && !leavesBase(rel.value, PathStyle::Windows);
}

}  // namespace qm::shell
