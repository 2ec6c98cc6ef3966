#pragma once
// What a kill in the middle of an install leaves, made on purpose: the
// install's backup and record, ten files written, one half-written temporary
// file, and one target moved aside as the fallback file.

#include <gtest/gtest.h>

#include <string>

#include "core/operations/install_plan.h"
#include "core/operations/journal.h"
#include "support/install_fixture.h"
#include "support/outcome_checks.h"

namespace qm::test {

// Returns the record as the next start reads it.
Journal leaveInterruptedInstall(const std::string& installer, const std::string& root, const InstallPlan& next);

// A first install of every shrine, its files as before, and the plan of a
// second install (every shrine off) as next: what the tests of the operation
// record, its leftovers and the recovery start from. No fault is armed
// before or after a test.
class InstalledTarget : public ::testing::Test, public InstallFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string journalPath() const;
    // The second install cut off as a kill would leave it.
    Journal interruptedInstall() { return leaveInterruptedInstall(installer(), root, next); }

    std::string root;
    Files before;
    InstallPlan next;
};

}  // namespace qm::test
