/*
 * Sets up an installer folder with a payload and an empty mods folder, and reads whole folders
 * back so that tests can compare them before and after an operation. The constructor validates the
 * payload into session, which plan() then draws on for each install plan. files() turns a folder
 * into a map of names to bytes, through the platform layer on Windows and through std::filesystem
 * elsewhere.
 */
#include "support/install_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/path_lexical.h"
#include "core/operations/install_execution.h"
#include "platform/platform.h"
#include "support/payload_fixture.h"

namespace fs = std::filesystem;

namespace qm::test {

InstallFixture::InstallFixture() {
    writePayload(installer());
    makeDirs(mods());
    // The payload must be on disk by now, because this reads it. If validation fails, the test is
    // marked failed and session stays empty.
    auto r = ValidateSource(installer());
    EXPECT_FALSE(r.error()) << r.error().message();
    if (r.ok()) session = r.value();
}

std::string InstallFixture::under(const std::string& dataRoot, std::string_view rel) const {
    return joinPath(dataRoot, cleanPath(rel, kNativeStyle), kNativeStyle);
}

InstallPlan InstallFixture::plan(const std::string& dataRoot, const ShrineOptions& options, bool withModInfo) const {
    auto r = BuildInstallPlan(session, dataRoot, options, withModInfo);
    EXPECT_FALSE(r.error()) << r.error().message();
    return r.value();
}

#ifdef _WIN32
namespace {

// Through the seam, whose path calls reach past MAX_PATH, as the standard
// library's do not; entries that are links are left out, as below.
void listFiles(const std::string& folder, const std::string& rel, std::map<std::string, std::string>& out) {
    auto entries = os::listDir(folder);
    if (entries.error()) {
        // A top folder that does not exist counts as empty. A subfolder that is gone by now, or
        // another listing error, fails the test, but the walk goes on with the remaining entries.
        if (!entries.error().isNotFound() || !rel.empty()) ADD_FAILURE() << "cannot list " << folder << ": " << entries.error().message();
        return;
    }
    for (const os::DirEntry& e : entries.value()) {
        if (e.isReparse) continue;
        const std::string path = joinPath(folder, e.name, PathStyle::Windows);
        // Two forms are kept apart: path is the native one used to open the entry, name is the map
        // key with "/". With rel "a" and an entry "b.txt" the key is "a/b.txt".
        const std::string name = rel.empty() ? e.name : rel + "/" + e.name;
        if (e.isDir) {
            listFiles(path, name, out);
            continue;
        }
        auto file = os::openRead(path);
        if (file.error()) {
            ADD_FAILURE() << "cannot read " << path << ": " << file.error().message();
            continue;
        }
        std::string bytes;
        char buffer[65536];
        for (;;) {
            auto n = os::read(file.value(), buffer, sizeof buffer);
            if (n.error() || n.value() == 0) break;
            bytes.append(buffer, n.value());
        }
        out[name] = std::move(bytes);
    }
}

}  // namespace
#endif

std::map<std::string, std::string> InstallFixture::files(const std::string& folder) {
    std::map<std::string, std::string> out;
#ifdef _WIN32
    listFiles(folder, "", out);
#else
    // The error_code forms keep the walk from throwing: a folder that cannot be opened gives an
    // empty map.
    std::error_code ec;
    const fs::path base = fs::u8path(folder);
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // The generic form puts "/" between the parts on every platform, so keys compare equal to
        // those of a plan. The bytes are UTF-8 in char8_t, hence the cast to reach a std::string.
        const std::u8string rel = fs::relative(it->path(), base, ec).generic_u8string();
        const std::string text(reinterpret_cast<const char*>(rel.data()), rel.size());
        out[text] = readFile(std::string(reinterpret_cast<const char*>(it->path().u8string().data()),
                                         it->path().u8string().size()));
    }
#endif
    return out;
}

ShrineOptions allShrines(bool enabled, bool bonus) {
    ShrineOptions o;
    o.Enabled.fill(enabled);
    o.ShowBonus.fill(bonus);
    return o;
}

// ASSERT_FALSE returns from this function only, so after a failed install the calling test runs on
// unless it checks for a fatal failure itself.
void firstInstall(InstallFixture& f, const std::string& dataRoot) {
    const InstallResult r = ExecuteInstall(f.installer(), f.plan(dataRoot, allShrines(true, true), true));
    ASSERT_FALSE(r.err) << r.err.message();
}

}  // namespace qm::test
