#pragma once
// Windows only: a handle closed when it goes out of scope, so that no path
// of a seam call can forget one.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>

namespace qm::os {

template <BOOL(WINAPI* Close)(HANDLE)>
class ScopedHandle {
public:
    ScopedHandle() = default;
    // Both of Win32's "no handle" values are taken as none.
    explicit ScopedHandle(HANDLE h) : handle_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // For a call that fills in a new handle; the one held before is closed.
    HANDLE* out() {
        reset();
        return &handle_;
    }
    // Hands the handle over, as the seam's portable File and Folder hold it.
    HANDLE release() {
        HANDLE h = handle_;
        handle_ = nullptr;
        return h;
    }
    intptr_t releaseNative() { return reinterpret_cast<intptr_t>(release()); }
    void reset(HANDLE h = nullptr) {
        if (handle_ != nullptr) (void)Close(handle_);
        handle_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
    }

private:
    HANDLE handle_ = nullptr;
};

// A file, folder or any other kernel object's handle.
using UniqueHandle = ScopedHandle<::CloseHandle>;
// A listing's handle from FindFirstFileW.
using FindHandle = ScopedHandle<::FindClose>;

}  // namespace qm::os
