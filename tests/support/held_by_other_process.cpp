/*
 * Starts a helper process that opens a file and keeps it open, and steers it through two named
 * events. The helper sets the first once the file is open, then waits on the second before it
 * closes the file and ends. The constructor waits for the first event or the helper's early end,
 * so a failed hold shows at once in held().
 */
#include "support/held_by_other_process.h"

#include <atomic>

#include "platform/wide.h"
#include "support/build_path.h"

namespace qm::test {

namespace {

// The process id keeps concurrent test programs apart, the counter the names within one: in
// process 4242 the first holder gets qm-hold-4242-0-ready and qm-hold-4242-1-release.
std::wstring eventName(const char* what) {
    static std::atomic<int> counter{0};
    return L"qm-hold-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) + L"-" +
           os::widen(what);
}

const wchar_t* sharingArgument(HeldFile::Sharing sharing) {
    switch (sharing) {
        case HeldFile::Sharing::Reading: return L" share-read";
        case HeldFile::Sharing::ReadingAndDeleting: return L" share-read-delete";
        case HeldFile::Sharing::Nothing: break;
    }
    return L"";
}

}  // namespace

std::string HeldFile::helperExe() { return buildPath(QM_FILE_HOLDER_EXE); }

HeldFile::HeldFile(const std::string& path, Sharing sharing, const std::string& holderExe) {
    const std::wstring readyName = eventName("ready"), releaseName = eventName("release");
    // Both events must exist before the helper starts, since it only opens them by name. They are
    // manual-reset, so setting release_ twice does no harm.
    ready_ = CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    release_ = CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str());
    std::wstring command = L"\"" + os::widen(holderExe.empty() ? helperExe() : holderExe) + L"\" \"" + os::widen(path) + L"\" " +
                           readyName + L" " + releaseName + sharingArgument(sharing);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (ready_ != nullptr && release_ != nullptr &&
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        // The holder ends at once when it cannot open the file.
        HANDLE either[] = {ready_, process_};
        // Index 0 is ready_. The process ending first, or 30 s without either, leaves held_ false.
        held_ = WaitForMultipleObjects(2, either, FALSE, 30000) == WAIT_OBJECT_0;
    }
}

HeldFile::~HeldFile() {
    // The delayed thread uses release_, so it must end before that handle is closed.
    if (releaser_.joinable()) releaser_.join();
    release();
    for (HANDLE* h : {&ready_, &release_}) {
        if (*h != nullptr) CloseHandle(*h);
        *h = nullptr;
    }
}

void HeldFile::release() {
    if (release_ != nullptr) SetEvent(release_);
    if (process_ != nullptr) {
        WaitForSingleObject(process_, 30000);
        CloseHandle(process_);
        process_ = nullptr;
    }
    held_ = false;
}

// Ask before release(), which drops the process handle: after it, or on a second call, the answer
// is false.
bool HeldFile::endedWell() {
    if (process_ == nullptr) return false;
    if (release_ != nullptr) SetEvent(release_);
    DWORD code = 1;
    const bool ended = WaitForSingleObject(process_, 30000) == WAIT_OBJECT_0 && GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    process_ = nullptr;
    held_ = false;
    return ended && code == 0;
}

void HeldFile::releaseAfter(DWORD ms) {
    releaser_ = std::thread([this, ms] {
        Sleep(ms);
        if (release_ != nullptr) SetEvent(release_);
    });
}

}  // namespace qm::test
