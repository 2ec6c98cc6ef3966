/*
 * Reaches a file below a root by opening folder after folder, each inside the one before, so that
 * the final read, hash or removal works on a bare name in a held folder. holdFolder builds that
 * chain, holdPath adds the file's own name to it, and the helpers after them act on the result.
 * Paths are made absolute and compared as text first, so one that leaves the root is refused
 * before any folder is opened.
 */
#include "core/files/held_path.h"

#include "base/path_lexical.h"
#include "core/files/fingerprint.h"
#include "core/files/paths.h"

namespace qm {

// Climbs one parent at a time until a folder answers; a plain file or a failed query counts as
// missing. A path that is its own parent ends the climb with an error.
Result<std::string> existingAncestor(std::string_view path) {
    auto abs = os::fullPath(path);
    std::string level = abs.valueOr(std::string(path));
    for (;;) {
        auto st = os::statFollow(level);
        if (st.ok() && st.value().isDir) return level;
        std::string parent = parentPath(level, kNativeStyle);
        if (parent == level) return Error::make("no existing ancestor for disk check");
        level = std::move(parent);
    }
}

Result<std::vector<os::Folder>> holdFolder(std::string_view root, std::string_view folder, bool create) {
    auto absRoot = os::fullPath(root);
    if (!absRoot.ok()) return absRoot.error();
    auto absFolder = os::fullPath(folder);
    if (!absFolder.ok()) return absFolder.error();
    auto below = relativePath(absRoot.value(), absFolder.value(), kNativeStyle);
    // For root /a/b and folder /a/c the way down would start with "..", so it is refused here.
    if (!below.ok() || leavesBase(below.value(), kNativeStyle)) return Error::make("path escapes root");
    std::string start = absRoot.value();
    auto first = os::openFolder(start, os::AtPath::Refuse);
    if (!first.ok() && first.error().isNotFound() && create) {
        // Folders above a root that is still to be made are part of the path
        // the player chose, and may be links; from the one that exists down,
        // nothing may be.
        auto anchor = existingAncestor(absRoot.value());
        if (!anchor.ok()) return anchor.error();
        start = anchor.value();
        first = os::openFolder(start, os::AtPath::Follow);
    }
    if (!first.ok()) return first.error();
    // Measured from start, not from the root: if only /a exists and the root is /a/b, folder
    // /a/b/c gives b/c, and the loop makes the root too.
    auto rel = relativePath(start, absFolder.value(), kNativeStyle);
    if (!rel.ok()) return rel.error();
    std::vector<os::Folder> chain;
    chain.push_back(std::move(first.value()));
    if (rel.value() == ".") return chain;
    size_t from = 0;
    const char sep = separatorOf(kNativeStyle);
    // For b/c, from is 0, then 2, then 4, which is past the size of 3 and ends the loop.
    while (from <= rel.value().size()) {
        size_t to = rel.value().find(sep, from);
        if (to == std::string::npos) to = rel.value().size();
        auto next = os::openFolderIn(chain.back(), std::string_view(rel.value()).substr(from, to - from), create);
        if (!next.ok()) return next.error();
        chain.push_back(std::move(next.value()));
        from = to + 1;
    }
    return chain;
}

Result<HeldPath> holdPath(std::string_view root, std::string_view path, bool create) {
    auto abs = os::fullPath(path);
    if (!abs.ok()) return abs.error();
    const std::string parent = parentPath(abs.value(), kNativeStyle);
    // Only a path with a parent has a last name to split off.
    if (parent == abs.value()) return Error::make("path escapes root");
    auto folders = holdFolder(root, parent, create);
    if (!folders.ok()) return folders.error();
    HeldPath out;
    out.folders = std::move(folders.value());
    // A parent such as / already ends in a separator, so none is skipped: /x gives x, and so does
    // /a/x.
    out.name = abs.value().substr(parent.size() + (isSeparator(parent.back(), kNativeStyle) ? 0 : 1));
    out.path = abs.value();
    return out;
}

Error removeHeld(std::string_view root, std::string_view path) {
    auto held = holdPath(root, path);
    if (!held.ok()) return held.error();
    return os::removeIn(held.value().folder(), held.value().name);
}

Error makeDirsHeld(std::string_view root, std::string_view folder) { return holdFolder(root, folder, true).error(); }

Result<std::string> readIn(const os::Folder& folder, std::string_view name, uint64_t limit) {
    auto file = os::openFileIn(folder, name, os::FileMode::Read);
    if (!file.ok()) return file.error();
    return readOpenFile(file.value(), joinPath(folder.path(), name, kNativeStyle), limit);
}

Result<std::string> hashIn(const os::Folder& folder, std::string_view name) {
    auto file = os::openFileIn(folder, name, os::FileMode::Read);
    if (!file.ok()) return file.error();
    return hashOpenFile(file.value());
}

Result<std::string> readHeld(std::string_view root, std::string_view path, uint64_t limit) {
    auto held = holdPath(root, path);
    if (!held.ok()) return held.error();
    return readIn(held.value().folder(), held.value().name, limit);
}

// The file's own folder serves as the root, so the chain is that one folder.
Result<std::string> readHeldInItsFolder(std::string_view path, uint64_t limit) {
    return readHeld(parentPath(path, kNativeStyle), path, limit);
}


}  // namespace qm
