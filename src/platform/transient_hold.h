#pragma once
// Virus scanners and the search indexer open a file for a moment right after
// it is written. A rename, removal or open that meets such a hold is tried
// again for about two seconds before its failure counts; the failure after
// that is the last attempt's, which names what held the file.

#include <windows.h>

#include <algorithm>

#include "base/error.h"

namespace qm::os {

constexpr DWORD kTransientHoldMs = 2000;

// A sharing or lock violation, or a name whose deletion is still pending.
inline bool isTransientHold(const Error& err) {
    const int64_t code = err.code();
    return err && (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_DELETE_PENDING);
}

inline const Error& errorOf(const Error& err) { return err; }
template <class T>
const Error& errorOf(const Result<T>& result) {
    return result.err;
}

// Runs attempt until it succeeds, fails otherwise, or the holds have lasted
// kTransientHoldMs; short pauses first, since most holds are brief.
template <class Attempt>
auto retryWhileHeld(Attempt attempt) -> decltype(attempt()) {
    const ULONGLONG deadline = ::GetTickCount64() + kTransientHoldMs;
    DWORD pause = 10;
    for (;;) {
        auto outcome = attempt();
        if (!isTransientHold(errorOf(outcome))) return outcome;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return outcome;
        ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(pause, deadline - now)));
        pause = std::min<DWORD>(pause * 2, 200);
    }
}

}  // namespace qm::os
