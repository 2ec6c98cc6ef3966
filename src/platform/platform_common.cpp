#include "platform/platform.h"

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
