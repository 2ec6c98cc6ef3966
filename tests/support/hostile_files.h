#pragma once
// Files that claim much and cost nothing, for the readers' limits: a sparse
// file of any size that uses no disk, and a wait for a FIFO's reader that
// ends even when the reader would wait for ever.

#include <cstdint>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>

#include "platform/wide.h"
#else
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#endif

namespace qm::test {

inline constexpr uint64_t kHundredGiB = uint64_t{100} << 30;

// A file of size bytes that are all holes, in an existing folder; false when
// the system refuses. NTFS gives an extended file its clusters unless it is
// marked sparse first; Wine extends with ftruncate, which leaves holes.
inline bool makeSparseFile(const std::string& path, uint64_t size) {
#ifdef _WIN32
    HANDLE h = CreateFileW(os::widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD returned = 0;
    (void)DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool ok = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return ok;
#endif
}

#ifndef _WIN32
// Runs read, which may open or read the FIFO at fifo, and says whether it
// returned by itself within 20 s. A read still waiting then is let go: a
// writer opens the FIFO and closes it, so the reader meets its end and the
// test fails instead of hanging.
inline bool returnsWithoutAWriter(const std::string& fifo, const std::function<void()>& read) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread reader([&] {
        read();
        done.set_value();
    });
    const bool returned = finished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (w >= 0) ::close(w);
    }
    reader.join();
    return returned;
}
#endif

}  // namespace qm::test
