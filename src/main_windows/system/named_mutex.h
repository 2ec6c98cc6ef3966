#pragma once
// Named kernel mutexes taken without waiting: the instance lock and the
// per-target lock.

#include <windows.h>

#include <string>
#include <string_view>

#include "base/error.h"

namespace qm::shell {

// One installer at a time, and one operation on a target at a time.
inline constexpr wchar_t kInstanceLockName[] = L"Local\\Talvrin_Quillmere_Installer_v1";
inline constexpr char kTargetLockPrefix[] = "Local\\D2R_Data_Target_";

// The handle on success; "another installer is using the same target" when
// someone else holds it.
Result<HANDLE> acquireMutex(std::wstring_view name);

// "Local\D2R_Data_Target_" and 32 hex characters of the SHA-256 of the
// cleaned, absolute, lower-cased data root: one name per folder however written.
std::wstring targetMutexName(std::string_view dataRoot);
// Must run on the thread that acquired it; a null handle is nothing to do.
void releaseMutex(HANDLE handle);

// A named mutex held for as long as this object lives, and released where it
// ends: on the thread that took it, as the system requires.
class HeldMutex {
public:
    HeldMutex() = default;
    explicit HeldMutex(HANDLE handle) : handle_(handle) {}
    HeldMutex(HeldMutex&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    HeldMutex& operator=(HeldMutex&&) = delete;
    HeldMutex(const HeldMutex&) = delete;
    HeldMutex& operator=(const HeldMutex&) = delete;
    ~HeldMutex() { releaseMutex(handle_); }

private:
    HANDLE handle_ = nullptr;
};

}  // namespace qm::shell
