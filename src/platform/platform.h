#pragma once
// The one seam between the logic and the operating system. Paths are UTF-8;
// every operation returns the system's own error text, classified by
// ErrorKind so that callers can tell absence from other failures.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qm::os {

// Every call through the seam counts as one call of its own kind (each try,
// when a hold makes the seam try again); the fault-injection hook addresses
// calls by these kinds. A call also counts in its group, so that a test can
// address, say, the nth rename of either form, and every call counts in Any.
enum class Op {
    // Groups of the kinds below.
    Any,
    Stat,        // StatPath, StatChanged, StatFollow, StatOpen, StatIn
    OpenRead,    // OpenPathRead, OpenInRead
    OpenWrite,   // OpenPathReadWrite, OpenInCreate
    Rename,      // RenamePath, RenameIn, RenameFolderInto
    Remove,      // RemovePath, RemoveIn, RemoveFolderIn
    Flush,       // FlushFile, FlushFolder
    OpenFolder,  // OpenFolderPath, OpenFolderIn
    // One kind per call of the seam.
    FullPath,
    StatPath,
    StatFollow,
    StatOpen,
    StatIn,
    OpenPathRead,
    OpenPathReadWrite,
    OpenInRead,
    OpenInCreate,
    Read,
    Write,
    FlushFile,
    FlushFolder,
    Close,
    RenamePath,
    RenameIn,
    RenameFolderInto,
    LinkIn,
    RemovePath,
    RemoveIn,
    RemoveFolderIn,
    MakeDirs,
    ListDir,
    StatChanged,
    FreeSpace,
    Hash,
    LocalTime,
    OpenFolderPath,
    OpenFolderIn,
    Count
};
// The group a kind of call belongs to; a kind without one is its own.
Op groupOf(Op op);
const char* opName(Op op);

// An open file; the destructor closes it and ignores the result, which is
// right only for files that were read. Writers call close() and check it.
class File {
public:
    File() = default;
    explicit File(intptr_t handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool isOpen() const { return handle_ != kInvalid; }
    intptr_t native() const { return handle_; }
    intptr_t release() {
        intptr_t h = handle_;
        handle_ = kInvalid;
        return h;
    }

    static constexpr intptr_t kInvalid = -1;

private:
    intptr_t handle_ = kInvalid;
};

// Absolute, lexically cleaned form of a path, resolved against the current
// directory (GetFullPathNameW on Windows). An empty path is the current directory.
Result<std::string> fullPath(std::string_view path);

// The path with every short 8.3 element of its existing part written out in
// full (GetLongPathNameW), the rest as given: one folder reached by its short
// and by its long name compares equal only in this form. Unchanged where the
// system has no short names, and when it cannot tell.
std::string longForm(std::string_view path);

// Which file a name leads to: two names of one file (hard links) give the
// same, and a file written anew under an old name gives another. Zero where
// the call cannot tell.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t file = 0;
    bool known() const { return volume != 0 || file != 0; }
    bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
    bool isDir = false;
    // A plain file: no folder, link, device, pipe or socket.
    bool isRegular = false;
    // A symbolic link, junction, mount point or any other reparse point. The
    // query does not follow it.
    bool isReparse = false;
    uint64_t size = 0;
    // The last write as the file system keeps it, in nanoseconds since 1970
    // UTC; 0 where the call cannot tell. Filled by statIn and statChanged
    // everywhere, by every query on POSIX.
    int64_t modifiedNs = 0;
    // The last change of the file or its entry (a write, a rename, new
    // times or attributes: ChangeTime, ctime), in the same units. The usual
    // calls that set a file's times never set this one back. Filled where
    // modifiedNs is; 0 on a volume that keeps none (FAT, exFAT).
    int64_t changedNs = 0;
    // Filled by every query on POSIX. Windows tells it only of an open file,
    // at a cost a query by path does not have; there the change time,
    // which a file put in another's place brings its own of, stands for it.
    FileIdentity identity;
};
Result<FileStatus> stat(std::string_view path);
// The same, with the last write and the last change as well, from one query
// by path that holds no handle: cheap where opening a file is not (Wine).
Result<FileStatus> statChanged(std::string_view path);
// The same as stat, but a link to a folder counts as a folder: what a user means by
// "is there a folder here".
Result<FileStatus> statFollow(std::string_view path);

Result<File> openRead(std::string_view path);
// Opens for reading and writing, created when missing and truncated when present.
Result<File> openReadWrite(std::string_view path);
// Reads up to size bytes; 0 means the end of the file.
Result<size_t> read(File& file, void* buffer, size_t size);
Error writeAll(File& file, const void* data, size_t size);
// What the open file itself is, as stat tells it of a path (a pipe, a FIFO
// or a device is no regular file), and its size now. Reads open without
// waiting for a FIFO's writer, so that this is asked before any read.
Result<FileStatus> statOpen(File& file);
// Forces the file's data to the storage device.
Error flush(File& file);
// Releases the handle whatever the outcome and reports the system's verdict.
Error close(File& file);

// Renames, replacing an existing file of the new name.
Error renameReplace(std::string_view from, std::string_view to);
Error removeFile(std::string_view path);
// Creates the folder and every missing ancestor; an existing folder is success.
Error makeDirs(std::string_view path);

// A folder held open. Files below it are reached relative to it, one name at
// a time, and a link or junction met on the way is refused, never followed:
// a check made earlier by path cannot be undone by a link swapped in since.
// On Windows it is held without delete sharing, so that no other program can
// rename it or put a link in its place while it is held.
class Folder {
public:
    Folder() = default;
    Folder(intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    intptr_t native() const { return handle_; }
    // The path it was reached by, for messages.
    const std::string& path() const { return path_; }

private:
    intptr_t handle_ = File::kInvalid;
    std::string path_;
};

// The refusal of a link or junction on the way: "<path>: reparse point is not allowed".
Error reparseRefused(std::string_view path);

// Links above the folder opened by path are followed: they are part of the
// path the player chose. A link at the path itself is refused or followed.
enum class AtPath { Refuse, Follow };
Result<Folder> openFolder(std::string_view path, AtPath link);
// Opens, or with create makes and opens, the folder name inside parent.
Result<Folder> openFolderIn(const Folder& parent, std::string_view name, bool create);

enum class FileMode {
    Read,
    // Created for reading and writing; an existing file or link of the name is an error.
    CreateNew,
    // As CreateNew, and gone again when closed, whatever happens meanwhile.
    CreateTemporary,
};
Result<File> openFileIn(const Folder& folder, std::string_view name, FileMode mode);
// The entry name inside folder, not followed; a link there is refused.
Result<FileStatus> statIn(const Folder& folder, std::string_view name);
// Renames inside folder, replacing an existing file of the new name.
Error renameIn(const Folder& folder, std::string_view from, std::string_view to);
// Moves the folder name from the held folder from into the held folder to,
// on the same volume, as newName; an entry of that name is never replaced,
// and a link in the folder's place is refused, never followed.
Error renameFolderInto(const Folder& from, std::string_view name, const Folder& to, std::string_view newName);
// Gives the file from a second name, to, in the same folder (a hard link); a
// file of the name to is an error. Volumes without hard links (FAT, exFAT,
// many network shares) refuse it.
Error linkIn(const Folder& folder, std::string_view from, std::string_view to);
Error removeIn(const Folder& folder, std::string_view name);
// Removes the empty folder name inside parent; a folder that holds anything,
// and a link, are refused.
Error removeFolderIn(const Folder& parent, std::string_view name);
// Forces the folder's entries to the disk: renames, creations and removals
// made in it survive a power cut once this returns. A volume that has no
// such step (it keeps no entries in a cache) succeeds.
Error flushFolder(const Folder& folder);

struct DirEntry {
    std::string name;
    bool isDir = false;
    bool isReparse = false;
};
// The entries of a folder, "." and ".." left out, in no particular order.
Result<std::vector<DirEntry>> listDir(std::string_view path);

// Bytes available to this user on the volume holding path.
Result<uint64_t> freeSpace(std::string_view path);

using Digest = std::array<uint8_t, 32>;
// A running SHA-256 digest (BCrypt on Windows, OpenSSL elsewhere).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    Error begin();
    Error update(const void* data, size_t size);
    Result<Digest> finish();

private:
    void* state_ = nullptr;
};

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int64_t nanosecond = 0;
    // Local time minus UTC, in minutes.
    int utcOffsetMinutes = 0;
};
Result<LocalTime> localNow();
// The local time of an instant given as seconds and nanoseconds since 1970
// UTC, by the time zone set now; an error for an instant the system cannot
// convert.
Result<LocalTime> localTimeAt(int64_t seconds, int64_t nanoseconds);

}  // namespace qm::os
