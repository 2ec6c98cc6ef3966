// The portable front of the seam. Every call passes here once: the fault
// hook's verdict stands in for the back end's own answer (before its effect,
// or once the effect is done), the watch of the power-cut model sees what
// the system was asked and whether it acted, and the retry policy judges the
// answer, whether the system gave it or the hook did. The back ends
// (system_calls.h) only ask the system.
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <type_traits>

#include "base/path_lexical.h"
#include "platform/fault_injection.h"
#include "platform/seam_watch.h"
#include "platform/system_calls.h"

namespace qm::os {

Op groupOf(Op op) {
    switch (op) {
        case Op::StatPath: case Op::StatChanged: case Op::StatFollow: case Op::StatOpen: case Op::StatIn: return Op::Stat;
        case Op::OpenPathRead: case Op::OpenInRead: return Op::OpenRead;
        case Op::OpenPathReadWrite: case Op::OpenInCreate: return Op::OpenWrite;
        case Op::RenamePath: case Op::RenameIn: case Op::RenameFolderInto: return Op::Rename;
        case Op::RemovePath: case Op::RemoveIn: case Op::RemoveFolderIn: return Op::Remove;
        case Op::FlushFile: case Op::FlushFolder: return Op::Flush;
        case Op::OpenFolderPath: case Op::OpenFolderIn: return Op::OpenFolder;
        default: return op;
    }
}

const char* opName(Op op) {
    switch (op) {
        case Op::Any: return "any";
        case Op::Stat: return "stat";
        case Op::OpenRead: return "openRead";
        case Op::OpenWrite: return "openWrite";
        case Op::Rename: return "rename";
        case Op::Remove: return "remove";
        case Op::Flush: return "flush";
        case Op::OpenFolder: return "openFolder";
        case Op::FullPath: return "fullPath";
        case Op::StatPath: return "stat (path)";
        case Op::StatFollow: return "statFollow";
        case Op::StatOpen: return "statOpen";
        case Op::StatIn: return "statIn";
        case Op::OpenPathRead: return "openRead (path)";
        case Op::OpenPathReadWrite: return "openReadWrite";
        case Op::OpenInRead: return "openFileIn (read)";
        case Op::OpenInCreate: return "openFileIn (create)";
        case Op::Read: return "read";
        case Op::Write: return "write";
        case Op::FlushFile: return "flush (file)";
        case Op::FlushFolder: return "flushFolder";
        case Op::Close: return "close";
        case Op::RenamePath: return "renameReplace";
        case Op::RenameIn: return "renameIn";
        case Op::RenameFolderInto: return "renameFolderInto";
        case Op::LinkIn: return "linkIn";
        case Op::RemovePath: return "removeFile";
        case Op::RemoveIn: return "removeIn";
        case Op::RemoveFolderIn: return "removeFolderIn";
        case Op::MakeDirs: return "makeDirs";
        case Op::ListDir: return "listDir";
        case Op::StatChanged: return "statChanged";
        case Op::FreeSpace: return "freeSpace";
        case Op::Hash: return "hash";
        case Op::LocalTime: return "localTime";
        case Op::OpenFolderPath: return "openFolder (path)";
        case Op::OpenFolderIn: return "openFolderIn";
        case Op::Count: break;
    }
    return "?";
}

namespace {

template <class T>
struct IsResult : std::false_type {};
template <class T>
struct IsResult<Result<T>> : std::true_type {};

template <class Out>
Out failedWith(const Error& err) {
    if constexpr (std::is_same_v<Out, Error>) {
        return err;
    } else {
        static_assert(IsResult<Out>::value);
        return Out(err);
    }
}

bool succeeded(const Error& e) { return !e; }
template <class T>
bool succeeded(const Result<T>& r) {
    return r.ok();
}

// What a call that acted but reports a failure leaves open is given back at once.
void giveBack(Result<File>& r) { (void)sys::closeFile(r.value().release()); }
void giveBack(Result<Folder>& r) {
    Folder held = std::move(r.value());
    (void)held;
}
template <class T>
void giveBack(T&) {}

// One call of kind op: the back end is asked unless the hook's verdict
// stands in for its answer.
template <class Back>
auto call(Op op, Back back) -> decltype(back()) {
    using Out = decltype(back());
    const fault::Verdict verdict = fault::enter(op);
    if (verdict.before) return failedWith<Out>(verdict.before);
    Out out = back();
    if (verdict.after && succeeded(out)) {
        giveBack(out);
        return failedWith<Out>(verdict.after);
    }
    return out;
}

// A change the watch is told of, before the system is asked and once it answered.
template <class Back>
auto watched(watch::Event event, Back back) {
    return watch::around(event, back);
}

// Virus scanners and the search indexer open a file for a moment right after
// it is written. A rename, removal or open that meets such a hold, or a name
// whose deletion is still pending, is tried again for about two seconds
// (fault::holdRetryWindow) before its failure counts, short pauses first
// since most holds are brief; the failure after that is the last attempt's,
// which names the holder.
bool heldForAMoment(const Error& err) { return err && (err.kind() == ErrorKind::Held || sys::deletionPending(err)); }

const Error& errorOf(const Error& err) { return err; }
template <class T>
const Error& errorOf(const Result<T>& result) {
    return result.error();
}

// A change (a rename, a removal, a create) whose retry finds it already made,
// its source gone or its name taken, reports the hold the attempt before
// met: that attempt may have acted before it reported the hold, and the
// caller must judge what is there, not read "not found" as "not done".
enum class Retried { Look, Change };

bool foundDone(const Error& err) {
    return err.kind() == ErrorKind::NotFound || err.kind() == ErrorKind::AlreadyExists;
}

template <class Attempt>
auto retryWhileHeld(Attempt attempt, Retried what = Retried::Look) -> decltype(attempt()) {
    using Out = decltype(attempt());
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + fault::holdRetryWindow();
    auto pause = std::chrono::milliseconds(10);
    Error held;
    for (;;) {
        auto outcome = attempt();
        if (!heldForAMoment(errorOf(outcome))) {
            if (held && what == Retried::Change && foundDone(errorOf(outcome))) return failedWith<Out>(held);
            return outcome;
        }
        held = errorOf(outcome);
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return outcome;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(200));
    }
}

// Every file removed through the seam is one the installer means to remove
// (its own fallback copy, or a file a restore takes away): a read-only flag
// that refuses the removal is cleared and the removal tried once more, and
// put back when that fails too.
template <class Remove, class Clear, class Restore>
Error removeEvenReadOnly(Remove remove, Clear clear, Restore restore) {
    Error err = remove();
    if (err.kind() != ErrorKind::AccessDenied) return err;
    const sys::ReadOnlyMark mark = clear();
    if (!mark.cleared) return err;
    Error again = remove();
    if (again) restore(mark);
    return again;
}

}  // namespace

Result<std::string> fullPath(std::string_view path) {
    return call(Op::FullPath, [&] { return sys::fullPath(path); });
}

std::string longForm(std::string_view path) { return sys::longForm(path); }

Result<FileStatus> stat(std::string_view path) {
    return call(Op::StatPath, [&] { return sys::stat(path); });
}

Result<FileStatus> statChanged(std::string_view path) {
    return call(Op::StatChanged, [&] { return sys::statChanged(path); });
}

Result<FileStatus> statFollow(std::string_view path) {
    return call(Op::StatFollow, [&] { return sys::statFollow(path); });
}

Result<File> openRead(std::string_view path) {
    return retryWhileHeld([&] { return call(Op::OpenPathRead, [&] { return sys::openRead(path); }); });
}

Result<File> openReadWrite(std::string_view path) {
    return retryWhileHeld([&] {
        return call(Op::OpenPathReadWrite,
                    [&] { return watched({watch::Change::OpenForWrite, false, path}, [&] { return sys::openReadWrite(path); }); });
    });
}

Result<size_t> read(File& file, void* buffer, size_t size) {
    return call(Op::Read, [&] { return sys::read(file, buffer, size); });
}

Error writeAll(File& file, const void* data, size_t size) {
    const fault::Verdict verdict = fault::enter(Op::Write);
    if (verdict.before) return verdict.before;
    // A write cut short: the first half of the bytes, then the failure.
    if (verdict.after) size /= 2;
    const auto* p = static_cast<const char*>(data);
    Error err;
    while (size > 0 && !err) {
        auto written = sys::writeSome(file, p, size);
        if (!written.ok()) {
            err = written.error();
            break;
        }
        p += written.value();
        size -= written.value();
    }
    const size_t done = static_cast<size_t>(p - static_cast<const char*>(data));
    watch::after({watch::Change::Write, done > 0, "", "", file.native(), data, done});
    return err ? err : verdict.after;
}

Result<FileStatus> statOpen(File& file) {
    return call(Op::StatOpen, [&] { return sys::statOpen(file); });
}

Error flush(File& file) {
    return call(Op::FlushFile,
                [&] { return watched({watch::Change::FlushFile, false, "", "", file.native()}, [&] { return sys::flush(file); }); });
}

Error close(File& file) {
    const intptr_t h = file.release();
    if (h == File::kInvalid) return Error();
    const fault::Verdict verdict = fault::enter(Op::Close);
    watch::before({watch::Change::Close, false, "", "", h});
    // The handle is released whatever the verdict: a failed close still gave it back.
    const Error closed = sys::closeFile(h);
    if (verdict.before) return verdict.before;
    if (verdict.after) return verdict.after;
    return closed;
}

Error renameReplace(std::string_view from, std::string_view to) {
    return retryWhileHeld(
        [&] {
            return call(Op::RenamePath, [&] {
                return watched({watch::Change::Rename, false, from, to}, [&] { return sys::renameReplace(from, to); });
            });
        },
        Retried::Change);
}

Error removeFile(std::string_view path) {
    const auto remove = [&] {
        return call(Op::RemovePath,
                    [&] { return watched({watch::Change::Remove, false, path}, [&] { return sys::removeFile(path); }); });
    };
    return retryWhileHeld(
        [&] {
            return removeEvenReadOnly(remove, [&] { return sys::clearReadOnly(path); },
                                      [&](const sys::ReadOnlyMark& mark) { sys::restoreReadOnly(path, mark); });
        },
        Retried::Change);
}

Error makeDirs(std::string_view path) {
    return call(Op::MakeDirs,
                [&] { return watched({watch::Change::MakeFolder, false, path}, [&] { return sys::makeDirs(path); }); });
}

Error reparseRefused(std::string_view path) { return errorf("%s: reparse point is not allowed", path); }

Result<Folder> openFolder(std::string_view path, AtPath link) {
    return call(Op::OpenFolderPath, [&] { return sys::openFolder(path, link); });
}

namespace {

std::string shownIn(const Folder& folder, std::string_view name) { return joinPath(folder.path(), name, kNativeStyle); }

}  // namespace

Result<Folder> openFolderIn(const Folder& parent, std::string_view name, bool create) {
    return retryWhileHeld([&] {
        return call(Op::OpenFolderIn, [&] {
            if (!create) return sys::openFolderIn(parent, name, false);
            return watched({watch::Change::MakeFolder, false, shownIn(parent, name)},
                           [&] { return sys::openFolderIn(parent, name, true); });
        });
    });
}

Result<File> openFileIn(const Folder& folder, std::string_view name, FileMode mode) {
    const Op op = mode == FileMode::Read ? Op::OpenInRead : Op::OpenInCreate;
    return retryWhileHeld(
        [&] {
            return call(op, [&] {
                // A temporary file goes with its handle: nothing of it outlives a power cut worth telling.
                if (mode != FileMode::CreateNew) return sys::openFileIn(folder, name, mode);
                return watched({watch::Change::OpenForWrite, false, shownIn(folder, name)},
                               [&] { return sys::openFileIn(folder, name, mode); });
            });
        },
        mode == FileMode::CreateNew ? Retried::Change : Retried::Look);
}

Result<FileStatus> statIn(const Folder& folder, std::string_view name) {
    return retryWhileHeld([&] { return call(Op::StatIn, [&] { return sys::statIn(folder, name); }); });
}

Error renameIn(const Folder& folder, std::string_view from, std::string_view to) {
    return retryWhileHeld(
        [&] {
            return call(Op::RenameIn, [&] {
                return watched({watch::Change::Rename, false, shownIn(folder, from), shownIn(folder, to)},
                               [&] { return sys::renameIn(folder, from, to); });
            });
        },
        Retried::Change);
}

Error renameFolderInto(const Folder& from, std::string_view name, const Folder& to, std::string_view newName) {
    return retryWhileHeld(
        [&] {
            return call(Op::RenameFolderInto, [&] {
                return watched({watch::Change::Rename, false, shownIn(from, name), shownIn(to, newName)},
                               [&] { return sys::renameFolderInto(from, name, to, newName); });
            });
        },
        Retried::Change);
}

Error linkIn(const Folder& folder, std::string_view from, std::string_view to) {
    return retryWhileHeld(
        [&] {
            return call(Op::LinkIn, [&] {
                return watched({watch::Change::Link, false, shownIn(folder, from), shownIn(folder, to)},
                               [&] { return sys::linkIn(folder, from, to); });
            });
        },
        Retried::Change);
}

namespace {

Error removeEntryIn(const Folder& folder, std::string_view name, Op op, Error (*back)(const Folder&, std::string_view)) {
    const auto remove = [&] {
        return call(op, [&] {
            return watched({watch::Change::Remove, false, shownIn(folder, name)}, [&] { return back(folder, name); });
        });
    };
    return retryWhileHeld(
        [&] {
            return removeEvenReadOnly(remove, [&] { return sys::clearReadOnlyIn(folder, name); },
                                      [&](const sys::ReadOnlyMark& mark) { sys::restoreReadOnlyIn(folder, name, mark); });
        },
        Retried::Change);
}

}  // namespace

Error removeIn(const Folder& folder, std::string_view name) { return removeEntryIn(folder, name, Op::RemoveIn, sys::removeIn); }

Error removeFolderIn(const Folder& parent, std::string_view name) {
    return removeEntryIn(parent, name, Op::RemoveFolderIn, sys::removeFolderIn);
}

Error flushFolder(const Folder& folder) {
    return call(Op::FlushFolder, [&] {
        return watched({watch::Change::FlushFolder, false, folder.path()}, [&] { return sys::flushFolder(folder); });
    });
}

Result<std::vector<DirEntry>> listDir(std::string_view path) {
    return call(Op::ListDir, [&] { return sys::listDir(path); });
}

Result<uint64_t> freeSpace(std::string_view path) {
    return call(Op::FreeSpace, [&]() -> Result<uint64_t> {
        // A figure a test chose answers in the system's place.
        if (auto chosen = fault::nextFreeSpace()) return *chosen;
        return sys::freeSpace(path);
    });
}

Sha256::Sha256() = default;

Sha256::~Sha256() { sys::sha256Free(state_); }

Error Sha256::begin() {
    return call(Op::Hash, [&] { return sys::sha256Begin(state_); });
}

Error Sha256::update(const void* data, size_t size) { return sys::sha256Update(state_, data, size); }

Result<Digest> Sha256::finish() { return sys::sha256Finish(state_); }

Result<LocalTime> localNow() {
    return call(Op::LocalTime, [&] { return sys::localNow(); });
}

Result<LocalTime> localTimeAt(int64_t seconds, int64_t nanoseconds) {
    return call(Op::LocalTime, [&] { return sys::localTimeAt(seconds, nanoseconds); });
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (isOpen()) (void)close(*this);
        handle_ = other.release();
    }
    return *this;
}

File::~File() {
    if (isOpen()) (void)close(*this);
}

Folder::Folder(Folder&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
    other.handle_ = File::kInvalid;
}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (handle_ != File::kInvalid) sys::closeFolder(handle_);
        handle_ = other.handle_;
        other.handle_ = File::kInvalid;
        path_ = std::move(other.path_);
    }
    return *this;
}

Folder::~Folder() {
    if (handle_ != File::kInvalid) sys::closeFolder(handle_);
}

}  // namespace qm::os
