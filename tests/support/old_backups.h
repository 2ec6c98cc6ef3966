#pragma once
// Real backups (copies, manifest, markers) whose manifests name the times a
// test chooses, of two targets, for the tidying's tests: the rule reads
// only the listed time, so a backup "made" a year ago is one made now whose
// manifest says so.

#include <cstddef>
#include <string>
#include <vector>

namespace qm::test {

// RFC 3339 text, in UTC, of the instant days before now.
std::string daysAgo(double days);

// One backup of hd/a.json under dataRoot (written first with bytes),
// its manifest's time then set to createdAt; the backup's folder.
std::string makeBackupAt(const std::string& installer, const std::string& dataRoot, const std::string& createdAt,
                         const std::string& bytes);

// Twenty-nine backups of two targets, and which of them the rule keeps.
struct OldBackups {
    std::string installer, targetA, targetB;
    std::vector<std::string> kept;     // the rule keeps these
    std::vector<std::string> offered;  // and offers these
    explicit OldBackups(const std::string& dir) : OldBackups(dir + "/installer", dir + "/game/mods") {}
    // The targets are mod folders A and B in mods; each copy holds copyBytes bytes and a few more.
    OldBackups(const std::string& installerFolder, const std::string& mods, size_t copyBytes = 5000);
};

// The folders in <installer>/backups, listed or not.
std::vector<std::string> foldersInBackups(const std::string& installer);

// After a tidying of f cut off anywhere: every folder in the backups is a
// whole listed backup, and every one the rule keeps is listed. Empty when so.
std::string wholeOrGoneProblem(const OldBackups& f);

// The next start finishes what was cut off, and the next tidying leaves
// exactly the kept backups, with nothing beside them. Empty when so.
std::string nextStartProblem(const OldBackups& f);

}  // namespace qm::test
