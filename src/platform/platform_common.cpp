/*
 * Writes a whole buffer through repeated partial writes, gives each operation a printable name,
 * and sets the move and destruction rules of the File and Folder handle owners. writeAll lets the
 * fault hook refuse or shorten a write, then reports to the watch what really went out. A handle
 * has one owner at a time: a move leaves the source invalid, so its destructor closes nothing.
 */
#include "platform/platform.h"

#include "platform/fault_injection.h"
#include "platform/seam_watch.h"
#include "platform/write_some.h"

namespace qm::os {

const char* opName(Op op) {
    switch (op) {
        case Op::Any: return "any";
        case Op::FullPath: return "fullPath";
        case Op::Stat: return "stat";
        case Op::OpenRead: return "openRead";
        case Op::OpenWrite: return "openReadWrite";
        case Op::Read: return "read";
        case Op::Write: return "write";
        case Op::Flush: return "flush";
        case Op::Close: return "close";
        case Op::Rename: return "rename";
        case Op::Remove: return "remove";
        case Op::MakeDirs: return "makeDirs";
        case Op::ListDir: return "listDir";
        case Op::FreeSpace: return "freeSpace";
        case Op::Hash: return "hash";
        case Op::LocalTime: return "localTime";
        case Op::OpenFolder: return "openFolder";
        case Op::Count: break;
    }
    return "?";
}

Error writeAll(File& file, const void* data, size_t size) {
    if (Error e = fault::check(Op::Write)) return e;
    // A write cut short: the first half of the bytes, then the failure.
    const Error cut = fault::afterEffect();
    // Halving rounds down: 5 bytes become 2, and 1 becomes 0, so the loop is skipped and the watch
    // hears that nothing was done.
    if (cut) size /= 2;
    const auto* p = static_cast<const char*>(data);
    Error err;
    while (size > 0 && !err) {
        auto written = writeSome(file, p, size);
        if (!written.ok()) {
            err = written.err;
            break;
        }
        p += written.value;
        size -= written.value;
    }
    const size_t done = static_cast<size_t>(p - static_cast<const char*>(data));
    watch::after({watch::Change::Write, done > 0, "", "", file.native(), data, done});
    // A real write error wins over the hook's; cut counts only when the shortened write itself
    // went through.
    return err ? err : cut;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The result of this close is lost, so a caller who needs it must call close before
        // assigning.
        if (isOpen()) (void)close(*this);
        handle_ = other.release();
    }
    return *this;
}

File::~File() {
    if (isOpen()) (void)close(*this);
}

Error reparseRefused(std::string_view path) { return errorf("%s: reparse point is not allowed", path); }

Folder::Folder(Folder&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
    other.handle_ = File::kInvalid;
}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (handle_ != File::kInvalid) closeFolderHandle(handle_);
        handle_ = other.handle_;
        other.handle_ = File::kInvalid;
        path_ = std::move(other.path_);
    }
    return *this;
}

Folder::~Folder() {
    if (handle_ != File::kInvalid) closeFolderHandle(handle_);
}

}  // namespace qm::os
