// A backup folder whose manifest is the input: the reader may refuse it, but
// whatever it accepts must name only paths inside the data root, and must
// survive the writer and the reader unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/path_lexical.h"
#include "core/backup_manifest.h"
#include "core/backup_store.h"
#include "core/file_write.h"
#include "core/paths.h"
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
    if (read.err) return 0;

    for (const qm::BackupEntry& e : read.value.Entries) {
        // No copies exist, so only entries of files that did not exist may pass.
        if (e.Existed) fail("an entry without its copy was accepted");
        auto target = qm::safeJoin("/data/root", e.Path);
        if (target.err) fail("an accepted entry does not join under the data root");
        // "." names the root itself, which the restore then refuses as a non-file.
        if (target.value != "/data/root" && target.value.rfind("/data/root/", 0) != 0) {
            fail("an accepted entry lies outside the data root");
        }
    }
    auto bytes = qm::manifestBytes(read.value);
    if (bytes.err) fail("the writer refused an accepted manifest");
    auto again = qm::decodeManifest(bytes.value);
    if (again.err || qm::manifestBytes(again.value).value != bytes.value) fail("the manifest changed on the way through");
    return 0;
}
