#include "main_windows/flows/worker_thread.h"

#include <windows.h>

#include <errno.h>
#include <process.h>

#include <cstring>
#include <exception>
#include <memory>

namespace qm::shell {

namespace {

struct Job {
    std::function<void()> work;
    WorkerFailure failed;
};

unsigned __stdcall runWork(void* arg) {
    const std::unique_ptr<Job> job(static_cast<Job*>(arg));
    try {
        job->work();
    } catch (...) {
        const std::string what = thrownText();
        // Telling the window may fail too, short of memory: then nothing
        // more can be told, but the process lives on.
        try {
            if (job->failed) job->failed(what);
        } catch (...) {
        }
    }
    return 0;
}

}  // namespace

std::string thrownText() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
            return "an exception of unknown type";
        }
    } catch (...) {
        return {};  // not even the text could be made
    }
}

Error startWorker(std::function<void()> work, WorkerFailure failed) {
    auto owned = std::make_unique<Job>(Job{std::move(work), std::move(failed)});
    // _beginthreadex, not CreateThread, so the C runtime's per-thread data is set up and freed.
    const uintptr_t handle = _beginthreadex(nullptr, 0, runWork, owned.get(), 0, nullptr);
    if (handle == 0) return errorf("start a background thread: %s", std::strerror(errno));
    owned.release();  // the thread owns it now
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    return Error();
}

}  // namespace qm::shell
