#include "main_windows/worker_thread.h"

#include <windows.h>

#include <errno.h>
#include <process.h>

#include <cstring>
#include <memory>

namespace qm::shell {

namespace {

unsigned __stdcall runWork(void* arg) {
    const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(arg));
    (*work)();
    return 0;
}

}  // namespace

Error startWorker(std::function<void()> work) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    // _beginthreadex, not CreateThread, so the C runtime's per-thread data is set up and freed.
    const uintptr_t handle = _beginthreadex(nullptr, 0, runWork, owned.get(), 0, nullptr);
    if (handle == 0) return errorf("start a background thread: %s", std::strerror(errno));
    owned.release();  // the thread owns it now
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    return Error();
}

}  // namespace qm::shell
