#include "core/operations/remove_execution.h"

#include <algorithm>
#include <set>

#include "base/path_lexical.h"
#include "core/files/file_write.h"
#include "core/files/held_path.h"
#include "core/files/paths.h"
#include "core/operations/backup_store.h"
#include "core/operations/journal.h"
#include "core/payload/mod_info.h"
#include "platform/platform.h"

namespace qm {

namespace {

constexpr OperationTexts kRemoveTexts{
    .changedBefore = "target changed after preflight; remove stopped",
    .changedDuringBackup = "target changed during backup; no files were removed",
    .room = kPlannedChangeRoomTexts,
    .rolledBack = "remove failed and was rolled back: %w",
    .rollbackFailed = "remove failed: %v; rollback also failed: %v",
};

GuardedChange changeOf(const RemovePlan& plan) {
    GuardedChange change;
    change.Operation = kOperationRemove;
    change.BackupKind = kKindBeforeRemove;
    change.DataRoot = plan.DataRoot;
    for (const WriteOp& w : plan.Writes) change.Steps.push_back(writeStep(w.Rel, w.Data));
    for (const std::string& rel : plan.Removals) change.Steps.push_back(removeStep(rel));
    for (const std::string& rel : plan.ModFolderRemovals) change.ModFolderSteps.push_back(removeStep(rel));
    change.Planned = plan.PreSnapshot;
    change.ModFolderPlanned = plan.ModFolderSnapshot;
    return change;
}

// The folders on the way to each removed file below top (and top itself
// when withTop), deepest first, and the removal of each tried. A folder that
// still holds anything refuses; it stays, as does everything above it.
void removeEmptyFolders(const std::string& top, bool withTop, const std::vector<std::string>& removedPaths) {
    std::set<std::string> folders;
    for (const std::string& path : removedPaths) {
        for (std::string f = parentPath(path, kNativeStyle); f.size() > top.size(); f = parentPath(f, kNativeStyle)) {
            folders.insert(f);
        }
    }
    if (withTop) folders.insert(top);
    // A folder's path is longer than its parent's: the longest go first.
    std::vector<std::string> deepestFirst(folders.begin(), folders.end());
    std::stable_sort(deepestFirst.begin(), deepestFirst.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    const std::string base = withTop ? parentPath(top, kNativeStyle) : top;
    for (const std::string& folder : deepestFirst) {
        const std::string parent = parentPath(folder, kNativeStyle);
        auto held = holdFolder(base, parent);
        if (!held.ok()) continue;
        const std::string name = folder.substr(parent.size() + (parent.back() == separatorOf(kNativeStyle) ? 0 : 1));
        if (!os::removeFolderIn(held.value().back(), name)) (void)os::flushFolder(held.value().back());
    }
}

}  // namespace

RemoveResult ExecuteRemove(std::string_view backupRoot, const RemovePlan& plan) {
    RemoveResult out;
    static_cast<OperationOutcome&>(out) = RunGuardedChange(backupRoot, changeOf(plan), kRemoveTexts);
    if (out.err) return out;
    std::vector<std::string> removed;
    for (const std::string& rel : plan.Removals) {
        if (auto p = confinedPath(plan.DataRoot, rel); p.ok()) removed.push_back(p.value());
    }
    const std::string modFolder = modFolderOf(plan.DataRoot);
    for (const std::string& rel : plan.ModFolderRemovals) {
        if (auto p = confinedPath(modFolder, rel); p.ok()) removed.push_back(p.value());
    }
    if (isInModFolder(plan.DataRoot)) {
        // Up to the mod folder (mods\<name>), never above it.
        const std::string named = parentPath(modFolder, kNativeStyle);
        removeEmptyFolders(named, true, removed);
        out.ModFolderRemoved = os::stat(named).error().isNotFound();
    } else {
        // The data root the player named stays.
        removeEmptyFolders(plan.DataRoot, false, removed);
    }
    return out;
}

}  // namespace qm
