/*
 * Builds on disk the state of an install stopped partway: the real backup, journal and write calls
 * do the first part, and the rest is placed by hand. InstalledTarget prepares the ground with a
 * finished first install, so that the second one has files to back up and move aside.
 */
#include "support/interrupted.h"

#include <gtest/gtest.h>

#include "base/path_lexical.h"
#include "core/operations/backup_store.h"
#include "core/files/file_write.h"
#include "core/game/target_resolution.h"
#include "core/operations/install_execution.h"
#include "platform/fault_injection.h"
#include "support/temp_dir.h"

namespace qm::test {

Journal leaveInterruptedInstall(const std::string& installer, const std::string& root, const InstallPlan& next) {
    const auto under = [&](const std::string& rel) { return joinPath(root, cleanPath(rel, kNativeStyle), kNativeStyle); };
    BackupResult backup = CreateBackup(installer, root, kKindBeforeInstall, planRels(next.Writes));
    EXPECT_FALSE(backup.err) << backup.err.message();
    EXPECT_FALSE(writeJournal(installer, startJournal(kOperationInstall, root, backup.Folder, planRels(next.Writes), {})));
    // Writes 0 to 9 are complete, 10 has seven bytes under its temporary name, and 11 exists only
    // under its fallback name. So next needs at least twelve writes, and target 11 must already be
    // there to be read.
    for (size_t i = 0; i < 10; ++i) EXPECT_FALSE(atomicWrite(root, under(next.Writes[i].Rel), next.Writes[i].Data));
    writeFile(under(next.Writes[10].Rel) + std::string(kInstallerTmpSuffix), next.Writes[10].Data.substr(0, 7));
    const std::string moved = under(next.Writes[11].Rel);
    writeFile(moved + std::string(kInstallerOldSuffix), readFile(moved));
    removeTree(moved);
    return readJournal(installer).journal;
}

void InstalledTarget::SetUp() {
    os::fault::reset();
    root = ResolveTarget(mods(), true).value();
    ASSERT_FALSE(ExecuteInstall(installer(), plan(root, allShrines(true, true), true)).err);
    before = files(root);
    next = plan(root, allShrines(false, false));
}

void InstalledTarget::TearDown() { os::fault::reset(); }

std::string InstalledTarget::journalPath() const { return installer() + "/" + std::string(kJournalFile); }

}  // namespace qm::test
