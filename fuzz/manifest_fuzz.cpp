// A backup folder whose manifest is the input: the reader may refuse it, but
// whatever it accepts must name only paths inside the data root, and every
// field it accepted must come back from the writer and the reader unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/path_lexical.h"
#include "core/operations/backup_manifest.h"
#include "core/operations/backup_store.h"
#include "core/files/file_write.h"
#include "core/files/paths.h"
#include "platform/platform.h"

namespace {

std::string folder;

void removeFolder() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool sameEntries(const std::vector<qm::BackupEntry>& a, const std::vector<qm::BackupEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Path != b[i].Path || a[i].Existed != b[i].Existed || a[i].Size != b[i].Size ||
            a[i].SHA256 != b[i].SHA256) {
            return false;
        }
    }
    return true;
}

// Every field, so that a writer dropping or changing one cannot pass by
// being stable from its own output on.
bool sameManifest(const qm::BackupManifest& a, const qm::BackupManifest& b) {
    return a.Version == b.Version && a.InstallerFamilyID == b.InstallerFamilyID && a.App == b.App &&
           a.AppVersion == b.AppVersion && a.ModName == b.ModName && a.ModVersion == b.ModVersion && a.Kind == b.Kind &&
           a.CreatedAt == b.CreatedAt && a.DataRoot == b.DataRoot && a.TargetMode == b.TargetMode &&
           a.NeverDeleteAutomatically == b.NeverDeleteAutomatically && sameEntries(a.Entries, b.Entries) &&
           sameEntries(a.ModFolderEntries, b.ModFolderEntries);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Memory-backed when the system has it: the run writes one file per input.
    folder = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/qm-manifest-fuzz-" + std::to_string(getpid());
    std::atexit(removeFolder);
    if (qm::os::makeDirs(folder + "/files") || qm::writeNewFile(folder, folder + "/BACKUP_COMPLETE.txt", "complete\n")) {
        fail("cannot prepare the backup folder");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Written without a flush: the reader sees the bytes either way.
    FILE* f = std::fopen((folder + "/manifest.json").c_str(), "wb");
    if (f == nullptr || std::fwrite(input.data(), 1, input.size(), f) != input.size() || std::fclose(f) != 0) {
        fail("cannot write the manifest");
    }
    auto read = qm::readValidateManifest(folder, true);
    if (read.error()) return 0;

    for (const qm::BackupEntry& e : read.value().Entries) {
        // No copies exist, so only entries of files that did not exist may pass.
        if (e.Existed) fail("an entry without its copy was accepted");
        auto target = qm::safeJoin("/data/root", e.Path);
        if (target.error()) fail("an accepted entry does not join under the data root");
        // "." names the root itself, which the restore then refuses as a non-file.
        if (target.value() != "/data/root" && target.value().rfind("/data/root/", 0) != 0) {
            fail("an accepted entry lies outside the data root");
        }
    }
    auto bytes = qm::manifestBytes(read.value());
    if (bytes.error()) fail("the writer refused an accepted manifest");
    auto again = qm::decodeManifest(bytes.value());
    if (again.error() || !sameManifest(again.value(), read.value())) fail("a field changed on the way through");
    if (qm::manifestBytes(again.value()).value() != bytes.value()) fail("the manifest's bytes changed on the way through");
    return 0;
}
