// The seam on POSIX systems: the host build, for fast tests, sanitizers,
// fuzzing and benchmarks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <openssl/evp.h>

#include "base/path_lexical.h"
#include "platform/fault_injection.h"
#include "platform/seam_watch.h"
#include "platform/platform.h"
#include "platform/write_some.h"

namespace qm::os {

namespace {

// "open /x/y: No such file or directory", the shape of every system error.
Error sysError(const char* what, std::string_view path, int err) {
    return Error::system(kindOfSystemError(err), formatf("%s %s: %s", what, path, std::strerror(err)), err);
}

std::string nulTerminated(std::string_view s) { return std::string(s); }

int fd(const File& f) { return static_cast<int>(f.native()); }

// A FIFO's open waits for a writer, for ever; without waiting, the reader
// sees what it opened and refuses it. Regular files ignore O_NONBLOCK.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

Result<File> openWith(std::string_view path, int flags, const char* what) {
    const int h = ::open(nulTerminated(path).c_str(), flags | O_CLOEXEC, 0666);
    if (h < 0) return {File(), sysError(what, path, errno)};
    return {File(h), Error()};
}

}  // namespace

Result<std::string> fullPath(std::string_view path) {
    if (Error e = fault::check(Op::FullPath)) return {{}, e};
    if (!path.empty() && path[0] == '/') return {cleanPath(path, PathStyle::Posix), Error()};
    std::string cwd(4096, '\0');
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE) return {{}, sysError("getcwd", "", errno)};
        cwd.resize(cwd.size() * 2);
    }
    cwd.resize(std::strlen(cwd.c_str()));
    return {joinPath(cwd, path, PathStyle::Posix), Error()};
}

std::string longForm(std::string_view path) { return std::string(path); }

namespace {

Result<FileStatus> statWith(std::string_view path, bool followLinks) {
    if (Error e = fault::check(Op::Stat)) return {{}, e};
    struct ::stat st {};
    const std::string p = nulTerminated(path);
    if ((followLinks ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) != 0) {
        return {{}, sysError(followLinks ? "stat" : "lstat", path, errno)};
    }
    FileStatus out;
    out.isDir = S_ISDIR(st.st_mode);
    out.isRegular = S_ISREG(st.st_mode);
    out.isReparse = S_ISLNK(st.st_mode);
    out.size = static_cast<uint64_t>(st.st_size);
    return {out, Error()};
}

}  // namespace

Result<FileStatus> stat(std::string_view path) { return statWith(path, false); }

ErrorKind kindOfSystemError(int64_t code) {
    switch (code) {
        case ENOENT: case ENOTDIR: return ErrorKind::NotFound;
        case EEXIST: return ErrorKind::AlreadyExists;
        case EACCES: case EPERM: return ErrorKind::AccessDenied;
        case EROFS: return ErrorKind::WriteProtected;
        default: return ErrorKind::Other;
    }
}

Result<FileStatus> statFollow(std::string_view path) { return statWith(path, true); }

Result<File> openRead(std::string_view path) {
    if (Error e = fault::check(Op::OpenRead)) return {File(), e};
    return openWith(path, kReadFlags, "open");
}

Result<File> openReadWrite(std::string_view path) {
    if (Error e = fault::check(Op::OpenWrite)) return {File(), e};
    return watch::around({watch::Change::OpenForWrite, false, path},
                         [&] { return openWith(path, O_RDWR | O_CREAT | O_TRUNC, "open"); });
}

Result<size_t> read(File& file, void* buffer, size_t size) {
    if (Error e = fault::check(Op::Read)) return {0, e};
    for (;;) {
        const ssize_t n = ::read(fd(file), buffer, size);
        if (n >= 0) return {static_cast<size_t>(n), Error()};
        if (errno != EINTR) return {0, sysError("read", "", errno)};
    }
}

Result<FileStatus> statOpen(File& file) {
    if (Error e = fault::check(Op::Stat)) return {{}, e};
    struct ::stat st {};
    if (::fstat(fd(file), &st) != 0) return {{}, sysError("fstat", "", errno)};
    FileStatus out;
    out.isDir = S_ISDIR(st.st_mode);
    out.isRegular = S_ISREG(st.st_mode);
    out.size = static_cast<uint64_t>(st.st_size);
    return {out, Error()};
}

Result<size_t> writeSome(File& file, const char* data, size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd(file), data, size);
        if (n >= 0) return {static_cast<size_t>(n), Error()};
        if (errno != EINTR) return {0, sysError("write", "", errno)};
    }
}

Error flush(File& file) {
    if (Error e = fault::check(Op::Flush)) return e;
    return watch::around({watch::Change::FlushFile, false, "", "", file.native()}, [&] {
        if (::fsync(fd(file)) != 0) return sysError("fsync", "", errno);
        return Error();
    });
}

Error close(File& file) {
    const int h = static_cast<int>(file.release());
    if (h < 0) return Error();
    Error injected = fault::check(Op::Close);
    watch::before({watch::Change::Close, false, "", "", h});
    if (::close(h) != 0 && !injected) return sysError("close", "", errno);
    return injected;
}

Error renameReplace(std::string_view from, std::string_view to) {
    if (Error e = fault::check(Op::Rename)) return e;
    const Error after = fault::afterEffect();
    const Error e = watch::around({watch::Change::Rename, false, from, to}, [&] {
        if (::rename(nulTerminated(from).c_str(), nulTerminated(to).c_str()) != 0) {
            return Error::system(kindOfSystemError(errno), formatf("rename %s %s: %s", from, to, std::strerror(errno)), errno);
        }
        return Error();
    });
    return e ? e : after;
}

Error removeFile(std::string_view path) {
    if (Error e = fault::check(Op::Remove)) return e;
    return watch::around({watch::Change::Remove, false, path}, [&] {
        if (::unlink(nulTerminated(path).c_str()) != 0) return sysError("remove", path, errno);
        return Error();
    });
}

namespace {

Error makeDirsOnce(std::string_view path) {
    const std::string full = cleanPath(path, PathStyle::Posix);
    struct ::stat st {};
    if (::stat(full.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Error();
        return sysError("mkdir", full, ENOTDIR);
    }
    // Create from the top down; a folder made meanwhile by someone else is fine.
    for (size_t i = 1; i <= full.size(); ++i) {
        if (i != full.size() && full[i] != '/') continue;
        const std::string prefix = full.substr(0, i);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return sysError("mkdir", prefix, errno);
    }
    if (::stat(full.c_str(), &st) != 0) return sysError("mkdir", full, errno);
    if (!S_ISDIR(st.st_mode)) return sysError("mkdir", full, ENOTDIR);
    return Error();
}

}  // namespace

Error makeDirs(std::string_view path) {
    if (Error e = fault::check(Op::MakeDirs)) return e;
    return watch::around({watch::Change::MakeFolder, false, path}, [&] { return makeDirsOnce(path); });
}

bool runningUnderWine() { return false; }

void closeFolderHandle(intptr_t handle) { (void)::close(static_cast<int>(handle)); }

namespace {

int fdOf(const Folder& f) { return static_cast<int>(f.native()); }

std::string pathIn(const Folder& folder, std::string_view name) { return joinPath(folder.path(), name, PathStyle::Posix); }

// One entry name: a separator or a step up would leave the folder.
Error checkEntryName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        return errorf("invalid file name: %s", name);
    }
    return Error();
}

// O_NOFOLLOW refuses a link at the last step with ELOOP; the entry is asked
// again, so that a link is named as one and anything else keeps its error.
Error openFailure(int dirFd, std::string_view name, const std::string& shown, const char* what, int err) {
    struct ::stat st {};
    if ((err == ELOOP || err == ENOTDIR) && ::fstatat(dirFd, nulTerminated(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
        return reparseRefused(shown);
    }
    return sysError(what, shown, err);
}

}  // namespace

Result<Folder> openFolder(std::string_view path, AtPath link) {
    if (Error e = fault::check(Op::OpenFolder)) return {Folder(), e};
    const std::string full = cleanPath(path, PathStyle::Posix);
    const int noFollow = link == AtPath::Refuse ? O_NOFOLLOW : 0;
    const int h = ::open(full.c_str(), O_RDONLY | O_DIRECTORY | noFollow | O_CLOEXEC);
    if (h < 0) return {Folder(), openFailure(AT_FDCWD, full, full, "open", errno)};
    return {Folder(h, full), Error()};
}

Result<Folder> openFolderIn(const Folder& parent, std::string_view name, bool create) {
    if (Error e = fault::check(Op::OpenFolder)) return {Folder(), e};
    if (Error e = checkEntryName(name)) return {Folder(), e};
    const std::string shown = pathIn(parent, name);
    if (create) {
        Error made = watch::around({watch::Change::MakeFolder, false, shown}, [&] {
            if (::mkdirat(fdOf(parent), nulTerminated(name).c_str(), 0755) != 0 && errno != EEXIST) {
                return sysError("mkdir", shown, errno);
            }
            return Error();
        });
        if (made) return {Folder(), made};
    }
    const int h = ::openat(fdOf(parent), nulTerminated(name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (h < 0) return {Folder(), openFailure(fdOf(parent), name, shown, create ? "mkdir" : "open", errno)};
    return {Folder(h, shown), Error()};
}

Result<File> openFileIn(const Folder& folder, std::string_view name, FileMode mode) {
    const bool create = mode != FileMode::Read;
    if (Error e = fault::check(create ? Op::OpenWrite : Op::OpenRead)) return {File(), e};
    if (Error e = checkEntryName(name)) return {File(), e};
    const int flags = create ? O_RDWR | O_CREAT | O_EXCL : kReadFlags;
    const std::string cname = nulTerminated(name);
    const std::string shown = pathIn(folder, name);
    // A temporary file goes with its handle: nothing of it outlives a power cut worth telling.
    const bool told = mode == FileMode::CreateNew;
    if (told) watch::before({watch::Change::OpenForWrite, false, shown});
    const int h = ::openat(fdOf(folder), cname.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (told) watch::after({watch::Change::OpenForWrite, h >= 0, shown, "", h});
    if (h < 0) return {File(), openFailure(fdOf(folder), name, shown, "open", errno)};
    // The name goes at once; the open file lives on until it is closed.
    if (mode == FileMode::CreateTemporary && ::unlinkat(fdOf(folder), cname.c_str(), 0) != 0) {
        const int err = errno;
        ::close(h);
        return {File(), sysError("unlink", pathIn(folder, name), err)};
    }
    return {File(h), Error()};
}

Result<FileStatus> statIn(const Folder& folder, std::string_view name) {
    if (Error e = fault::check(Op::Stat)) return {{}, e};
    if (Error e = checkEntryName(name)) return {{}, e};
    struct ::stat st {};
    if (::fstatat(fdOf(folder), nulTerminated(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return {{}, sysError("lstat", pathIn(folder, name), errno)};
    }
    if (S_ISLNK(st.st_mode)) return {{}, reparseRefused(pathIn(folder, name))};
    FileStatus out;
    out.isDir = S_ISDIR(st.st_mode);
    out.isRegular = S_ISREG(st.st_mode);
    out.size = static_cast<uint64_t>(st.st_size);
    return {out, Error()};
}

Error renameIn(const Folder& folder, std::string_view from, std::string_view to) {
    if (Error e = fault::check(Op::Rename)) return e;
    const Error after = fault::afterEffect();
    if (Error e = checkEntryName(from)) return e;
    if (Error e = checkEntryName(to)) return e;
    const std::string fromPath = pathIn(folder, from), toPath = pathIn(folder, to);
    const Error e = watch::around({watch::Change::Rename, false, fromPath, toPath}, [&] {
        if (::renameat(fdOf(folder), nulTerminated(from).c_str(), fdOf(folder), nulTerminated(to).c_str()) != 0) {
            const int err = errno;
            return Error::system(kindOfSystemError(err), formatf("rename %s %s: %s", fromPath, toPath, std::strerror(err)),
                                 err);
        }
        return Error();
    });
    return e ? e : after;
}

Error removeIn(const Folder& folder, std::string_view name) {
    if (Error e = fault::check(Op::Remove)) return e;
    if (Error e = checkEntryName(name)) return e;
    const std::string shown = pathIn(folder, name);
    return watch::around({watch::Change::Remove, false, shown}, [&] {
        if (::unlinkat(fdOf(folder), nulTerminated(name).c_str(), 0) != 0) return sysError("remove", shown, errno);
        return Error();
    });
}

Error removeFolderIn(const Folder& parent, std::string_view name) {
    if (Error e = fault::check(Op::Remove)) return e;
    if (Error e = checkEntryName(name)) return e;
    const std::string shown = pathIn(parent, name);
    // unlinkat never follows: a link in the folder's place is no folder.
    return watch::around({watch::Change::Remove, false, shown}, [&] {
        if (::unlinkat(fdOf(parent), nulTerminated(name).c_str(), AT_REMOVEDIR) != 0) {
            return sysError("rmdir", shown, errno);
        }
        return Error();
    });
}

Error flushFolder(const Folder& folder) {
    if (Error e = fault::check(Op::Flush)) return e;
    return watch::around({watch::Change::FlushFolder, false, folder.path()}, [&] {
        if (::fsync(fdOf(folder)) != 0 && errno != EINVAL) return sysError("fsync", folder.path(), errno);
        return Error();
    });
}

Result<std::vector<DirEntry>> listDir(std::string_view path) {
    if (Error e = fault::check(Op::ListDir)) return {{}, e};
    DIR* dir = ::opendir(nulTerminated(path).c_str());
    if (dir == nullptr) return {{}, sysError("open", path, errno)};
    std::vector<DirEntry> out;
    const int dirFd = ::dirfd(dir);
    errno = 0;
    while (const dirent* ent = ::readdir(dir)) {
        std::string name = ent->d_name;
        if (name == "." || name == "..") continue;
        struct ::stat st {};
        DirEntry entry;
        entry.name = name;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isDir = S_ISDIR(st.st_mode);
            entry.isReparse = S_ISLNK(st.st_mode);
        }
        out.push_back(std::move(entry));
        errno = 0;
    }
    const int readErr = errno;
    ::closedir(dir);
    if (readErr != 0) return {{}, sysError("readdir", path, readErr)};
    return {std::move(out), Error()};
}

Result<uint64_t> freeSpace(std::string_view path) {
    if (Error e = fault::check(Op::FreeSpace)) return {0, e};
    if (auto chosen = fault::nextFreeSpace()) return {*chosen, Error()};
    struct ::statvfs vfs {};
    if (::statvfs(nulTerminated(path).c_str(), &vfs) != 0) return {0, sysError("statvfs", path, errno)};
    return {static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize, Error()};
}

Sha256::Sha256() = default;

Sha256::~Sha256() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(state_)); }

Error Sha256::begin() {
    if (Error e = fault::check(Op::Hash)) return e;
    if (state_ == nullptr) state_ = EVP_MD_CTX_new();
    if (state_ == nullptr || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(state_), EVP_sha256(), nullptr) != 1) {
        return Error::make("sha256 init failed");
    }
    return Error();
}

Error Sha256::update(const void* data, size_t size) {
    if (state_ == nullptr || EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(state_), data, size) != 1) {
        return Error::make("sha256 update failed");
    }
    return Error();
}

Result<Digest> Sha256::finish() {
    Digest out{};
    unsigned int len = 0;
    if (state_ == nullptr || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(state_), out.data(), &len) != 1 ||
        len != out.size()) {
        return {{}, Error::make("sha256 final failed")};
    }
    return {out, Error()};
}

Result<LocalTime> localNow() {
    if (Error e = fault::check(Op::LocalTime)) return {{}, e};
    struct ::timespec ts {};
    if (::clock_gettime(CLOCK_REALTIME, &ts) != 0) return {{}, sysError("clock_gettime", "", errno)};
    struct ::tm tm {};
    if (::localtime_r(&ts.tv_sec, &tm) == nullptr) return {{}, Error::make("localtime failed")};
    LocalTime out;
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.nanosecond = ts.tv_nsec;
    out.utcOffsetMinutes = static_cast<int>(tm.tm_gmtoff / 60);
    return {out, Error()};
}

}  // namespace qm::os
