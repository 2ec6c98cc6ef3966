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

}  // namespace qm::os
