#include "core/files/file_write.h"

#include <memory>
#include <set>

#include "core/files/fingerprint.h"
#include "core/files/held_path.h"
#include "core/files/ordered_work.h"
#include "core/files/paths.h"
#include "platform/platform.h"

namespace qm {

namespace {

// Fails with staleMessage, naming the leftover so that the player knows what
// to remove, when name exists in folder; absence is the only other success.
Error refuseLeftover(const os::Folder& folder, const std::string& name, const std::string& path,
                     const char* staleMessage) {
    auto st = os::statIn(folder, name);
    if (st.ok()) return errorf("%s: %s", staleMessage, path);
    if (!st.error().isNotFound()) return st.error();
    return Error();
}

Error verifyFingerprint(const os::Folder& folder, const std::string& name, const std::string& expected,
                        const char* mismatch) {
    auto actual = hashIn(folder, name);
    if (!actual.ok()) return actual.error();
    if (actual.value() != expected) return Error::make(mismatch);
    return Error();
}

bool isGone(const os::Folder& folder, const std::string& name) {
    auto st = os::statIn(folder, name);
    return !st.ok() && st.error().isNotFound();
}

// Removes name, one of this installer's own names beside another program's
// file; absence is success. A link or a folder of the name is refused by
// the query or by the removal, never followed.
Error removeOurs(const os::Folder& folder, const std::string& name) {
    auto st = os::statIn(folder, name);
    if (!st.ok()) return st.error().isNotFound() ? Error() : st.error();
    return os::removeIn(folder, name);
}

// Creates name in folder and writes data, flushed; the file is removed again
// when anything fails. The name is the caller's own (absent or cleared just
// before): a create that reported a failure after making the file leaves
// nothing either, and only a name taken by another is left alone.
Error createWithBytes(const os::Folder& folder, const std::string& name, std::string_view data) {
    auto file = os::openFileIn(folder, name, os::FileMode::CreateNew);
    if (!file.ok()) {
        if (file.error().kind() != ErrorKind::AlreadyExists) (void)os::removeIn(folder, name);
        return file.error();
    }
    Error writeErr = os::writeAll(file.value(), data.data(), data.size());
    if (!writeErr) writeErr = os::flush(file.value());
    Error closeErr = os::close(file.value());
    if (!writeErr) writeErr = closeErr;
    if (writeErr) (void)os::removeIn(folder, name);
    return writeErr;
}

// Writes data, whose fingerprint is want, to tmp, flushed and proven; tmp is
// gone again when anything fails.
Error writeVerified(const os::Folder& folder, const std::string& tmp, std::string_view data, const std::string& want) {
    if (Error e = createWithBytes(folder, tmp, data)) return e;
    Error e = verifyFingerprint(folder, tmp, want, "tmp hash mismatch");
    if (e) (void)os::removeIn(folder, tmp);
    return e;
}

// The one rename of a verified tmp over target, the result proven and the
// folder's entries forced to the disk.
Error renameVerified(const os::Folder& folder, const std::string& tmp, const std::string& target,
                     const std::string& want) {
    if (Error e = os::renameIn(folder, tmp, target)) return e;
    if (Error e = verifyFingerprint(folder, target, want, "final hash mismatch")) return e;
    return os::flushFolder(folder);
}

// After a failure once the rename was done: the bytes the target held go
// back in by the same single rename, so that a failure still means "as it was".
Error putBack(const os::Folder& folder, const std::string& tmp, const std::string& target, std::string_view previous,
              const std::string& path, const Error& cause) {
    const std::string want = hashBytes(previous);
    Error e = writeVerified(folder, tmp, previous, want);
    if (!e) e = renameVerified(folder, tmp, target, want);
    if (!e) return cause;
    (void)os::removeIn(folder, tmp);
    return errorf("%w; putting the previous %s back failed too: %s", cause, path, e.message());
}

// The previous bytes, moved aside to old, go back to target by one
// replacing rename. A rename that reported a failure may have acted all the
// same: old gone means it did.
Error moveBack(const os::Folder& folder, const std::string& old, const std::string& target) {
    Error e = os::renameIn(folder, old, target);
    if (!e || isGone(folder, old)) return Error();
    return e;
}

// The launcher wrote into its file in place while it was replaced, and the
// file is still under its second name kept: it goes back, its write in it,
// by one replacing rename, unless the launcher has since written the name
// again, which then stays as it is. Always a failure: the change did not take.
Error keepTheLaunchersWrite(const os::Folder& folder, const std::string& kept, const std::string& target,
                            const std::string& want, const std::string& path) {
    const Error changed = errorf("%s was changed by another program meanwhile and is left as it is", path);
    if (auto ours = hashIn(folder, target); !ours.ok() || ours.value() != want) {
        (void)removeOurs(folder, kept);
        return changed;
    }
    if (Error back = moveBack(folder, kept, target)) {
        return errorf("%s was changed by another program meanwhile; its version is kept as %s%s: %s", path, path,
                      kReplacedSuffix, back.message());
    }
    (void)os::flushFolder(folder);
    return changed;
}

}  // namespace

Error replaceFileDurably(std::string_view root, std::string_view targetPath, std::string_view data,
                         std::string_view previous) {
    // The folder is the other program's: it is never made here.
    auto held = holdPath(root, targetPath);
    if (!held.ok()) return held.error();
    const os::Folder& folder = held.value().folder();
    const std::string& target = held.value().name;
    const std::string& path = held.value().path;
    const std::string tmp = target + std::string(kInstallerTmpSuffix);
    const std::string kept = target + std::string(kReplacedSuffix);

    // Only a replace that was cut off makes these names.
    for (const std::string& ours : {tmp, kept}) {
        if (Error e = removeOurs(folder, ours)) return e;
    }
    const std::string want = hashBytes(data);
    if (Error e = writeVerified(folder, tmp, data, want)) return e;
    const auto abandon = [&](Error e) {
        (void)os::removeIn(folder, tmp);
        (void)removeOurs(folder, kept);
        return e;
    };

    // A second name for the file the check reads keeps it past the rename:
    // a launcher that writes into it in place before the rename is seen
    // afterwards too. A volume without hard links goes on without it.
    bool linked = !os::linkIn(folder, target, kept);
    if (!linked) (void)removeOurs(folder, kept);
    // Another program's write since the caller read the file is never lost.
    const std::string before = hashBytes(previous);
    auto now = hashIn(folder, linked ? kept : target);
    if (!now.ok()) return abandon(now.error());
    if (now.value() != before) return abandon(errorf("%s changed since it was read", path));

    Error e = os::renameIn(folder, tmp, target);
    if (!e) e = verifyFingerprint(folder, target, want, "final hash mismatch");
    if (!e && linked) {
        auto replaced = hashIn(folder, kept);
        if (replaced.ok() && replaced.value() != before) return keepTheLaunchersWrite(folder, kept, target, want, path);
        // Gone before the flush below, so that a power cut never brings it back.
        if (Error gone = os::removeIn(folder, kept)) {
            linked = !isGone(folder, kept);
        } else {
            linked = false;
        }
    }
    if (!e) e = os::flushFolder(folder);
    if (!e) return Error();
    // A rename that failed before its effect left tmp, and the target as it
    // was; once tmp is gone, or when that cannot be told, the target goes back.
    auto unmoved = os::statIn(folder, tmp);
    if (unmoved.ok() || !unmoved.error().isNotFound()) (void)os::removeIn(folder, tmp);
    if (unmoved.ok()) return abandon(e);
    // Bytes that are neither ours nor the previous ones were written by the
    // launcher after the rename: they stay as it left them, never overwritten.
    if (auto now = hashIn(folder, target); now.ok() && now.value() != want && now.value() != before) {
        return abandon(errorf("%w; %s was changed by another program meanwhile and is left as it is", e, path));
    }
    // The file itself goes back from its second name when there is one.
    if (linked && !moveBack(folder, kept, target)) {
        (void)os::flushFolder(folder);
        return e;
    }
    (void)removeOurs(folder, kept);
    return putBack(folder, tmp, target, previous, path, e);
}

Error atomicWrite(std::string_view root, std::string_view targetPath, std::string_view data, std::string_view fingerprint) {
    auto held = holdPath(root, targetPath, true);
    if (!held.ok()) return held.error();
    const os::Folder& folder = held.value().folder();
    const std::string& target = held.value().name;
    const std::string tmp = target + std::string(kInstallerTmpSuffix);
    const std::string old = target + std::string(kInstallerOldSuffix);

    if (Error e = refuseLeftover(folder, tmp, held.value().path + std::string(kInstallerTmpSuffix), "stale installer tmp exists")) {
        return e;
    }
    if (Error e = refuseLeftover(folder, old, held.value().path + std::string(kInstallerOldSuffix), "stale installer old exists")) {
        return e;
    }

    // From here on the temporary file is ours, and every failure before the
    // swap removes it.
    const auto abandonTmp = [&](Error e) {
        (void)os::removeIn(folder, tmp);
        return e;
    };
    if (Error e = createWithBytes(folder, tmp, data)) return e;
    const std::string want = fingerprint.empty() ? hashBytes(data) : std::string(fingerprint);
    if (Error e = verifyFingerprint(folder, tmp, want, "tmp hash mismatch")) return abandonTmp(e);

    // A target that cannot even be queried is not taken for absent: renaming
    // over it would replace it without keeping the previous bytes.
    auto existing = os::statIn(folder, target);
    if (!existing.ok() && !existing.error().isNotFound()) return abandonTmp(existing.error());
    const bool existed = existing.ok();

    // Each rename below may report a failure after it acted: what is there
    // then decides, so that a failure leaves the target as it was and no
    // leftover in the way of the next write.
    const auto putBackOld = [&](Error e) {
        if (Error back = moveBack(folder, old, target)) {
            return errorf("%w; putting the previous %s back failed too: %s", e, held.value().path, back.message());
        }
        return e;
    };
    if (existed) {
        if (Error e = os::renameIn(folder, target, old)) {
            if (isGone(folder, target)) e = putBackOld(e);
            return abandonTmp(e);
        }
    }
    if (Error e = os::renameIn(folder, tmp, target)) {
        const bool acted = isGone(folder, tmp);
        if (!acted) (void)os::removeIn(folder, tmp);
        if (existed) return putBackOld(e);
        if (acted) (void)os::removeIn(folder, target);
        return e;
    }
    if (Error e = verifyFingerprint(folder, target, want, "final hash mismatch")) {
        if (existed) return putBackOld(e);
        (void)os::removeIn(folder, target);
        return e;
    }
    if (existed) (void)os::removeIn(folder, old);
    return Error();
}

Error writeNewFileIn(const os::Folder& folder, const std::string& name, std::string_view data) {
    // A file of the name is replaced; a link of the name is refused, never written through.
    auto existing = os::statIn(folder, name);
    if (existing.ok()) {
        if (Error e = os::removeIn(folder, name)) return e;
    } else if (!existing.error().isNotFound()) {
        return existing.error();
    }
    return createWithBytes(folder, name, data);
}

Error writeNewFile(std::string_view root, std::string_view path, std::string_view data) {
    auto held = holdPath(root, path, true);
    if (!held.ok()) return held.error();
    return writeNewFileIn(held.value().folder(), held.value().name, data);
}

Result<std::string> copyFileVerified(std::string_view sourceRoot, std::string_view sourcePath, std::string_view destRoot,
                                     std::string_view destPath) {
    auto from = holdPath(sourceRoot, sourcePath);
    if (!from.ok()) return from.error();
    return copyFileVerified(from.value(), destRoot, destPath);
}

Result<std::string> copyFileVerified(const HeldPath& from, std::string_view destRoot, std::string_view destPath) {
    auto to = holdPath(destRoot, destPath, true);
    if (!to.ok()) return to.error();
    const os::Folder& sourceFolder = from.folder();
    const os::Folder& destFolder = to.value().folder();
    const std::string& source = from.name;
    const std::string& dest = to.value().name;
    const std::string tmp = dest + std::string(kCopyTmpSuffix);

    // A copy left by an earlier run that stopped midway is only ever ours.
    if (auto st = os::statIn(destFolder, tmp); st.ok()) {
        if (Error e = os::removeIn(destFolder, tmp)) return e;
    }
    auto in = os::openFileIn(sourceFolder, source, os::FileMode::Read);
    if (!in.ok()) return in.error();
    {
        auto out = os::openFileIn(destFolder, tmp, os::FileMode::CreateNew);
        if (!out.ok()) {
            // Made all the same, when the failure came after the create.
            if (out.error().kind() != ErrorKind::AlreadyExists) (void)os::removeIn(destFolder, tmp);
            return out.error();
        }
        Error copyErr;
        const auto buffer = std::make_unique_for_overwrite<char[]>(kHashBufferSize);
        for (;;) {
            auto n = os::read(in.value(), buffer.get(), kHashBufferSize);
            if (!n.ok()) {
                copyErr = n.error();
                break;
            }
            if (n.value() == 0) break;
            if ((copyErr = os::writeAll(out.value(), buffer.get(), n.value()))) break;
        }
        Error flushErr = os::flush(out.value());
        Error closeErr = os::close(out.value());
        if (!copyErr) copyErr = flushErr ? flushErr : closeErr;
        if (copyErr) {
            (void)os::removeIn(destFolder, tmp);
            return copyErr;
        }
    }

    // The source is read again from the start, so a change while copying shows.
    auto sourceHash = hashIn(sourceFolder, source);
    auto copyHash = sourceHash.ok() ? hashIn(destFolder, tmp) : sourceHash;
    Error err = !sourceHash.ok() ? sourceHash.error() : copyHash.error();
    if (!err && sourceHash.value() != copyHash.value()) err = Error::make("copy hash mismatch");
    // The rename replaces dest; removing it first would only open a window in
    // which neither the old dest nor the copy sits under its name.
    if (!err) err = os::renameIn(destFolder, tmp, dest);
    if (err) {
        // The copy is ours and never finished; a rename that was done before
        // it failed left nothing under this name.
        (void)os::removeIn(destFolder, tmp);
        return err;
    }
    return copyHash;
}

Error removeFlushed(std::string_view root, std::string_view path) {
    auto held = holdPath(root, path);
    if (!held.ok()) return held.error();
    if (Error e = os::removeIn(held.value().folder(), held.value().name)) return e;
    return os::flushFolder(held.value().folder());
}

Error flushFoldersOf(std::string_view root, const std::vector<std::string>& rels) {
    // Files of one folder share their way there: each folder is held and
    // flushed once, whatever the number of its files.
    std::set<std::string> folderRels, seen;
    for (const std::string& rel : rels) {
        const size_t slash = rel.find_last_of('/');
        folderRels.insert(slash == std::string::npos ? std::string() : rel.substr(0, slash));
    }
    std::vector<std::vector<os::Folder>> holds;
    std::vector<const os::Folder*> folders;
    for (const std::string& rel : folderRels) {
        auto path = rel.empty() ? Result<std::string>{std::string(root)} : confinedPath(root, rel);
        if (!path.ok()) return path.error();
        auto held = holdFolder(root, path.value());
        if (!held.ok()) {
            if (held.error().isNotFound()) continue;
            return held.error();
        }
        holds.push_back(std::move(held.value()));
        for (const os::Folder& folder : holds.back()) {
            if (seen.insert(folder.path()).second) folders.push_back(&folder);
        }
    }
    // Every folder is held until all are flushed; each flush waits on the
    // disk, and a few at once let those waits overlap. None depends on another.
    return runInOrderOfIndex(folders.size(), kFlushThreads, [&](size_t i) { return os::flushFolder(*folders[i]); });
}

}  // namespace qm
