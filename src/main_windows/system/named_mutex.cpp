/*
 * Takes a named mutex without waiting and gives it back.
 */
#include "main_windows/system/named_mutex.h"

#include <string>

#include "core/files/fingerprint.h"
#include "core/files/paths.h"
#include "core/refusal.h"
#include "platform/wide.h"
#include "platform/windows_error.h"

namespace qm::shell {

Result<HANDLE> acquireMutex(std::wstring_view name) {
    // A view need not end in a null character, which CreateMutexW requires.
    const std::wstring terminated(name);
    // FALSE leaves ownership to the wait below, because the mutex may already exist and belong to
    // someone else. The owning thread would pass that wait again, and each take needs its own
    // release.
    HANDLE h = CreateMutexW(nullptr, FALSE, terminated.c_str());
    if (h == nullptr) return os::systemError("CreateMutex", {}, GetLastError());
    if (WaitForSingleObject(h, 0) != WAIT_OBJECT_0) {
        CloseHandle(h);
        return refused(Refusal::TargetInUse, "another installer is using the same target");
    }
    return h;
}

void releaseMutex(HANDLE handle) {
    if (handle == nullptr) return;
    ReleaseMutex(handle);
    CloseHandle(handle);
}

std::wstring targetMutexName(std::string_view dataRoot) {
    return os::widen(kTargetLockPrefix + hashBytes(pathIdentity(dataRoot)).substr(0, 32));
}

}  // namespace qm::shell
