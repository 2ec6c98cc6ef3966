#pragma once
// What listings remember of the backup copies they hashed, so that the next
// listing asks each copy only what it is (size, last write, last change,
// and where a query by path tells it, its identity) and reads none whose
// answer is unchanged. Only a cache: missing or damaged it
// costs the hashing again, never a wrong answer, and it is replaced whole.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "platform/platform.h"

namespace qm {

// In the backups folder, beside the backups: files there are no backups.
inline constexpr std::string_view kCheckedCopiesFile = "checked_copies.txt";
// Written and read back once per listing that hashes, to learn the volume's
// own clock.
inline constexpr std::string_view kCheckedCopiesClockFile = "checked_copies.clock";
// 1,000 backups of fifty copies take some 9 MB.
inline constexpr uint64_t kCheckedCopiesLimit = 256u << 20;

class CheckedCopies {
public:
    struct Entry {
        uint64_t size = 0;
        int64_t modifiedNs = 0;
        int64_t changedNs = 0;
        os::FileIdentity identity;
        std::string fingerprint;
        // For a manifest: its bytes as the canonical writer gives them, on one
        // line, so that a listing reads one index instead of every manifest.
        std::string content;
    };

    // The index of the backups folder; empty when missing or damaged.
    explicit CheckedCopies(std::string_view backupsFolder);

    using Entries = std::unordered_map<std::string, Entry>;
    using Known = Entries::value_type;

    // The entry of the copy named key when the disk shows it now as the
    // copy an earlier listing hashed to fingerprint. Safe on any thread.
    const Known* vouchesFor(const std::string& key, const os::FileStatus& now, std::string_view fingerprint) const;

    // The entry of the manifest named key when the disk shows it now as the
    // manifest an earlier listing read: its content stands for its bytes.
    const Known* knownManifest(const std::string& key, const os::FileStatus& now) const;

    // The volume's time before the first hash of a listing, learnt once by
    // the first thread to ask. A copy is remembered only when its last write
    // lies before it, so that a change after the hash always shows as
    // another time, even where the volume's clock ticks coarsely (the
    // "racy" entries of a version-control index). 0 when it cannot tell.
    int64_t hashingSince(std::string_view backupsFolder);

    // What to remember of a copy hashed to fingerprint, which showed the
    // status hashed before and after it was read, when it can be trusted later.
    static std::optional<Entry> toRemember(const os::FileStatus& hashed, std::string fingerprint, int64_t hashingSinceNs);
    static std::optional<Entry> manifestToRemember(const os::FileStatus& read, std::string content, int64_t hashingSinceNs);

    // For the next index, on one thread: an entry vouched for, or one to remember.
    void keep(const Known* vouched) { vouched_.push_back(vouched); }
    void keep(std::string key, Entry remembered);

    // Replaces the index with what this listing kept, when that differs
    // from what was read. A failure leaves the old index, which stays right,
    // and is only reported.
    Error write(std::string_view backupsFolder) const;
    // The same midway through a listing that goes from the newest backup
    // name down, checkedDownTo the last it checked: the entries of the
    // backups it has not come to yet are kept as they were read, so that
    // a listing cut off (the window closed) keeps what it hashed.
    Error writeSoFar(std::string_view backupsFolder, std::string_view checkedDownTo);

private:
    // What this listing vouched for and remembered.
    std::vector<const Known*> kept() const;
    static Error replaceIndex(std::string_view backupsFolder, const std::vector<const Known*>& next);

    Entries read_;
    // What the next index holds: the entries vouched for stay where they
    // were read, so that a listing that hashes nothing copies nothing.
    std::vector<const Known*> vouched_;
    Entries remembered_;
    size_t rememberedWritten_ = 0;
    std::mutex clock_;
    std::optional<int64_t> hashingSinceNs_;
};

// The index's bytes, and the entries they hold: the parse of a damaged or
// foreign text is empty.
std::string checkedCopiesBytes(const std::vector<const CheckedCopies::Known*>& entries);
CheckedCopies::Entries parseCheckedCopies(std::string_view bytes);

}  // namespace qm
