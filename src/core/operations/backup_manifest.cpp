/*
 * Converts a BackupManifest to JSON bytes and back. Writing builds a record in a fixed member
 * order and hands it to jsonBytes. Reading parses the bytes, then small readers each look up a key
 * through member and fill one field, and the first error ends the decoding. Versions, paths and
 * hashes are carried over as they stand; judging them is left to the caller.
 */
#include "core/operations/backup_manifest.h"

#include <charconv>

#include "base/text.h"
#include "core/json/json.h"

namespace qm {

namespace {

// The keys written here must stay the same as those readEntry looks up, or a manifest would lose
// fields on its way back.
JsonValue entryList(const std::vector<BackupEntry>& entries) {
    // readEntries takes null for an empty list, so the round trip still gives no entries.
    if (entries.empty()) return JsonValue();  // null
    JsonArray list;
    for (const BackupEntry& e : entries) {
        list.push_back(JsonRecord{{"path", e.Path}, {"existed", e.Existed}, {"size", e.Size}, {"sha256", e.SHA256}});
    }
    return JsonValue(std::move(list));
}

}  // namespace

std::vector<std::string> entryPaths(const std::vector<BackupEntry>& entries) {
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const BackupEntry& e : entries) paths.push_back(e.Path);
    return paths;
}

Result<std::string> manifestBytes(const BackupManifest& m) {
    JsonRecord record{
        {"version", m.Version},
        {"installerFamilyId", m.InstallerFamilyID},
        {"app", m.App},
        {"appVersion", m.AppVersion},
        {"modName", m.ModName},
        {"modVersion", m.ModVersion},
        {"kind", m.Kind},
        {"createdAt", m.CreatedAt},
        {"dataRoot", m.DataRoot},
        {"targetMode", m.TargetMode},
        {"neverDeleteAutomatically", m.NeverDeleteAutomatically},
        {"entries", entryList(m.Entries)},
    };
    // A missing key also reads back as an empty list, so leaving it out loses nothing.
    if (!m.ModFolderEntries.empty()) record.emplace_back(kModFolderEntriesKey, entryList(m.ModFolderEntries));
    return jsonBytes(JsonValue(std::move(record)));
}

namespace {

// The member for a field: the exact key first, else one that differs only in letter case.
const JsonValue* member(const JsonObject& o, std::string_view key) {
    auto exact = o.find(key);
    if (exact != o.end()) return &exact->second;
    // If several keys differ from the wanted one only in case, the first in the object's iteration
    // order wins.
    for (const auto& [k, v] : o) {
        if (equalFold(k, key)) return &v;
    }
    return nullptr;
}

Error typeError(std::string_view key, const char* want) {
    return errorf("cannot decode manifest field \"%s\": expected %s", key, want);
}

// out is assigned only from a real string. On null, an absent key or an error it keeps what it
// held, which for a fresh manifest is the default.
Error readText(const JsonObject& o, std::string_view key, std::string& out) {
    const JsonValue* v = member(o, key);
    if (v == nullptr || v->isNull()) return Error();
    if (!v->isString()) return typeError(key, "a string");
    out = v->asString();
    return Error();
}

Error readBool(const JsonObject& o, std::string_view key, bool& out) {
    const JsonValue* v = member(o, key);
    if (v == nullptr || v->isNull()) return Error();
    if (v->kind() != JsonValue::Kind::Bool) return typeError(key, "true or false");
    out = v->asBool();
    return Error();
}

Error readInt(const JsonObject& o, std::string_view key, int64_t& out) {
    const JsonValue* v = member(o, key);
    if (v == nullptr || v->isNull()) return Error();
    // Expects the kind that carries the literal text. A value built in memory as Int would be
    // refused, although manifestBytes may write one.
    if (v->kind() != JsonValue::Kind::Number) return typeError(key, "an integer");
    const std::string& lit = v->asNumber().literal;
    int64_t n = 0;
    const auto r = std::from_chars(lit.data(), lit.data() + lit.size(), n);
    // Both tests are needed. "1.5" and "1e3" parse as 1 without an error but leave r.ptr short of
    // the end, while 9223372036854775808 is used up whole and reported as out of range. Parsing
    // into n keeps such a partial result out of the field.
    if (r.ec != std::errc() || r.ptr != lit.data() + lit.size()) return typeError(key, "a 64-bit integer");
    out = n;
    return Error();
}

Error readEntry(const JsonValue& v, std::string_view key, BackupEntry& e) {
    // A null element stays in the list as an entry with default fields; it is not skipped.
    if (v.isNull()) return Error();
    if (!v.isObject()) return typeError(key, "a list of objects");
    const JsonObject& o = v.asObject();
    if (Error err = readText(o, "path", e.Path)) return err;
    if (Error err = readBool(o, "existed", e.Existed)) return err;
    if (Error err = readInt(o, "size", e.Size)) return err;
    return readText(o, "sha256", e.SHA256);
}

Error readEntries(const JsonObject& o, std::string_view key, std::vector<BackupEntry>& out) {
    const JsonValue* entries = member(o, key);
    if (entries == nullptr || entries->isNull()) return Error();
    if (!entries->isArray()) return typeError(key, "a list of objects");
    for (const JsonValue& v : entries->asArray()) {
        BackupEntry e;
        // key only serves the message for an element that is not an object; errors inside an entry
        // name the inner field, such as "size".
        if (Error err = readEntry(v, key, e)) return err;
        // Entries read before a later failure stay in out, which does no harm because
        // decodeManifest then returns the error and drops the manifest.
        out.push_back(std::move(e));
    }
    return Error();
}

}  // namespace

Result<BackupManifest> decodeManifest(std::string_view bytes) {
    auto doc = parseJSONStrict(bytes);
    if (!doc.ok()) return doc.error();
    BackupManifest m;
    // A parse can succeed without yielding a value. The result is then a manifest of defaults,
    // with version 0 and empty texts, and not an error.
    if (!doc.value()) return m;
    const JsonObject& o = doc.value()->asObject();
    // The table holds pointers into m, so m must stay in place until the loop over it has
    // finished.
    const std::pair<const char*, std::string*> texts[] = {
        {"installerFamilyId", &m.InstallerFamilyID}, {"app", &m.App}, {"appVersion", &m.AppVersion},
        {"modName", &m.ModName}, {"modVersion", &m.ModVersion}, {"kind", &m.Kind}, {"createdAt", &m.CreatedAt},
        {"dataRoot", &m.DataRoot}, {"targetMode", &m.TargetMode},
    };
    if (Error e = readInt(o, "version", m.Version)) return e;
    for (const auto& [key, field] : texts) {
        if (Error e = readText(o, key, *field)) return e;
    }
    if (Error e = readBool(o, "neverDeleteAutomatically", m.NeverDeleteAutomatically)) return e;
    if (Error e = readEntries(o, "entries", m.Entries)) return e;
    if (Error e = readEntries(o, kModFolderEntriesKey, m.ModFolderEntries)) return e;
    return m;
}

}  // namespace qm
