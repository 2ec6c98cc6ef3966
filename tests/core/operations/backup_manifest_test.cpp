// A backup's manifest: canonical bytes in the declared order, read back as
// written, and read leniently as older and newer installers write it (keys
// in any letter case, unknown keys ignored, null or absent as empty), while
// a value of the wrong type is an error that names its field.
#include <gtest/gtest.h>

#include <string>

#include "core/operations/backup_manifest.h"

namespace qm {
namespace {

// Holds both kinds of entry: a file that existed, with a size and a 64-character hash, and one
// that did not, with size 0 and an empty hash. ModFolderEntries stays empty, which the test below
// needs to check that its key is left out.
BackupManifest sample() {
    BackupManifest m;
    m.Version = 1;
    m.InstallerFamilyID = "family";
    m.App = "app";
    m.AppVersion = "1.0.1";
    m.ModName = "Talvrin";
    m.ModVersion = "1";
    m.Kind = "BeforeInstall";
    m.CreatedAt = "2026-12-19T03:00:00+09:00";
    m.DataRoot = "C:\\Games\\mods\\Talvrin\\Talvrin.mpq\\data";
    m.TargetMode = "modFolder";
    m.NeverDeleteAutomatically = true;
    m.Entries = {{"hd/a.json", true, 12, std::string(64, 'a')}, {"hd/b.json", false, 0, ""}};
    return m;
}

// Compares field by field with EXPECT, so one run shows each difference. A field added to
// BackupManifest must be added here too, or these comparisons would not notice its loss.
void expectSame(const BackupManifest& a, const BackupManifest& b) {
    EXPECT_EQ(a.Version, b.Version);
    EXPECT_EQ(a.InstallerFamilyID, b.InstallerFamilyID);
    EXPECT_EQ(a.App, b.App);
    EXPECT_EQ(a.AppVersion, b.AppVersion);
    EXPECT_EQ(a.ModName, b.ModName);
    EXPECT_EQ(a.ModVersion, b.ModVersion);
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_EQ(a.CreatedAt, b.CreatedAt);
    EXPECT_EQ(a.DataRoot, b.DataRoot);
    EXPECT_EQ(a.TargetMode, b.TargetMode);
    EXPECT_EQ(a.NeverDeleteAutomatically, b.NeverDeleteAutomatically);
    auto same = [](const std::vector<BackupEntry>& x, const std::vector<BackupEntry>& y) {
        // ASSERT returns from the lambda alone: unequal sizes end this list before an index can
        // run past the shorter one, and the other list is still compared.
        ASSERT_EQ(x.size(), y.size());
        for (size_t i = 0; i < x.size(); ++i) {
            EXPECT_EQ(x[i].Path, y[i].Path);
            EXPECT_EQ(x[i].Existed, y[i].Existed);
            EXPECT_EQ(x[i].Size, y[i].Size);
            EXPECT_EQ(x[i].SHA256, y[i].SHA256);
        }
    };
    same(a.Entries, b.Entries);
    same(a.ModFolderEntries, b.ModFolderEntries);
}

TEST(BackupManifest, WrittenCanonicallyAndReadBackAsWritten) {
    BackupManifest m = sample();
    auto bytes = manifestBytes(m);
    ASSERT_FALSE(bytes.error()) << bytes.error().message();
    // The fields in their declared order, and no mod-folder key without its entries.
    const std::string& text = bytes.value();
    // Each search starts where the last key was found, so a key out of order is not found in the
    // rest of the text. The names carry their quotes, so that "app" does not match inside
    // "appVersion".
    size_t at = 0;
    for (const char* key : {"\"version\"", "\"installerFamilyId\"", "\"app\"", "\"appVersion\"", "\"modName\"",
                            "\"modVersion\"", "\"kind\"", "\"createdAt\"", "\"dataRoot\"", "\"targetMode\"",
                            "\"neverDeleteAutomatically\"", "\"entries\""}) {
        const size_t found = text.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    EXPECT_EQ(text.find(kModFolderEntriesKey), std::string::npos);
    auto read = decodeManifest(text);
    ASSERT_FALSE(read.error()) << read.error().message();
    expectSame(read.value(), m);
    // Equal structs would not show a change in layout or key order; writing the decoded manifest
    // again does.
    EXPECT_EQ(manifestBytes(read.value()).value(), text);  // canonical: the same bytes again

    m.ModFolderEntries = {{"modinfo.json", true, 40, std::string(64, 'b')}};
    auto withModFolder = manifestBytes(m);
    ASSERT_FALSE(withModFolder.error());
    EXPECT_NE(withModFolder.value().find(kModFolderEntriesKey), std::string::npos);
    expectSame(decodeManifest(withModFolder.value()).value(), m);

    // The two lists differ when empty: entries stays in the text as null, while the mod-folder key
    // is left out.
    m.Entries.clear();
    m.ModFolderEntries.clear();
    EXPECT_NE(manifestBytes(m).value().find("\"entries\": null"), std::string::npos) << manifestBytes(m).value();
    EXPECT_EQ(entryPaths(sample().Entries), (std::vector<std::string>{"hd/a.json", "hd/b.json"}));
}

TEST(BackupManifest, ReadAsOtherInstallersWriteIt) {
    // An absent or null field takes its zero value, so {} decodes as version 0 with an empty kind
    // and is no error here; readValidateManifest is the step that refuses a manifest without its
    // family. A null in the list still counts as an entry, so [null] gives 1.
    struct Case {
        const char* name;
        const char* text;
        int64_t version;
        const char* kind;
        size_t entries;
    } cases[] = {
        {"keys in another letter case", R"({"VERSION": 1, "Kind": "BeforeRestore", "ENTRIES": [{"Path": "a", "EXISTED": true}]})", 1,
         "BeforeRestore", 1},
        {"unknown keys", R"({"version": 2, "kind": "x", "comment": {"a": [1]}, "entries": [{"path": "a", "extra": 1}]})", 2, "x", 1},
        {"nulls", R"({"version": null, "kind": null, "entries": null, "modFolderEntries": null})", 0, "", 0},
        {"an empty object", "{}", 0, "", 0},
        {"an entry that is null", R"({"entries": [null]})", 0, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = decodeManifest(c.text);
        ASSERT_FALSE(read.error()) << read.error().message();
        EXPECT_EQ(read.value().Version, c.version);
        EXPECT_EQ(read.value().Kind, c.kind);
        EXPECT_EQ(read.value().Entries.size(), c.entries);
    }
    // The exact key wins over one that differs only in letter case.
    EXPECT_EQ(decodeManifest(R"({"Kind": "other", "kind": "BeforeRemove"})").value().Kind, "BeforeRemove");
}

TEST(BackupManifest, AValueOfTheWrongTypeNamesItsField) {
    // A number that is no 64-bit integer gets another message than a value that is no number: 1.5
    // has a fraction, and 99999999999999999999 is above the largest value, 9223372036854775807.
    // For a field inside an entry the message gives the field's own name, such as size, without
    // its list or index.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {R"({"version": "1"})", "cannot decode manifest field \"version\": expected an integer"},
        {R"({"version": 1.5})", "cannot decode manifest field \"version\": expected a 64-bit integer"},
        {R"({"version": 99999999999999999999})", "cannot decode manifest field \"version\": expected a 64-bit integer"},
        {R"({"kind": 3})", "cannot decode manifest field \"kind\": expected a string"},
        {R"({"neverDeleteAutomatically": "yes"})", "cannot decode manifest field \"neverDeleteAutomatically\": expected true or false"},
        {R"({"entries": {}})", "cannot decode manifest field \"entries\": expected a list of objects"},
        {R"({"entries": [1]})", "cannot decode manifest field \"entries\": expected a list of objects"},
        {R"({"modFolderEntries": "modinfo.json"})", "cannot decode manifest field \"modFolderEntries\": expected a list of objects"},
        {R"({"entries": [{"size": "12"}]})", "cannot decode manifest field \"size\": expected an integer"},
        {R"({"entries": [{"existed": 1}]})", "cannot decode manifest field \"existed\": expected true or false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeManifest(c.text).error().message(), c.message);
    }
    // Malformed text fails as a whole, so the test asks for an error without expecting a field's
    // name.
    EXPECT_TRUE(decodeManifest("{ not json").error());
}

}  // namespace
}  // namespace qm
