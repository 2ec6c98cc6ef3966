#include "core/operations/record_lifecycle.h"

#include "base/path_lexical.h"
#include "core/files/file_write.h"
#include "core/files/held_path.h"
#include "core/files/paths.h"
#include "core/operations/leftovers.h"
#include "core/payload/mod_info.h"
#include "platform/platform.h"

namespace qm {

Error openOperationRecord(std::string_view installerFolder, const Journal& journal) {
    Error e = writeJournal(installerFolder, journal);
    // The record may be in place all the same (a rename done, then an error).
    if (e) (void)removeJournal(installerFolder);
    return e;
}

namespace {

// Removes the judged leftovers (only the fallback files, with fallbacksOnly);
// what stays goes to left. Each is flushed away before the record goes: a
// leftover back after a power cut, with no record, would block every later write.
void removeJudged(const std::vector<Leftover>& removable, bool fallbacksOnly, std::vector<std::string>& left) {
    for (const Leftover& l : removable) {
        if (fallbacksOnly && !l.fallback) continue;
        if (Error e = removeFlushed(l.root, l.path); e && !e.isNotFound()) left.push_back(l.path);
    }
}

// The record goes once nothing is left. Otherwise it stays with what is left,
// and the mark says the operation finished, so that the next start clears
// it instead of offering an undo.
std::vector<std::string> closeRecord(std::string_view installerFolder, const Journal& journal, std::vector<std::string> left) {
    if (left.empty()) {
        if (!removeJournal(installerFolder)) return left;
        left.push_back(joinPath(installerFolder, kJournalFile, kNativeStyle));
    }
    (void)writeJournal(installerFolder, journal, kFinishedFile);
    return left;
}

}  // namespace

std::vector<std::string> closeFinishedOperation(std::string_view installerFolder, const Journal& journal) {
    std::vector<std::string> left;
    // Usually long gone: a plain look first spares judging and holding the way to each.
    std::vector<std::string> fallbacks;
    for (const auto& [root, rels] : {std::pair{journal.DataRoot, &journal.Paths},
                                     std::pair{modFolderOf(journal.DataRoot), &journal.ModFolderPaths}}) {
        for (const std::string& rel : *rels) {
            auto target = confinedPath(root, rel);
            if (!target.ok()) continue;
            const std::string old = target.value() + std::string(kInstallerOldSuffix);
            if (!os::stat(old).error().isNotFound()) fallbacks.push_back(old);
        }
    }
    if (!fallbacks.empty()) {
        // Only a fallback file whose bytes are kept elsewhere goes: a path the
        // operation left as it was may sit beside one that an earlier failure
        // left with the only copy of its bytes.
        std::vector<Leftover> removable;
        std::vector<std::string> kept;
        if (judgeLeftovers(installerFolder, journal, removable, kept)) {
            left = fallbacks;  // judged at the next start
        } else {
            // A success leaves no temporary file of its own.
            removeJudged(removable, true, left);
        }
    }
    return closeRecord(installerFolder, journal, std::move(left));
}

std::vector<std::string> closeRolledBackOperation(std::string_view installerFolder, const Journal& journal) {
    std::vector<Leftover> removable;
    std::vector<std::string> kept, left;
    if (Error e = judgeLeftovers(installerFolder, journal, removable, kept)) {
        left.push_back(e.message());
    } else {
        removeJudged(removable, false, left);
    }
    // A fallback file whose bytes are nowhere else was never this operation's
    // (its own are in its backup): it stays for the player, as before it.
    return closeRecord(installerFolder, journal, std::move(left));
}

Error settleFinishedOperation(std::string_view installerFolder) {
    JournalRead mark = readJournal(installerFolder, kFinishedFile);
    if (!mark.present) return Error();
    JournalRead record = readJournal(installerFolder);
    if (record.present && !record.err && !mark.err && sameOperation(record.journal, mark.journal)) {
        std::vector<std::string> kept;
        if (Error e = clearLeftovers(installerFolder, record.journal, kept)) return e;
        // The clearing takes a while: only the record it was about is
        // removed, never one that an operation started since has written.
        JournalRead again = readJournal(installerFolder);
        if (again.present && !again.err && sameOperation(again.journal, record.journal)) {
            if (Error e = removeJournal(installerFolder)) return e;
        }
    }
    // A mark without its record, or beside another operation's, is stale.
    return removeJournal(installerFolder, kFinishedFile);
}

JournalRead readInterrupted(std::string_view installerFolder) {
    const Error settled = settleFinishedOperation(installerFolder);
    JournalRead record = readJournal(installerFolder);
    if (settled && record.present && !record.err) {
        JournalRead mark = readJournal(installerFolder, kFinishedFile);
        if (mark.present && !mark.err && sameOperation(mark.journal, record.journal)) {
            JournalRead finished;
            finished.err = settled;
            return finished;
        }
    }
    return record;
}

JournalRead peekInterrupted(std::string_view installerFolder) {
    JournalRead record = readJournal(installerFolder);
    if (!record.present || record.err) return record;
    JournalRead mark = readJournal(installerFolder, kFinishedFile);
    if (mark.present && !mark.err && sameOperation(mark.journal, record.journal)) return {};
    return record;
}

}  // namespace qm
