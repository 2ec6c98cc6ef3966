// The back end of the seam on POSIX systems, the host build for fast tests,
// sanitizers, fuzzing and benchmarks: each function only asks the system.
#include <dirent.h>
#include <stdio.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <openssl/evp.h>

#include "base/path_lexical.h"
#include "platform/platform.h"
#include "platform/wine.h"
#include "platform/posix_error.h"
#include "platform/system_calls.h"

namespace qm::os {

bool runningUnderWine() { return false; }

// ENOTDIR counts as NotFound because a path that runs through a plain file names nothing:
// /a/file/x then reads like any missing name. Codes without a case, such as ENOSPC or EIO, become
// Other, so a caller that must tell them apart needs the code stored beside the kind.
ErrorKind kindOfSystemError(int64_t code) {
    switch (code) {
        case ENOENT: case ENOTDIR: return ErrorKind::NotFound;
        case EEXIST: return ErrorKind::AlreadyExists;
        case EACCES: case EPERM: return ErrorKind::AccessDenied;
        case EROFS: return ErrorKind::WriteProtected;
        default: return ErrorKind::Other;
    }
}

namespace sys {

namespace {

// "open /x/y: No such file or directory", the shape of every system error.
Error sysError(const char* what, std::string_view path, int err) {
    // The code comes in as an argument because building these strings may itself change errno. The
    // same value gives the kind, the text and the stored code, so the three agree.
    return Error::system(kindOfSystemError(err), formatf("%s %s: %s", what, path, std::strerror(err)), err);
}

// A string_view need not end in NUL, which the system calls require. The copy made in a call's
// argument lives until that call returns, so its c_str() must not be kept longer.
std::string nulTerminated(std::string_view s) { return std::string(s); }

int fd(const File& f) { return static_cast<int>(f.native()); }

// A FIFO's open waits for a writer, for ever; without waiting, the reader
// sees what it opened and refuses it. Regular files ignore O_NONBLOCK.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

Result<File> openWith(std::string_view path, int flags, const char* what) {
    // The mode counts only when flags hold O_CREAT, and the umask trims it: 0666 under umask 022
    // gives 0644. O_CLOEXEC is set in the open itself, so no child started by another thread can
    // inherit the descriptor in between.
    const int h = ::open(nulTerminated(path).c_str(), flags | O_CLOEXEC, 0666);
    if (h < 0) return sysError(what, path, errno);
    return File(h);
}

}  // namespace

// Works on the text alone and asks the system for nothing but the current folder, so the path need
// not exist and links in it stay unresolved.
Result<std::string> fullPath(std::string_view path) {
    if (!path.empty() && path[0] == '/') return cleanPath(path, PathStyle::Posix);
    std::string cwd(4096, '\0');
    // ERANGE means the buffer is too small, so it doubles from 4096 to 8192 and on until the
    // folder's name fits; any other code ends the loop as an error.
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE) return sysError("getcwd", "", errno);
        cwd.resize(cwd.size() * 2);
    }
    // getcwd fills only the front of the buffer. Without this cut the zero bytes behind the name
    // would stay in the string, and the join would put path after them.
    cwd.resize(std::strlen(cwd.c_str()));
    return joinPath(cwd, path, PathStyle::Posix);
}

// Names have no second, short form here, so the path comes back as given, not even cleaned.
std::string longForm(std::string_view path) { return std::string(path); }

namespace {

// Shared by the calls by path, by descriptor and by folder, so they fill a FileStatus alike.
// isReparse can come out true only from a call that did not follow the link, since a followed one
// reports its target.
FileStatus statusOf(const struct ::stat& st) {
    FileStatus out;
    out.isDir = S_ISDIR(st.st_mode);
    out.isRegular = S_ISREG(st.st_mode);
    out.isReparse = S_ISLNK(st.st_mode);
    out.size = static_cast<uint64_t>(st.st_size);
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005. The cast comes
    // before the multiplication so that a 32-bit time_t cannot overflow in it.
    out.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out.changedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    // An inode number is unique only within its device, so two files are the same one only when
    // both parts match.
    out.identity = {.volume = static_cast<uint64_t>(st.st_dev), .file = static_cast<uint64_t>(st.st_ino)};
    return out;
}

Result<FileStatus> statWith(std::string_view path, bool followLinks) {
    struct ::stat st {};
    const std::string p = nulTerminated(path);
    if ((followLinks ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) != 0) {
        return sysError(followLinks ? "stat" : "lstat", path, errno);
    }
    return statusOf(st);
}

}  // namespace

Result<FileStatus> stat(std::string_view path) { return statWith(path, false); }

// lstat already carries the change time, so this is the same question as stat; on Windows the two
// differ, as the change time takes another query there.
Result<FileStatus> statChanged(std::string_view path) { return statWith(path, false); }

// A link whose target is gone fails here with NotFound, while stat still describes the link
// itself.
Result<FileStatus> statFollow(std::string_view path) { return statWith(path, true); }

Result<File> openRead(std::string_view path) {
    return openWith(path, kReadFlags, "open");
}

// An existing file is emptied by the open itself, before any write. openFileIn is the call that
// refuses a name already taken.
Result<File> openReadWrite(std::string_view path) {
    return openWith(path, O_RDWR | O_CREAT | O_TRUNC, "open");
}

// Returns 0 at the end of the file and may return less than size before it, so a caller reads on
// until 0. A signal that interrupts the call before any data only repeats it. O_NONBLOCK stays set
// after openRead, so a FIFO with a writer but no data gives EAGAIN as an error instead of waiting.
Result<size_t> read(File& file, void* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd(file), buffer, size);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return sysError("read", "", errno);
    }
}

// Asks the open descriptor, not the name, so the answer is about the file that was opened even if
// the name has since been moved or replaced. A FIFO let through by kReadFlags shows here with
// isRegular false.
Result<FileStatus> statOpen(File& file) {
    struct ::stat st {};
    if (::fstat(fd(file), &st) != 0) return sysError("fstat", "", errno);
    return statusOf(st);
}

// May take fewer bytes than offered; the caller goes on from data plus the count returned. Only an
// interrupted call that wrote nothing is repeated here.
Result<size_t> writeSome(File& file, const char* data, size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd(file), data, size);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) return sysError("write", "", errno);
    }
}

Error flush(File& file) {
    if (::fsync(fd(file)) != 0) return sysError("fsync", "", errno);
    return Error();
}

// A failed close is reported but not tried again: Linux frees the descriptor even on EINTR, and a
// second close could hit a file that another thread has just been given under the same number.
Error closeFile(intptr_t handle) {
    if (::close(static_cast<int>(handle)) != 0) return sysError("close", "", errno);
    return Error();
}

// An existing file at to is replaced in one step, so others see either the old file or the new
// one. Both paths must lie on one file system; across two the call fails with EXDEV, which becomes
// Other.
Error renameReplace(std::string_view from, std::string_view to) {
    if (::rename(nulTerminated(from).c_str(), nulTerminated(to).c_str()) != 0) {
        const int err = errno;
        return Error::system(kindOfSystemError(err), formatf("rename %s %s: %s", from, to, std::strerror(err)), err);
    }
    return Error();
}

// A link is removed itself, not what it points to.
Error removeFile(std::string_view path) {
    if (::unlink(nulTerminated(path).c_str()) != 0) return sysError("remove", path, errno);
    return Error();
}

namespace {

Error makeDirsFromTheTop(std::string_view path) {
    const std::string full = cleanPath(path, PathStyle::Posix);
    struct ::stat st {};
    // stat follows links, so a link to a folder counts as the folder being there.
    if (::stat(full.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Error();
        // No call failed here, so errno says nothing; ENOTDIR is given by hand for the entry that
        // stands in the way.
        return sysError("mkdir", full, ENOTDIR);
    }
    // Create from the top down; a folder made meanwhile by someone else is fine.
    for (size_t i = 1; i <= full.size(); ++i) {
        if (i != full.size() && full[i] != '/') continue;
        const std::string prefix = full.substr(0, i);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return sysError("mkdir", prefix, errno);
    }
    // EEXIST was let pass above without asking what exists, and it may have been a plain file.
    // This last look proves that the whole path now ends in a folder.
    if (::stat(full.c_str(), &st) != 0) return sysError("mkdir", full, errno);
    if (!S_ISDIR(st.st_mode)) return sysError("mkdir", full, ENOTDIR);
    return Error();
}

}  // namespace

Error makeDirs(std::string_view path) {
    return makeDirsFromTheTop(path);
}

// The result is dropped because the folders are opened with O_RDONLY: no written data hangs on
// this close.
void closeFolder(intptr_t handle) { (void)::close(static_cast<int>(handle)); }

namespace {

int fdOf(const Folder& f) { return static_cast<int>(f.native()); }

// Serves messages and the path a Folder carries; the calls themselves take the descriptor and the
// bare name. A folder moved after its open is therefore still the one worked in, though the path
// shown is the old one.
std::string pathIn(const Folder& folder, std::string_view name) { return joinPath(folder.path(), name, PathStyle::Posix); }

// One entry name: a separator or a step up would leave the folder.
Error checkEntryName(std::string_view name) {
    // A backslash passes, being an ordinary character in a name here.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        return errorf("invalid file name: %s", name);
    }
    return Error();
}

// O_NOFOLLOW refuses a link at the last step with ELOOP (ENOTDIR with
// O_DIRECTORY); the entry is asked again, so that a link is named as one and
// anything else keeps its error. A folder at the second look was a link at
// the open, swapped back since: refused too, never "not found", which would
// let a caller make the name and open it again following links.
Error openFailure(int dirFd, std::string_view name, const std::string& shown, const char* what, int err) {
    struct ::stat st {};
    // A plain file opened as a folder gives ENOTDIR too, but the second look finds neither a link
    // nor a folder, so it keeps that error. err is passed in because fstatat overwrites errno.
    if ((err == ELOOP || err == ENOTDIR) && ::fstatat(dirFd, nulTerminated(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode))) {
        return reparseRefused(shown);
    }
    return sysError(what, shown, err);
}

}  // namespace

Result<Folder> openFolder(std::string_view path, AtPath link) {
    const std::string full = cleanPath(path, PathStyle::Posix);
    // O_NOFOLLOW guards the last step only; links earlier in the path are followed in either mode.
    // To have each step checked, a caller goes down name by name with openFolderIn.
    const int noFollow = link == AtPath::Refuse ? O_NOFOLLOW : 0;
    const int h = ::open(full.c_str(), O_RDONLY | O_DIRECTORY | noFollow | O_CLOEXEC);
    if (h < 0) return openFailure(AT_FDCWD, full, full, "open", errno);
    return Folder(h, full);
}

Result<Folder> openFolderIn(const Folder& parent, std::string_view name, bool create) {
    if (Error e = checkEntryName(name)) return e;
    const std::string shown = pathIn(parent, name);
    const std::string cname = nulTerminated(name);
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // A folder that is there is only opened, as most are: a make that finds
    // it there takes the parent's lock against every change in it all the same.
    int h = ::openat(fdOf(parent), cname.c_str(), flags);
    // EEXIST from mkdirat means that someone made the name after the first open failed. The second
    // open uses the same flags, so whatever stands there now must still be a real folder and not a
    // link.
    if (h < 0 && errno == ENOENT && create) {
        if (::mkdirat(fdOf(parent), cname.c_str(), 0755) != 0 && errno != EEXIST) return sysError("mkdir", shown, errno);
        h = ::openat(fdOf(parent), cname.c_str(), flags);
    }
    if (h < 0) return openFailure(fdOf(parent), name, shown, create ? "mkdir" : "open", errno);
    return Folder(h, shown);
}

Result<File> openFileIn(const Folder& folder, std::string_view name, FileMode mode) {
    const bool create = mode != FileMode::Read;
    if (Error e = checkEntryName(name)) return e;
    // O_EXCL makes both creating modes fail with AlreadyExists when the name is taken, even by a
    // dangling link, so no existing file is opened or emptied by them.
    const int flags = create ? O_RDWR | O_CREAT | O_EXCL : kReadFlags;
    const std::string cname = nulTerminated(name);
    const std::string shown = pathIn(folder, name);
    const int h = ::openat(fdOf(folder), cname.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (h < 0) return openFailure(fdOf(folder), name, shown, "open", errno);
    // The name goes at once; the open file lives on until it is closed.
    if (mode == FileMode::CreateTemporary && ::unlinkat(fdOf(folder), cname.c_str(), 0) != 0) {
        // Closing may change errno, so the cause is kept first. The caller gets no file that still
        // has its name.
        const int err = errno;
        ::close(h);
        return sysError("unlink", pathIn(folder, name), err);
    }
    return File(h);
}

// Unlike stat, a link is an error here and not a status with isReparse set, so a caller that gets
// a status has an entry that is no link.
Result<FileStatus> statIn(const Folder& folder, std::string_view name) {
    if (Error e = checkEntryName(name)) return e;
    struct ::stat st {};
    if (::fstatat(fdOf(folder), nulTerminated(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return sysError("lstat", pathIn(folder, name), errno);
    }
    if (S_ISLNK(st.st_mode)) return reparseRefused(pathIn(folder, name));
    return statusOf(st);
}

// An existing file named to is replaced, as in renameReplace; renameFolderInto refuses a taken
// name instead.
Error renameIn(const Folder& folder, std::string_view from, std::string_view to) {
    if (Error e = checkEntryName(from)) return e;
    if (Error e = checkEntryName(to)) return e;
    const std::string fromPath = pathIn(folder, from), toPath = pathIn(folder, to);
    if (::renameat(fdOf(folder), nulTerminated(from).c_str(), fdOf(folder), nulTerminated(to).c_str()) != 0) {
        const int err = errno;
        return Error::system(kindOfSystemError(err), formatf("rename %s %s: %s", fromPath, toPath, std::strerror(err)), err);
    }
    return Error();
}

Error renameFolderInto(const Folder& from, std::string_view name, const Folder& to, std::string_view newName) {
    if (Error e = checkEntryName(name)) return e;
    if (Error e = checkEntryName(newName)) return e;
    const std::string fromPath = pathIn(from, name), toPath = pathIn(to, newName);
    const std::string cname = nulTerminated(name), cnew = nulTerminated(newName);
    struct ::stat st {};
    if (::fstatat(fdOf(from), cname.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return sysError("lstat", fromPath, errno);
    if (S_ISLNK(st.st_mode)) return reparseRefused(fromPath);
    if (!S_ISDIR(st.st_mode)) return errorf("rename %s: not a folder", fromPath);
#ifdef RENAME_NOREPLACE
    // A plain rename would replace an empty folder of the new name.
    const int moved = ::renameat2(fdOf(from), cname.c_str(), fdOf(to), cnew.c_str(), RENAME_NOREPLACE);
#else
    struct ::stat there {};
    // Does by hand what the flag does in the other branch, with the same EEXIST. The name is not
    // followed, so a dangling link counts as taken as well.
    if (::fstatat(fdOf(to), cnew.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        return Error::system(kindOfSystemError(EEXIST), formatf("rename %s %s: %s", fromPath, toPath, std::strerror(EEXIST)), EEXIST);
    }
    const int moved = ::renameat(fdOf(from), cname.c_str(), fdOf(to), cnew.c_str());
#endif
    if (moved != 0) {
        const int err = errno;
        return Error::system(kindOfSystemError(err), formatf("rename %s %s: %s", fromPath, toPath, std::strerror(err)), err);
    }
    return Error();
}

// Adds a second name for the same file and leaves the first. A taken name is not replaced as in
// renameIn: the call fails with AlreadyExists.
Error linkIn(const Folder& folder, std::string_view from, std::string_view to) {
    if (Error e = checkEntryName(from)) return e;
    if (Error e = checkEntryName(to)) return e;
    // Without AT_SYMLINK_FOLLOW a link of the name is linked itself, never followed.
    if (::linkat(fdOf(folder), nulTerminated(from).c_str(), fdOf(folder), nulTerminated(to).c_str(), 0) != 0) {
        const int err = errno;
        return Error::system(kindOfSystemError(err),
                             formatf("link %s %s: %s", pathIn(folder, from), pathIn(folder, to), std::strerror(err)), err);
    }
    return Error();
}

Error removeIn(const Folder& folder, std::string_view name) {
    if (Error e = checkEntryName(name)) return e;
    const std::string shown = pathIn(folder, name);
    if (::unlinkat(fdOf(folder), nulTerminated(name).c_str(), 0) != 0) return sysError("remove", shown, errno);
    return Error();
}

// The folder must be empty; nothing below it is removed for the caller.
Error removeFolderIn(const Folder& parent, std::string_view name) {
    if (Error e = checkEntryName(name)) return e;
    const std::string shown = pathIn(parent, name);
    // unlinkat never follows: a link in the folder's place is no folder.
    if (::unlinkat(fdOf(parent), nulTerminated(name).c_str(), AT_REMOVEDIR) != 0) return sysError("rmdir", shown, errno);
    return Error();
}

Error flushFolder(const Folder& folder) {
    // Syncing a file does not by itself make its name last; a new, renamed or removed entry is the
    // folder's data and needs this call. EINVAL means that the file system cannot sync a folder,
    // and counts as done.
    if (::fsync(fdOf(folder)) != 0 && errno != EINVAL) return sysError("fsync", folder.path(), errno);
    return Error();
}

Result<std::vector<DirEntry>> listDir(std::string_view path) {
    DIR* dir = ::opendir(nulTerminated(path).c_str());
    if (dir == nullptr) return sysError("open", path, errno);
    std::vector<DirEntry> out;
    const int dirFd = ::dirfd(dir);
    // readdir returns null both at the end and on failure, and errno alone tells them apart, so it
    // must be zero before each call.
    errno = 0;
    while (const dirent* ent = ::readdir(dir)) {
        std::string name = ent->d_name;
        if (name == "." || name == "..") continue;
        struct ::stat st {};
        DirEntry entry;
        entry.name = name;
        // An entry that vanished since readdir, or cannot be asked, stays in the list by name with
        // its flags not filled in; one such entry does not fail the listing.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isDir = S_ISDIR(st.st_mode);
            entry.isReparse = S_ISLNK(st.st_mode);
        }
        out.push_back(std::move(entry));
        // A failed fstatat leaves its code in errno, which would make the normal end of the
        // listing look like a read error.
        errno = 0;
    }
    const int readErr = errno;
    ::closedir(dir);
    if (readErr != 0) return sysError("readdir", path, readErr);
    return out;
}

Result<uint64_t> freeSpace(std::string_view path) {
    struct ::statvfs vfs {};
    if (::statvfs(nulTerminated(path).c_str(), &vfs) != 0) return sysError("statvfs", path, errno);
    // f_bavail counts what an unprivileged user may take, in units of f_frsize: 1000 blocks of
    // 4096 give 4096000 bytes. The cast keeps the product in 64 bits.
    return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// Makes the context on the first call and reuses it on later ones, which start a new digest and
// drop any unfinished one. The order is begin, any number of updates, finish, and sha256Free at
// the end. If the init fails the context stays in state, so it must still be freed.
Error sha256Begin(void*& state) {
    if (state == nullptr) state = EVP_MD_CTX_new();
    if (state == nullptr || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(state), EVP_sha256(), nullptr) != 1) {
        return Error::make("sha256 init failed");
    }
    return Error();
}

Error sha256Update(void* state, const void* data, size_t size) {
    if (state == nullptr || EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(state), data, size) != 1) {
        return Error::make("sha256 update failed");
    }
    return Error();
}

// Ends the digest but keeps the context: sha256Begin must run again before more data goes in.
Result<Digest> sha256Finish(void* state) {
    Digest out{};
    unsigned int len = 0;
    if (state == nullptr || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(state), out.data(), &len) != 1 ||
        len != out.size()) {
        return Error::make("sha256 final failed");
    }
    return out;
}

void sha256Free(void* state) { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(state)); }

Result<LocalTime> localNow() {
    struct ::timespec ts {};
    if (::clock_gettime(CLOCK_REALTIME, &ts) != 0) return sysError("clock_gettime", "", errno);
    return localTimeAt(ts.tv_sec, ts.tv_nsec);
}

Result<LocalTime> localTimeAt(int64_t seconds, int64_t nanoseconds) {
    const ::time_t at = static_cast<::time_t>(seconds);
    struct ::tm tm {};
    if (::localtime_r(&at, &tm) == nullptr) return Error::make("localtime failed");
    LocalTime out;
    // struct tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.nanosecond = nanoseconds;
    // tm_gmtoff is seconds east of UTC with daylight saving included: 19800 gives 330, and -12600,
    // west of it, gives -210.
    out.utcOffsetMinutes = static_cast<int>(tm.tm_gmtoff / 60);
    return out;
}

// No read-only flag refuses a removal here: a file's mode bits do not.
ReadOnlyMark clearReadOnly(std::string_view) { return {}; }
void restoreReadOnly(std::string_view, const ReadOnlyMark&) {}
ReadOnlyMark clearReadOnlyIn(const Folder&, std::string_view) { return {}; }
void restoreReadOnlyIn(const Folder&, std::string_view, const ReadOnlyMark&) {}

// A removed name is gone at once.
bool deletionPending(const Error&) { return false; }

}  // namespace sys
}  // namespace qm::os
