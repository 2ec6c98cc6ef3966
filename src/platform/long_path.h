#pragma once
// Windows only: the form of a path that path-based Win32 calls take.

#include <string>
#include <string_view>

#include "base/path_lexical.h"
#include "platform/wide.h"

namespace qm::os {

// A path for a path-based call. Past MAX_PATH such calls fail unless the
// system's LongPathsEnabled is set, which it is not by default; the long
// form ("\\?\C:\..." or "\\?\UNC\server\share\...") has no such limit. It
// is taken literally, so it is given only to a clean absolute path, and only
// from 248 characters on, CreateDirectoryW's own limit.
inline std::wstring widePath(std::string_view path) {
    constexpr size_t kLongPath = 248;
    std::wstring wide = widen(path);
    if (wide.size() < kLongPath || wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) return wide;
    const std::string clean = cleanPath(path, PathStyle::Windows);
    const bool onDrive = clean.size() >= 3 && clean[1] == ':' && clean[2] == '\\' &&
                         ((clean[0] >= 'A' && clean[0] <= 'Z') || (clean[0] >= 'a' && clean[0] <= 'z'));
    if (onDrive) return L"\\\\?\\" + widen(clean);
    if (clean.rfind("\\\\", 0) == 0) return L"\\\\?\\UNC\\" + widen(std::string_view(clean).substr(2));
    return wide;
}

}  // namespace qm::os
