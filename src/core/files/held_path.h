#pragma once
// Files below a root reached without following a link: the folders from the
// root down are opened one inside the other and held while the file is used,
// so that a link or junction put anywhere on the way, even after an earlier
// check by path, is refused instead of followed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/platform.h"

namespace qm {

struct HeldPath {
    std::vector<os::Folder> folders;  // the root (or the nearest existing folder above it) first
    std::string name;                 // the file's own name inside the last folder
    std::string path;                 // the whole path, for messages
    const os::Folder& folder() const { return folders.back(); }
};

// Holds the way from root to the folder that holds path, which lies below
// root. With create, missing folders are made, root too: a root that does
// not exist yet is reached from the nearest folder above it that does.
Result<HeldPath> holdPath(std::string_view root, std::string_view path, bool create = false);

// Holds the way from root to folder itself (root or below it).
Result<std::vector<os::Folder>> holdFolder(std::string_view root, std::string_view folder, bool create = false);

// The nearest folder at or above path that exists.
Result<std::string> existingAncestor(std::string_view path);

// One-shot helpers for a single question about one file; a caller with
// several questions holds the path once and asks in its folder.
// Removes the file at path.
Error removeHeld(std::string_view root, std::string_view path);
// Makes folder and every missing folder on the way from root.
Error makeDirsHeld(std::string_view root, std::string_view folder);
// The whole file at path, refused past limit as readWholeFile refuses it.
Result<std::string> readHeld(std::string_view root, std::string_view path, uint64_t limit);

// The whole file at path, holding only the folder it lies in, as a change of
// another program's file does (that folder may be anywhere): a link in the
// folder's place or the file's is refused, as by the change itself.
Result<std::string> readHeldInItsFolder(std::string_view path, uint64_t limit);

// The same, for a file in a folder already held.
Result<std::string> readIn(const os::Folder& folder, std::string_view name, uint64_t limit);
Result<std::string> hashIn(const os::Folder& folder, std::string_view name);

}  // namespace qm
