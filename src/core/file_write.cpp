#include "core/file_write.h"

#include <memory>

#include "core/fingerprint.h"
#include "core/path_lexical.h"
#include "platform/platform.h"

namespace qm {

namespace {

// Fails with staleMessage, naming the leftover so that the player knows what
// to remove, when path exists; absence is the only other success.
Error refuseLeftover(const std::string& path, const char* staleMessage) {
    auto st = os::stat(path);
    if (st.ok()) return errorf("%s: %s", staleMessage, path);
    if (!st.err.isNotFound()) return st.err;
    return Error();
}

Error verifyFingerprint(const std::string& path, const std::string& expected, const char* mismatch) {
    auto actual = hashFile(path);
    if (!actual.ok()) return actual.err;
    if (actual.value != expected) return Error::make(mismatch);
    return Error();
}

}  // namespace

Error atomicWrite(std::string_view targetPath, std::string_view data) {
    const std::string target(targetPath);
    const std::string tmp = target + std::string(kInstallerTmpSuffix);
    const std::string old = target + std::string(kInstallerOldSuffix);

    if (Error e = os::makeDirs(parentPath(target, kNativeStyle))) return e;
    if (Error e = refuseLeftover(tmp, "stale installer tmp exists")) return e;
    if (Error e = refuseLeftover(old, "stale installer old exists")) return e;

    // From here on an opened temporary file is ours, and every failure before
    // the swap removes it.
    const auto abandonTmp = [&](Error e) {
        (void)os::removeFile(tmp);
        return e;
    };
    {
        auto file = os::openReadWrite(tmp);
        if (!file.ok()) return file.err;
        Error writeErr = os::writeAll(file.value, data.data(), data.size());
        if (!writeErr) writeErr = os::flush(file.value);
        Error closeErr = os::close(file.value);
        if (writeErr) return abandonTmp(writeErr);
        if (closeErr) return abandonTmp(closeErr);
    }
    const std::string want = hashBytes(data);
    if (Error e = verifyFingerprint(tmp, want, "tmp hash mismatch")) return abandonTmp(e);

    // A target that cannot even be queried is not taken for absent: renaming
    // over it would replace it without keeping the previous bytes.
    auto existing = os::stat(target);
    if (!existing.ok() && !existing.err.isNotFound()) return abandonTmp(existing.err);
    const bool existed = existing.ok();

    if (existed) {
        if (Error e = os::renameReplace(target, old)) return abandonTmp(e);
    }
    if (Error e = os::renameReplace(tmp, target)) {
        if (existed) (void)os::renameReplace(old, target);
        return e;
    }
    if (Error e = verifyFingerprint(target, want, "final hash mismatch")) {
        (void)os::removeFile(target);
        if (existed) (void)os::renameReplace(old, target);
        return e;
    }
    if (existed) (void)os::removeFile(old);
    return Error();
}

Error writeNewFile(std::string_view path, std::string_view data) {
    auto file = os::openReadWrite(path);
    if (!file.ok()) return file.err;
    Error writeErr = os::writeAll(file.value, data.data(), data.size());
    if (!writeErr) writeErr = os::flush(file.value);
    Error closeErr = os::close(file.value);
    return writeErr ? writeErr : closeErr;
}

Result<std::string> copyFileVerified(std::string_view sourcePath, std::string_view destPath) {
    const std::string source(sourcePath);
    const std::string dest(destPath);
    const std::string tmp = dest + std::string(kCopyTmpSuffix);

    auto in = os::openRead(source);
    if (!in.ok()) return {{}, in.err};
    {
        auto out = os::openReadWrite(tmp);
        if (!out.ok()) return {{}, out.err};
        Error copyErr;
        const auto buffer = std::make_unique_for_overwrite<char[]>(kHashBufferSize);
        for (;;) {
            auto n = os::read(in.value, buffer.get(), kHashBufferSize);
            if (!n.ok()) {
                copyErr = n.err;
                break;
            }
            if (n.value == 0) break;
            if ((copyErr = os::writeAll(out.value, buffer.get(), n.value))) break;
        }
        Error flushErr = os::flush(out.value);
        Error closeErr = os::close(out.value);
        if (copyErr) return {{}, copyErr};
        if (flushErr) return {{}, flushErr};
        if (closeErr) return {{}, closeErr};
    }

    // The source is read again from the start, so a change while copying shows.
    auto sourceHash = hashFile(source);
    if (!sourceHash.ok()) return sourceHash;
    auto copyHash = hashFile(tmp);
    if (!copyHash.ok()) return copyHash;
    if (sourceHash.value != copyHash.value) return {{}, Error::make("copy hash mismatch")};
    // The rename replaces dest; removing it first would only open a window in
    // which neither the old dest nor the copy sits under its name.
    if (Error e = os::renameReplace(tmp, dest)) return {{}, e};
    return copyHash;
}

}  // namespace qm
