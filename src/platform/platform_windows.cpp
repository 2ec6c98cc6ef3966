// The seam on Windows: wide Win32 calls only, text widened at the call.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "core/path_lexical.h"
#include "core/text.h"
#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/wide.h"

namespace qm::os {

namespace {

// "open C:\x: The system cannot find the file specified.", the shape of
// every system error.
Error sysError(const char* what, std::string_view path, DWORD err) {
    std::string text = systemMessage(err);
    std::string message = path.empty() ? formatf("%s: %s", what, text) : formatf("%s %s: %s", what, path, text);
    return Error::system(kindOfSystemError(err), std::move(message), err);
}

HANDLE handleOf(const File& f) { return reinterpret_cast<HANDLE>(f.native()); }

Result<File> openWith(std::string_view path, DWORD access, DWORD share, DWORD disposition) {
    HANDLE h = ::CreateFileW(widen(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {File(), sysError("open", path, ::GetLastError())};
    return {File(reinterpret_cast<intptr_t>(h)), Error()};
}

}  // namespace

ErrorKind kindOfSystemError(int64_t code) {
    switch (code) {
        // A share that is unreachable or gone holds nothing: absence, like a missing file.
        case ERROR_FILE_NOT_FOUND: case ERROR_PATH_NOT_FOUND: case ERROR_BAD_NETPATH: case ERROR_BAD_NET_NAME:
            return ErrorKind::NotFound;
        case ERROR_ALREADY_EXISTS: case ERROR_FILE_EXISTS: return ErrorKind::AlreadyExists;
        case ERROR_ACCESS_DENIED: case ERROR_SHARING_VIOLATION: case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return ErrorKind::AccessDenied;
        default: return ErrorKind::Other;
    }
}

Result<std::string> fullPath(std::string_view path) {
    if (Error e = fault::check(Op::FullPath)) return {{}, e};
    const std::wstring in = widen(path.empty() ? std::string_view(".") : path);
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFullPathNameW(in.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
        if (n == 0) return {{}, sysError("GetFullPathName", path, ::GetLastError())};
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(n + 1);
    }
    return {cleanPath(narrow(buf), PathStyle::Windows), Error()};
}

Result<FileStatus> stat(std::string_view path) {
    if (Error e = fault::check(Op::Stat)) return {{}, e};
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data)) {
        return {{}, sysError("GetFileAttributes", path, ::GetLastError())};
    }
    FileStatus out;
    out.isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.isReparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    out.isRegular = !out.isDir && !out.isReparse && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    out.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return {out, Error()};
}

Result<FileStatus> statFollow(std::string_view path) {
    if (Error e = fault::check(Op::Stat)) return {{}, e};
    // Opening without FILE_FLAG_OPEN_REPARSE_POINT lands on what a link
    // points to; a dangling link fails like a missing file.
    HANDLE h = ::CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {{}, sysError("open", path, ::GetLastError())};
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = ::GetFileInformationByHandle(h, &info);
    const DWORD err = ::GetLastError();
    ::CloseHandle(h);
    if (!ok) return {{}, sysError("GetFileInformationByHandle", path, err)};
    FileStatus out;
    out.isDir = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    out.isRegular = !out.isDir && (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    out.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return {out, Error()};
}

Result<File> openRead(std::string_view path) {
    if (Error e = fault::check(Op::OpenRead)) return {File(), e};
    return openWith(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
}

Result<File> openReadWrite(std::string_view path) {
    if (Error e = fault::check(Op::OpenWrite)) return {File(), e};
    return openWith(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
}

Result<size_t> read(File& file, void* buffer, size_t size) {
    if (Error e = fault::check(Op::Read)) return {0, e};
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(handleOf(file), buffer, want, &got, nullptr)) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return {0, Error()};
        return {0, sysError("read", "", err)};
    }
    return {got, Error()};
}

Error writeAll(File& file, const void* data, size_t size) {
    if (Error e = fault::check(Op::Write)) return e;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handleOf(file), p, chunk, &written, nullptr)) return sysError("write", "", ::GetLastError());
        if (written == 0) return sysError("write", "", ERROR_WRITE_FAULT);
        p += written;
        size -= written;
    }
    return Error();
}

Error flush(File& file) {
    if (Error e = fault::check(Op::Flush)) return e;
    if (!::FlushFileBuffers(handleOf(file))) return sysError("FlushFileBuffers", "", ::GetLastError());
    return Error();
}

Error close(File& file) {
    const intptr_t h = file.release();
    if (h == File::kInvalid) return Error();
    Error injected = fault::check(Op::Close);
    if (!::CloseHandle(reinterpret_cast<HANDLE>(h)) && !injected) return sysError("close", "", ::GetLastError());
    return injected;
}

Error renameReplace(std::string_view from, std::string_view to) {
    if (Error e = fault::check(Op::Rename)) return e;
    if (!::MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD err = ::GetLastError();
        return Error::system(kindOfSystemError(err), formatf("rename %s %s: %s", from, to, systemMessage(err)), err);
    }
    return Error();
}

Error removeFile(std::string_view path) {
    if (Error e = fault::check(Op::Remove)) return e;
    const std::wstring wide = widen(path);
    if (::DeleteFileW(wide.c_str())) return Error();
    DWORD err = ::GetLastError();
    // A read-only file refuses deletion; every file removed here is one the
    // installer means to remove (its own fallback copy, or a file a restore
    // takes away), so the flag is cleared and the deletion tried once more.
    const DWORD attrs = ::GetFileAttributesW(wide.c_str());
    if (err == ERROR_ACCESS_DENIED && attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY) != 0 &&
        (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        if (::SetFileAttributesW(wide.c_str(), attrs & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
            if (::DeleteFileW(wide.c_str())) return Error();
            err = ::GetLastError();
            (void)::SetFileAttributesW(wide.c_str(), attrs);
        }
    }
    return sysError("remove", path, err);
}

Error makeDirs(std::string_view path) {
    if (Error e = fault::check(Op::MakeDirs)) return e;
    const std::string full = cleanPath(path, PathStyle::Windows);
    const auto isDirNow = [](const std::string& p) {
        const DWORD a = ::GetFileAttributesW(widen(p).c_str());
        return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    };
    if (isDirNow(full)) return Error();
    // Create from the top down; a folder made meanwhile by someone else is fine.
    const size_t volLen = volumeNameLength(full, PathStyle::Windows);
    for (size_t i = volLen + 1; i <= full.size(); ++i) {
        if (i != full.size() && full[i] != '\\') continue;
        const std::string prefix = full.substr(0, i);
        if (!::CreateDirectoryW(widen(prefix).c_str(), nullptr)) {
            const DWORD err = ::GetLastError();
            if (err != ERROR_ALREADY_EXISTS && !(err == ERROR_ACCESS_DENIED && isDirNow(prefix))) {
                return sysError("mkdir", prefix, err);
            }
        }
    }
    if (!isDirNow(full)) return sysError("mkdir", full, ERROR_DIRECTORY);
    return Error();
}

Result<std::vector<DirEntry>> listDir(std::string_view path) {
    if (Error e = fault::check(Op::ListDir)) return {{}, e};
    std::string pattern(path);
    if (pattern.empty() || !isSeparator(pattern.back(), PathStyle::Windows)) pattern.push_back('\\');
    pattern.push_back('*');
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW(widen(pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_FILE_NOT_FOUND) return {{}, Error()};
        return {{}, sysError("open", path, err)};
    }
    std::vector<DirEntry> out;
    do {
        std::string name = narrow(data.cFileName);
        if (name == "." || name == "..") continue;
        DirEntry entry;
        entry.name = std::move(name);
        entry.isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.isReparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        out.push_back(std::move(entry));
    } while (::FindNextFileW(find, &data));
    const DWORD err = ::GetLastError();
    ::FindClose(find);
    if (err != ERROR_NO_MORE_FILES) return {{}, sysError("readdir", path, err)};
    return {std::move(out), Error()};
}

Result<uint64_t> freeSpace(std::string_view path) {
    if (Error e = fault::check(Op::FreeSpace)) return {0, e};
    if (auto chosen = fault::nextFreeSpace()) return {*chosen, Error()};
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(widen(path).c_str(), &available, nullptr, nullptr)) {
        return {0, sysError("GetDiskFreeSpaceEx", path, ::GetLastError())};
    }
    return {available.QuadPart, Error()};
}

namespace {

struct HashState {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~HashState() {
        if (hash != nullptr) ::BCryptDestroyHash(hash);
        if (alg != nullptr) ::BCryptCloseAlgorithmProvider(alg, 0);
    }
};

Error bcryptError(const char* what, NTSTATUS status) {
    return Error::make(formatf("%s failed: status 0x%x", what, static_cast<unsigned long>(status)));
}

}  // namespace

Sha256::Sha256() = default;

Sha256::~Sha256() { delete static_cast<HashState*>(state_); }

Error Sha256::begin() {
    if (Error e = fault::check(Op::Hash)) return e;
    delete static_cast<HashState*>(state_);
    auto* s = new HashState;
    state_ = s;
    NTSTATUS st = ::BCryptOpenAlgorithmProvider(&s->alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (st < 0) {
        s->alg = nullptr;
        return bcryptError("BCryptOpenAlgorithmProvider", st);
    }
    st = ::BCryptCreateHash(s->alg, &s->hash, nullptr, 0, nullptr, 0, 0);
    if (st < 0) {
        s->hash = nullptr;
        return bcryptError("BCryptCreateHash", st);
    }
    return Error();
}

Error Sha256::update(const void* data, size_t size) {
    auto* s = static_cast<HashState*>(state_);
    if (s == nullptr || s->hash == nullptr) return Error::make("sha256 used before begin");
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ULONG chunk = static_cast<ULONG>(std::min<size_t>(size, 1u << 30));
        const NTSTATUS st = ::BCryptHashData(s->hash, const_cast<PUCHAR>(p), chunk, 0);
        if (st < 0) return bcryptError("BCryptHashData", st);
        p += chunk;
        size -= chunk;
    }
    return Error();
}

Result<Digest> Sha256::finish() {
    auto* s = static_cast<HashState*>(state_);
    if (s == nullptr || s->hash == nullptr) return {{}, Error::make("sha256 used before begin")};
    Digest out{};
    const NTSTATUS st = ::BCryptFinishHash(s->hash, out.data(), static_cast<ULONG>(out.size()), 0);
    if (st < 0) return {{}, bcryptError("BCryptFinishHash", st)};
    return {out, Error()};
}

Result<LocalTime> localNow() {
    if (Error e = fault::check(Op::LocalTime)) return {{}, e};
    FILETIME utcFile{};
    ::GetSystemTimePreciseAsFileTime(&utcFile);
    SYSTEMTIME utc{}, local{};
    FILETIME localFile{};
    if (!::FileTimeToSystemTime(&utcFile, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) ||
        !::SystemTimeToFileTime(&local, &localFile)) {
        return {{}, sysError("local time", "", ::GetLastError())};
    }
    const auto ticks = [](const FILETIME& f) {
        return static_cast<int64_t>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime);
    };
    const int64_t utcTicks = ticks(utcFile);
    // SYSTEMTIME drops sub-millisecond ticks; compare whole milliseconds.
    const int64_t offsetTicks = ticks(localFile) - (utcTicks - utcTicks % 10000);
    LocalTime out;
    out.year = local.wYear;
    out.month = local.wMonth;
    out.day = local.wDay;
    out.hour = local.wHour;
    out.minute = local.wMinute;
    out.second = local.wSecond;
    out.nanosecond = (utcTicks % 10000000) * 100;
    out.utcOffsetMinutes = static_cast<int>(offsetTicks / (60LL * 10000000));
    return {out, Error()};
}

}  // namespace qm::os
