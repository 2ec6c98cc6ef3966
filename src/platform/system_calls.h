#pragma once
// The back end of the seam, one per system (*_posix.cpp, *_windows.cpp):
// each function only asks the system, once for each call of the portable
// front (platform_front.cpp), which alone adds the fault hook, the watch of
// the power-cut model and the retry policy. Private to src/platform.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/platform.h"

namespace qm::os::sys {

Result<std::string> fullPath(std::string_view path);
std::string longForm(std::string_view path);
Result<FileStatus> stat(std::string_view path);
Result<FileStatus> statChanged(std::string_view path);
Result<FileStatus> statFollow(std::string_view path);

Result<File> openRead(std::string_view path);
Result<File> openReadWrite(std::string_view path);
Result<size_t> read(File& file, void* buffer, size_t size);
// As many of the bytes as one system write takes (at least one), or the system's error.
Result<size_t> writeSome(File& file, const char* data, size_t size);
Result<FileStatus> statOpen(File& file);
Error flush(File& file);
// Releases the handle whatever the outcome.
Error closeFile(intptr_t handle);

Error renameReplace(std::string_view from, std::string_view to);
Error removeFile(std::string_view path);
Error makeDirs(std::string_view path);

// A folder is only read through: there is nothing to report.
void closeFolder(intptr_t handle);
Result<Folder> openFolder(std::string_view path, AtPath link);
Result<Folder> openFolderIn(const Folder& parent, std::string_view name, bool create);
Result<File> openFileIn(const Folder& folder, std::string_view name, FileMode mode);
Result<FileStatus> statIn(const Folder& folder, std::string_view name);
Error renameIn(const Folder& folder, std::string_view from, std::string_view to);
Error renameFolderInto(const Folder& from, std::string_view name, const Folder& to, std::string_view newName);
Error linkIn(const Folder& folder, std::string_view from, std::string_view to);
Error removeIn(const Folder& folder, std::string_view name);
Error removeFolderIn(const Folder& parent, std::string_view name);
Error flushFolder(const Folder& folder);

Result<std::vector<DirEntry>> listDir(std::string_view path);
Result<uint64_t> freeSpace(std::string_view path);

// The state of a running digest, made by begin and freed by sha256Free.
Error sha256Begin(void*& state);
Error sha256Update(void* state, const void* data, size_t size);
Result<Digest> sha256Finish(void* state);
void sha256Free(void* state);

Result<LocalTime> localNow();
Result<LocalTime> localTimeAt(int64_t seconds, int64_t nanoseconds);

// A read-only flag taken off a file so that it can be removed, and what its
// attributes were. Only Windows has such a flag; elsewhere nothing is cleared.
struct ReadOnlyMark {
    bool cleared = false;
    uint32_t attributes = 0;
};
ReadOnlyMark clearReadOnly(std::string_view path);
void restoreReadOnly(std::string_view path, const ReadOnlyMark& mark);
ReadOnlyMark clearReadOnlyIn(const Folder& folder, std::string_view name);
void restoreReadOnlyIn(const Folder& folder, std::string_view name, const ReadOnlyMark& mark);

// A name whose deletion another handle still holds up: it passes.
bool deletionPending(const Error& err);

}  // namespace qm::os::sys
