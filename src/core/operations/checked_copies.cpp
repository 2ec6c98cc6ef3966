/*
 * Keeps an index of backup files already hashed, so that later listings can skip reading them. The
 * constructor loads the index into read_; a listing then asks vouchesFor or knownManifest whether
 * an entry still fits a file's present status, and hands entries to carry over or newly made ones
 * to keep. write and writeSoFar turn these into checksummed text and put it in place by a rename.
 * Entries vouched for are pointers into read_, so read_ must stay unchanged after loading.
 */
#include "core/operations/checked_copies.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "base/path_lexical.h"
#include "core/files/file_write.h"
#include "core/files/fingerprint.h"
#include "core/files/held_path.h"

namespace qm {

namespace {

constexpr std::string_view kHeader = "quillmere checked copies 2 ";

// Catches a torn or damaged write, not a forger: whoever can write the
// index can write the backups too.
uint64_t checksumOf(std::string_view bytes) {
    // Both numbers belong to the file format: with either changed, an index already on disk fails
    // its checksum and parses as empty.
    uint64_t h = 1469598103934665603u;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211u;
    }
    return h;
}

// Takes one number and the space behind it off the front of line. The digits must fill the whole
// field, so "12x " is refused, as is a value too large for T; line moves on only on success.
template <class T>
bool takeNumber(std::string_view& line, T& out, int base = 10) {
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + space, out, base);
    if (ec != std::errc() || end != line.data() + space) return false;
    line.remove_prefix(space + 1);
    return true;
}

bool isFingerprint(std::string_view s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string checkedCopiesBytes(const std::vector<const CheckedCopies::Known*>& entries) {
    std::vector<const CheckedCopies::Known*> sorted = entries;
    // The maps have no fixed order, so sorting by key makes the bytes depend on the entries alone.
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string body;
    body.reserve(entries.size() * 160);
    for (const auto* e : sorted) {
        const CheckedCopies::Entry& v = e->second;
        for (const std::string& field : {std::to_string(v.size), std::to_string(v.modifiedNs), std::to_string(v.changedNs),
                                         std::to_string(v.identity.volume), std::to_string(v.identity.file)}) {
            body += field;
            body += ' ';
        }
        body += v.fingerprint;
        body += ' ';
        // The key follows the fixed fields because it may hold spaces itself; a tab or the newline
        // ends it.
        body += e->first;
        if (!v.content.empty()) {
            body += '\t';
            body += v.content;
        }
        body += '\n';
    }
    char sum[17];
    const uint64_t h = checksumOf(body);
    // Highest four bits first, zero-padded: 0x1f becomes fourteen zeros and "1f", the 16 digits
    // the parse insists on.
    for (int i = 0; i < 16; ++i) sum[i] = "0123456789abcdef"[(h >> (60 - 4 * i)) & 0xf];
    sum[16] = '\0';
    return std::string(kHeader) + sum + "\n" + body;
}

// All or nothing: one bad line also discards the entries parsed before it.
CheckedCopies::Entries parseCheckedCopies(std::string_view bytes) {
    CheckedCopies::Entries out;
    if (!bytes.starts_with(kHeader)) return {};
    bytes.remove_prefix(kHeader.size());
    const size_t eol = bytes.find('\n');
    if (eol == std::string_view::npos) return {};
    const std::string_view sum = bytes.substr(0, eol);
    uint64_t recorded = 0;
    const auto [end, ec] = std::from_chars(sum.data(), sum.data() + sum.size(), recorded, 16);
    if (ec != std::errc() || end != sum.data() + sum.size() || sum.size() != 16) return {};
    std::string_view body = bytes.substr(eol + 1);
    if (checksumOf(body) != recorded) return {};
    while (!body.empty()) {
        const size_t next = body.find('\n');
        if (next == std::string_view::npos) return {};
        std::string_view line = body.substr(0, next);
        body.remove_prefix(next + 1);
        CheckedCopies::Entry e;
        if (!takeNumber(line, e.size) || !takeNumber(line, e.modifiedNs) || !takeNumber(line, e.changedNs) ||
            !takeNumber(line, e.identity.volume) ||
            !takeNumber(line, e.identity.file)) {
            return {};
        }
        // 66 is the 64 digits of the fingerprint, a space and at least one byte of key.
        if (line.size() < 66 || !isFingerprint(line.substr(0, 64)) || line[64] != ' ') return {};
        e.fingerprint = std::string(line.substr(0, 64));
        std::string_view rest = line.substr(65);
        const size_t tab = rest.find('\t');
        if (tab != std::string_view::npos) {
            e.content = std::string(rest.substr(tab + 1));
            rest = rest.substr(0, tab);
            // The writer leaves out the tab when there is no content, so a tab with nothing behind
            // it is not its output.
            if (e.content.empty()) return {};
        }
        std::string key(rest);
        if (key.empty()) return {};
        out.insert_or_assign(std::move(key), std::move(e));
    }
    return out;
}

CheckedCopies::CheckedCopies(std::string_view backupsFolder) {
    auto folder = os::openFolder(backupsFolder, os::AtPath::Refuse);
    if (!folder.ok()) return;
    auto bytes = readIn(folder.value(), kCheckedCopiesFile, kCheckedCopiesLimit);
    if (bytes.ok()) read_ = parseCheckedCopies(bytes.value());
}

const CheckedCopies::Known* CheckedCopies::vouchesFor(const std::string& key, const os::FileStatus& now,
                                                      std::string_view fingerprint) const {
    const auto it = read_.find(key);
    // A last write of 0 counts as no answer and never vouches; toRemember refuses it too.
    if (it == read_.end() || !now.isRegular || now.modifiedNs == 0) return nullptr;
    const Entry& e = it->second;
    if (e.size != now.size || e.modifiedNs != now.modifiedNs || e.changedNs != now.changedNs || e.fingerprint != fingerprint) {
        return nullptr;
    }
    // A query by path on Windows tells no identity; there the change time,
    // which a file put in the copy's place brings its own of, stands for it.
    if (now.identity.known() && !(e.identity == now.identity)) return nullptr;
    return &*it;
}

const CheckedCopies::Known* CheckedCopies::knownManifest(const std::string& key, const os::FileStatus& now) const {
    const auto it = read_.find(key);
    if (it == read_.end() || it->second.content.empty()) return nullptr;
    const Entry& e = it->second;
    // Passing the entry's own fingerprint makes that comparison hold, so the status alone decides.
    return vouchesFor(key, now, e.fingerprint);
}

// Writes a tiny file, closes it and takes its last write as the volume's time. The lock makes
// other threads wait for that one answer.
int64_t CheckedCopies::hashingSince(std::string_view backupsFolder) {
    std::lock_guard lock(clock_);
    if (hashingSinceNs_) return *hashingSinceNs_;
    // Set before the first step that can fail, so a failure is remembered as 0 and not tried
    // again.
    hashingSinceNs_ = 0;
    auto folder = os::openFolder(backupsFolder, os::AtPath::Refuse);
    if (!folder.ok()) return 0;
    // A clock file a cut-off listing left is only ever ours.
    (void)os::removeIn(folder.value(), kCheckedCopiesClockFile);
    auto file = os::openFileIn(folder.value(), kCheckedCopiesClockFile, os::FileMode::CreateNew);
    if (!file.ok()) return 0;
    // The time a volume gives a file can wait for its handle to close.
    const bool written = !os::writeAll(file.value(), "t", 1) && !os::close(file.value());
    auto st = os::statIn(folder.value(), kCheckedCopiesClockFile);
    (void)os::removeIn(folder.value(), kCheckedCopiesClockFile);
    if (written && st.ok()) hashingSinceNs_ = st.value().modifiedNs;
    return *hashingSinceNs_;
}

std::optional<CheckedCopies::Entry> CheckedCopies::toRemember(const os::FileStatus& hashed, std::string fingerprint,
                                                              int64_t hashingSinceNs) {
    // The times must be strictly earlier: with hashingSinceNs 1000, a last write at 999 can be
    // remembered but one at 1000 cannot, since a later write in the same tick would show the same
    // time.
    if (hashingSinceNs == 0 || hashed.modifiedNs == 0 || hashed.modifiedNs >= hashingSinceNs ||
        hashed.changedNs >= hashingSinceNs) {
        return std::nullopt;
    }
    return Entry{.size = hashed.size, .modifiedNs = hashed.modifiedNs, .changedNs = hashed.changedNs,
                 .identity = hashed.identity, .fingerprint = std::move(fingerprint)};
}

std::optional<CheckedCopies::Entry> CheckedCopies::manifestToRemember(const os::FileStatus& read, std::string content,
                                                                      int64_t hashingSinceNs) {
    // Tab and newline are the index's own separators, so content holding either could not be read
    // back.
    if (content.empty() || content.find_first_of("\t\n") != std::string::npos) return std::nullopt;
    std::string fingerprint = hashBytes(content);
    auto entry = toRemember(read, std::move(fingerprint), hashingSinceNs);
    if (entry) entry->content = std::move(content);
    return entry;
}

void CheckedCopies::keep(std::string key, Entry remembered) {
    // Leaving such a key out costs only another hash; written, it would break the line apart.
    if (key.find_first_of("\t\n") != std::string::npos) return;
    remembered_.insert_or_assign(std::move(key), std::move(remembered));
}

std::vector<const CheckedCopies::Known*> CheckedCopies::kept() const {
    std::vector<const Known*> next = vouched_;
    for (const Known& k : remembered_) next.push_back(&k);
    return next;
}

// With 5 entries read, all 5 vouched for and none remembered, the file is left alone; with 4
// vouched for it is rewritten without the fifth. The count is only right when an entry is kept no
// more than once.
Error CheckedCopies::write(std::string_view backupsFolder) const {
    // Nothing remembered means the next index could only drop entries.
    if (remembered_.empty() && vouched_.size() == read_.size()) return Error();
    return replaceIndex(backupsFolder, kept());
}

Error CheckedCopies::writeSoFar(std::string_view backupsFolder, std::string_view checkedDownTo) {
    if (remembered_.size() == rememberedWritten_) return Error();
    // Counted before the write is tried, so a failed one is not repeated until more has been
    // remembered.
    rememberedWritten_ = remembered_.size();
    std::vector<const Known*> next = kept();
    // What the listing has not come to yet stays as it was read.
    for (const Known& k : read_) {
        // Compares the key up to its first slash as text. With checkedDownTo "b5", "b4/x" is
        // carried over, while "b5/x" is in only if it was kept.
        if (std::string_view(k.first).substr(0, k.first.find('/')) < checkedDownTo) next.push_back(&k);
    }
    return replaceIndex(backupsFolder, next);
}

// The new text is written in full under another name first, so a failed write leaves the old index
// in place. Either failure removes the temporary file and returns the error that caused it.
Error CheckedCopies::replaceIndex(std::string_view backupsFolder, const std::vector<const Known*>& next) {
    auto folder = os::openFolder(backupsFolder, os::AtPath::Refuse);
    if (!folder.ok()) return folder.error();
    const std::string tmp = std::string(kCheckedCopiesFile) + ".new";
    if (Error e = writeNewFileIn(folder.value(), tmp, checkedCopiesBytes(next))) {
        (void)os::removeIn(folder.value(), tmp);
        return e;
    }
    if (Error e = os::renameIn(folder.value(), tmp, kCheckedCopiesFile)) {
        (void)os::removeIn(folder.value(), tmp);
        return e;
    }
    return Error();
}

}  // namespace qm
