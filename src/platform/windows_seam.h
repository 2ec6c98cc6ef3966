#pragma once
// What the Windows back end's files share: the calls by path, the held
// folders, the NT layer under them and the error mapping.

#include <windows.h>
#include <winternl.h>

#include "platform/reparse_tag.h"

namespace qm::os {

inline constexpr NTSTATUS kStatusDeletePending = static_cast<NTSTATUS>(0xC0000056);

// A reparse point that may send its name elsewhere: refused wherever met.
inline bool redirects(const FILE_ATTRIBUTE_TAG_INFO& tag) {
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           reparseTagVerdict(tag.ReparseTag) == ReparseVerdict::Redirects;
}

}  // namespace qm::os
