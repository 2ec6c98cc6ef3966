#pragma once
// Confinement of relative paths under a root: every file the installer reads
// or writes is named by a relative path and joined here, and no path may pass
// through a link or junction between its root and the file.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/platform.h"

namespace qm {

// "hd\overlays\x.json " -> "hd/overlays/x.json"; refuses absolute paths and
// paths that climb above their own start.
Result<std::string> cleanRel(std::string_view rel);

// The absolute path of rel under root; refuses anything that ends outside it.
Result<std::string> safeJoin(std::string_view root, std::string_view rel);

// safeJoin, then rejectUnsafePath on the result: the path of rel under root,
// with no link or junction on its way.
Result<std::string> confinedPath(std::string_view root, std::string_view rel);

// Reads a whole file under root after confining and vetting its path.
Result<std::string> readFileSafe(std::string_view root, std::string_view rel, uint64_t limit);

// Refuses a path when it, any of its ancestors up to the root, or the root
// itself is a reparse point. Levels that do not exist pass.
Error rejectUnsafePath(std::string_view root, std::string_view path);

// The path with its short 8.3 elements written out (os::longForm), asked of
// the system only when the path may hold one.
std::string longWhenShort(std::string_view path);

// True when both resolve to the same absolute path, ignoring letter case and
// short 8.3 spellings of what exists.
bool samePath(std::string_view a, std::string_view b);

// The one text that every spelling of a path shares (absolute, long, cleaned,
// lower-cased): two paths that samePath calls the same have the same one.
std::string pathIdentity(std::string_view path);

// Comparison key: "\" becomes "/" and every letter is lower-cased. Never
// used to open a file.
std::string normPath(std::string_view path);

// Every whole-file read has a limit fitted to what it reads, named beside
// its reader: a file's size is never trusted for an allocation, since a
// sparse file claims any size at no cost on disk.
// "<path>: file is larger than <limit> bytes".
Error fileTooLarge(std::string_view path, uint64_t limit);

// Reads a whole regular file; the error of the open or read is returned
// unchanged. A file larger than limit, or a FIFO, device or folder, fails
// with its path, before anything is allocated or read.
Result<std::string> readWholeFile(std::string_view path, uint64_t limit);
// The rest of an open file, with the same bound and the same refusals; path
// names it in the error. Never holds more than limit and one byte.
Result<std::string> readOpenFile(os::File& file, std::string_view path, uint64_t limit);

}  // namespace qm
