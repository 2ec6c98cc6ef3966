#pragma once
// An installer folder with a fresh payload beside a game folder, for tests
// that run whole installs and restores on real folders.

#include <map>
#include <string>

#include "core/operations/install_plan.h"
#include "support/temp_dir.h"

namespace qm::test {

class InstallFixture {
public:
    InstallFixture();

    std::string installer() const { return dir / "installer"; }
    std::string mods() const { return dir / "game/mods"; }
    // A native path under the data root for a "/" relative path.
    std::string under(const std::string& dataRoot, std::string_view rel) const;

    // Plans with an inspected payload; fails the test on error.
    InstallPlan plan(const std::string& dataRoot, const ShrineOptions& options, bool withModInfo = false) const;

    // Every regular file below folder, relative with "/", to its bytes.
    static std::map<std::string, std::string> files(const std::string& folder);

    TempDir dir;
    std::optional<SourceSession> session;
};

ShrineOptions allShrines(bool enabled, bool bonus);

// A first install of every shrine with its value, modinfo.json included;
// fails the test on error.
void firstInstall(InstallFixture& f, const std::string& dataRoot);

}  // namespace qm::test
