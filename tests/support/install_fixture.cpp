#include "support/install_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/path_lexical.h"
#include "support/payload_fixture.h"

namespace fs = std::filesystem;

namespace qm::test {

InstallFixture::InstallFixture() {
    writePayload(installer());
    makeDirs(mods());
    auto r = ValidateSource(installer());
    EXPECT_FALSE(r.err) << r.err.message();
    if (r.ok()) session = r.value;
}

std::string InstallFixture::under(const std::string& dataRoot, std::string_view rel) const {
    return joinPath(dataRoot, cleanPath(rel, kNativeStyle), kNativeStyle);
}

InstallPlan InstallFixture::plan(const std::string& dataRoot, const ShrineOptions& options, bool withModInfo) const {
    auto r = BuildInstallPlan(session, dataRoot, options, withModInfo);
    EXPECT_FALSE(r.err) << r.err.message();
    return r.value;
}

std::map<std::string, std::string> InstallFixture::files(const std::string& folder) {
    std::map<std::string, std::string> out;
    std::error_code ec;
    const fs::path base = fs::u8path(folder);
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::u8string rel = fs::relative(it->path(), base, ec).generic_u8string();
        const std::string text(reinterpret_cast<const char*>(rel.data()), rel.size());
        out[text] = readFile(std::string(reinterpret_cast<const char*>(it->path().u8string().data()),
                                         it->path().u8string().size()));
    }
    return out;
}

ShrineOptions allShrines(bool enabled, bool bonus) {
    ShrineOptions o;
    o.Enabled.fill(enabled);
    o.ShowBonus.fill(bonus);
    return o;
}

}  // namespace qm::test
