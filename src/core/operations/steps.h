#pragma once
// One change to one file of a data root, and how it is carried out: new
// bytes written atomically and verified, or the file removed. Backups are
// put back the same way, as steps made from their entries.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/operations/backup_manifest.h"

namespace qm {

struct Step {
    enum class Kind { Write, Remove };
    Kind What = Kind::Write;
    std::string Rel;  // relative to the root the step list belongs to
    // Write: the complete new content, as bytes the caller owns, or, when
    // CopiesRoot is set, the file at Rel under it (a backup's copy), read
    // when the step runs.
    std::string_view Data;
    std::string CopiesRoot;
    uint64_t Size = 0;  // Write: how many bytes it writes
    // Write: when not empty, a file that already holds bytes of this
    // fingerprint is left as it is.
    std::string SkipWhenHolding;
    // Write of Data: when not empty, the fingerprint of Data, already taken
    // (a payload file's, checked as it was read), so that it is not taken again.
    std::string Fingerprint;
};

// A write of bytes the caller keeps for as long as the step lives; their
// fingerprint may come with them.
Step writeStep(std::string rel, std::string_view data, std::string fingerprint = {});

// A removal of the file at rel.
Step removeStep(std::string rel);

// A backup's entries as steps: copies under copiesRoot written back unless
// the file already holds them, files recorded as absent removed.
std::vector<Step> stepsFromEntries(const std::string& copiesRoot, const std::vector<BackupEntry>& entries);

Error applyStep(std::string_view root, const Step& step);
// One after the other, stopping at the first failure.
Error applyInOrder(std::string_view root, const std::vector<Step>& steps);

// Forces to the disk what the steps under dataRoot and those under its mod
// folder did: once it returns, a power cut keeps them.
Error makeStepsDurable(std::string_view dataRoot, const std::vector<Step>& steps, const std::vector<Step>& modFolderSteps);

std::vector<std::string> stepRels(const std::vector<Step>& steps);
// The bytes the writes bring in.
uint64_t incomingBytes(const std::vector<Step>& steps);

}  // namespace qm
