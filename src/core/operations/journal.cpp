/*
 * Turns a Journal into a JSON record in the installer folder and back, refusing on reading what
 * does not fit. startJournal fills a Journal in memory, and writeJournal puts it on disk under a
 * temporary name, renames it and flushes the folder. readJournal looks for the file, reads it up
 * to a limit and hands the bytes to decode, which checks each field before the caller may act on
 * it. The same functions serve the record and the finished mark, told apart by the name passed in,
 * and sameOperation compares the two.
 */
#include "core/operations/journal.h"

#include "base/path_lexical.h"
#include "core/app_info.h"
#include "core/operations/backup_store.h"
#include "core/files/file_write.h"
#include "core/files/held_path.h"
#include "core/json/json.h"
#include "core/payload/mod_info.h"
#include "core/files/paths.h"
#include "core/operations/time_text.h"
#include "platform/platform.h"

namespace qm {

namespace {

std::string journalPath(std::string_view installerFolder, std::string_view name) {
    return joinPath(installerFolder, name, kNativeStyle);
}

JsonValue textList(const std::vector<std::string>& items) {
    JsonArray list;
    for (const std::string& s : items) list.emplace_back(s);
    return JsonValue(std::move(list));
}

// Null stands for both a missing key and a value of another kind, so callers report the two with
// one message.
const JsonValue* member(const JsonObject& o, std::string_view key, JsonValue::Kind kind) {
    const JsonValue* v = o.find(key) == o.end() ? nullptr : &o.find(key)->second;
    return v != nullptr && v->kind() == kind ? v : nullptr;
}

Error readText(const JsonObject& o, std::string_view key, std::string& out) {
    const JsonValue* v = member(o, key, JsonValue::Kind::String);
    if (v == nullptr) return errorf("operation record field \"%s\" is missing or not text", key);
    out = v->asString();
    return Error();
}

// Items are appended as they are checked, so a failure midway leaves the earlier ones in out;
// readJournal discards the whole Journal then.
Error readTextList(const JsonObject& o, std::string_view key, std::vector<std::string>& out) {
    const JsonValue* v = member(o, key, JsonValue::Kind::Array);
    if (v == nullptr) return errorf("operation record field \"%s\" is missing or not a list", key);
    for (const JsonValue& item : v->asArray()) {
        if (!item.isString()) return errorf("operation record field \"%s\" holds something other than text", key);
        out.push_back(item.asString());
    }
    return Error();
}

// Each path in its clean form, as the backup manifest keeps them.
Error checkPaths(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) {
        auto clean = cleanRel(p);
        // A path that cleaning would alter is refused, not corrected, so later code can use the
        // recorded text as it stands.
        if (!clean.ok() || clean.value() != p) return errorf("operation record names an unsafe path: %s", p);
    }
    return Error();
}

// Fills j while checking it, so j means nothing unless the returned Error is empty.
Error decode(std::string_view installerFolder, std::string_view bytes, Journal& j) {
    auto doc = parseJSONStrict(bytes);
    if (!doc.ok()) return doc.error();
    if (!doc.value()) return Error::make("operation record is empty");
    const JsonObject& o = doc.value()->asObject();
    const JsonValue* version = member(o, "journalVersion", JsonValue::Kind::Number);
    // The number is compared as written: with version 1 the text 1 passes, while 1.0 or 1e0 is
    // refused.
    if (version == nullptr || version->asNumber().literal != std::to_string(kJournalVersion)) {
        return Error::make("operation record version is not supported");
    }
    std::string family;
    if (Error e = readText(o, "installerFamilyId", family)) return e;
    if (family != kInstallerFamilyId) return Error::make("operation record is of another installer");
    for (const auto& [key, field] : {std::pair{"operation", &j.Operation}, std::pair{"startedAt", &j.StartedAt},
                                     std::pair{"dataRoot", &j.DataRoot}, std::pair{"backupFolder", &j.BackupFolder}}) {
        if (Error e = readText(o, key, *field)) return e;
    }
    if (Error e = readTextList(o, "paths", j.Paths)) return e;
    if (Error e = readTextList(o, "modFolderPaths", j.ModFolderPaths)) return e;

    if (j.Operation != kOperationInstall && j.Operation != kOperationRestore && j.Operation != kOperationRemove) {
        return errorf("operation record names an unknown operation: %s", j.Operation);
    }
    if (!isAbsoluteDataRoot(j.DataRoot)) return Error::make("operation record dataRoot is not absolute");
    // The backup is what a recovery restores from, so a record may not point it at a folder
    // elsewhere.
    if (!isInsideBackups(installerFolder, j.BackupFolder)) {
        return Error::make("operation record backup is outside installer backups");
    }
    if (Error e = checkPaths(j.Paths)) return e;
    for (const std::string& p : j.ModFolderPaths) {
        // An empty list passes for any data root; one entry passes when it equals kModInfoFile and
        // the data root lies in a mod folder.
        if (p != kModInfoFile || !isInModFolder(j.DataRoot)) return errorf("operation record names an unsafe path: %s", p);
    }
    return Error();
}

}  // namespace

Journal startJournal(std::string_view operation, std::string_view dataRoot, std::string_view backupFolder,
                     std::vector<std::string> paths, std::vector<std::string> modFolderPaths) {
    Journal j;
    j.Operation = operation;
    auto now = os::localNow();
    // Without a local time StartedAt stays empty and the operation can still be recorded: readText
    // accepts empty text.
    if (now.ok()) j.StartedAt = rfc3339(now.value());
    j.DataRoot = dataRoot;
    j.BackupFolder = backupFolder;
    j.Paths = std::move(paths);
    j.ModFolderPaths = std::move(modFolderPaths);
    return j;
}

Error writeJournal(std::string_view installerFolder, const Journal& journal, std::string_view name) {
    // decode requires each of these keys with its type, so a key renamed or dropped here must
    // change there too.
    auto bytes = jsonBytes(JsonRecord{
        {"journalVersion", kJournalVersion},
        {"installerFamilyId", std::string(kInstallerFamilyId)},
        {"operation", journal.Operation},
        {"startedAt", journal.StartedAt},
        {"dataRoot", journal.DataRoot},
        {"backupFolder", journal.BackupFolder},
        {"paths", textList(journal.Paths)},
        {"modFolderPaths", textList(journal.ModFolderPaths)},
    });
    if (!bytes.ok()) return bytes.error();
    // Written beside and renamed into place: a crash while it is written
    // leaves no half record, only a temporary file the next write replaces.
    const std::string tmp = std::string(name) + std::string(kInstallerTmpSuffix);
    auto folder = holdFolder(installerFolder, installerFolder);
    if (!folder.ok()) return folder.error();
    const os::Folder& held = folder.value().back();
    Error e = writeNewFileIn(held, tmp, bytes.value());
    // If the rename succeeds and the folder flush below fails, an error is returned with the
    // record already in place; openOperationRecord removes it for that reason.
    if (!e) e = os::renameIn(held, tmp, name);
    if (e) {
        (void)os::removeIn(held, tmp);
        return e;
    }
    // The record's name reaches the disk before anything relies on it: on
    // another disk the changes it covers may well get there first.
    return os::flushFolder(held);
}

Error removeJournal(std::string_view installerFolder, std::string_view name) {
    // A removal lost to a power cut would offer to undo what succeeded.
    Error e = removeFlushed(installerFolder, journalPath(installerFolder, name));
    // A record already gone counts as removed, so a repeated call succeeds.
    return e && !e.isNotFound() ? e : Error();
}

// The lists are compared in order: a, b differs from b, a. A mark still matches its record because
// closeFinishedOperation writes it from the same Journal.
bool sameOperation(const Journal& a, const Journal& b) {
    return a.Operation == b.Operation && a.StartedAt == b.StartedAt && a.DataRoot == b.DataRoot &&
           a.BackupFolder == b.BackupFolder && a.Paths == b.Paths && a.ModFolderPaths == b.ModFolderPaths;
}

JournalRead readJournal(std::string_view installerFolder, std::string_view name) {
    JournalRead out;
    const std::string path = journalPath(installerFolder, name);
    auto st = os::stat(path);
    // Only a file known to be absent gives present = false; any other stat failure, such as denied
    // access, is reported as a record that cannot be read.
    if (!st.ok() && st.error().isNotFound()) return out;
    out.present = true;
    if (!st.ok()) {
        out.err = st.error();
        return out;
    }
    auto bytes = readWholeFile(path, kJournalFileLimit);
    if (!bytes.ok()) {
        out.err = bytes.error();
        return out;
    }
    if (Error e = decode(installerFolder, bytes.value(), out.journal)) {
        // Drops the fields decoded before the failure, so a caller that overlooks err finds no
        // half-filled paths to act on.
        out.journal = {};
        out.err = errorf("%s: %w", path, e);
    }
    return out;
}

}  // namespace qm
