/*
 * Answers two questions about other programs: whether a process of a given name runs in the
 * caller's session, found by walking a process snapshot, and which programs hold given files open,
 * asked of the Restart Manager. After a failed write, holdersAfter turns relative paths into full
 * ones and passes them to programsHolding, but only for an error of the Held kind. A lookup that
 * itself fails is not reported: it comes back as false or as an empty list.
 */
#include "main_windows/system/game_process.h"

#include <windows.h>
#include <restartmanager.h>
#include <tlhelp32.h>

#include "core/files/paths.h"
#include "core/payload/mod_info.h"
#include "platform/system_library.h"
#include "platform/wide.h"

namespace qm::shell {

namespace {

// The Restart Manager calls, from System32 (the DLL is not a KnownDLL).
struct RestartManager {
    decltype(&::RmStartSession) startSession = nullptr;
    decltype(&::RmRegisterResources) registerResources = nullptr;
    decltype(&::RmGetList) getList = nullptr;
    decltype(&::RmEndSession) endSession = nullptr;
    // Shared by the four lookups; once it is set, programsHolding calls none of the pointers.
    Error err;
};

const RestartManager& restartManager() {
    // Resolved on the first call and kept until the process ends, a failure included, so later
    // calls do not try again.
    static const RestartManager api = [] {
        RestartManager rm;
        const wchar_t* dll = L"rstrtmgr.dll";
        os::resolveInto(rm.startSession, dll, "RmStartSession", rm.err);
        os::resolveInto(rm.registerResources, dll, "RmRegisterResources", rm.err);
        os::resolveInto(rm.getList, dll, "RmGetList", rm.err);
        os::resolveInto(rm.endSession, dll, "RmEndSession", rm.err);
        return rm;
    }();
    return api;
}

}  // namespace

bool processRunningInSession(const wchar_t* exeName) {
    DWORD ownSession = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &ownSession)) return false;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize holds the structure's size.
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
        DWORD session = 0;
        // The session is asked for only when the name matches. A match in another user's session,
        // or one whose session cannot be read, does not end the walk.
        found = CompareStringOrdinal(entry.szExeFile, -1, exeName, -1, TRUE) == CSTR_EQUAL &&
                ProcessIdToSessionId(entry.th32ProcessID, &session) && session == ownSession;
    }
    CloseHandle(snapshot);
    return found;
}

std::vector<std::string> programsHolding(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    // Without the Restart Manager the holder goes unnamed; the error still says what failed.
    const RestartManager& rm = restartManager();
    if (rm.err) return names;
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    if (rm.startSession(&session, 0, key) != ERROR_SUCCESS) return names;
    // wide must be complete before files takes pointers into it: a later push_back could move the
    // strings and leave those pointers dangling.
    std::vector<std::wstring> wide;
    for (const std::string& p : paths) wide.push_back(os::widen(p));
    std::vector<LPCWSTR> files;
    for (const std::wstring& w : wide) files.push_back(w.c_str());
    if (rm.registerResources(session, static_cast<UINT>(files.size()), files.data(), 0, nullptr, 0, nullptr) ==
        ERROR_SUCCESS) {
        UINT needed = 0, count = 0;
        DWORD reasons = 0;
        std::vector<RM_PROCESS_INFO> info;
        // Called without a buffer to learn the size. With no holders it succeeds at once with
        // count 0; with three it gives ERROR_MORE_DATA and needed 3, and the second call fills the
        // entries. If more holders appear in between, that call fails too and no names are
        // returned.
        DWORD r = rm.getList(session, &needed, &count, nullptr, &reasons);
        if (r == ERROR_MORE_DATA && needed > 0) {
            info.resize(needed);
            count = needed;
            r = rm.getList(session, &needed, &count, info.data(), &reasons);
        }
        if (r == ERROR_SUCCESS) {
            for (UINT i = 0; i < count && i < info.size(); ++i) {
                std::string name = os::narrow(info[i].strAppName);
                bool seen = false;
                // Several processes can share one application name, which is listed once.
                for (const std::string& n : names) seen = seen || n == name;
                if (!name.empty() && !seen) names.push_back(std::move(name));
            }
        }
    }
    // Also reached when registering or listing failed, since a started session stays open until it
    // is ended.
    rm.endSession(session);
    return names;
}

bool isHeldByAnotherProgram(const Error& err) {
    return err.kind() == ErrorKind::Held;
}

std::vector<std::string> holdersAfter(const Error& err, std::string_view dataRoot, const std::vector<std::string>& rels,
                                      const std::vector<std::string>& modFolderRels) {
    if (!isHeldByAnotherProgram(err)) return {};
    std::vector<std::string> paths;
    for (const auto& [root, list] : {std::pair{std::string(dataRoot), &rels}, std::pair{modFolderOf(dataRoot), &modFolderRels}}) {
        for (const std::string& rel : *list) {
            // A path that safeJoin rejects is left out; the others are still asked about.
            if (auto p = safeJoin(root, rel); p.ok()) paths.push_back(p.value());
        }
    }
    return programsHolding(paths);
}

}  // namespace qm::shell
