/*
 * Turns bytes from memory or a file into SHA-256 hex text, with one digest object per call taken
 * through begin, update and finish in that order. Files go through it in buffer-sized pieces until
 * a read returns zero bytes. File and digest errors reach the caller, except for in-memory data,
 * where a failure shows only as empty text.
 */
#include "core/files/fingerprint.h"

#include <memory>

#include "platform/platform.h"

namespace qm {

namespace {

std::string hexOf(const os::Digest& d) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (uint8_t b : d) {
        // The high four bits come first, so 0x3f becomes "3" and then "f".
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

}  // namespace

std::string hashBytes(std::string_view data) {
    // A digest of memory has no reason to fail; should the system's provider
    // refuse anyway, the empty text matches no fingerprint.
    os::Sha256 sha;
    if (sha.begin() || sha.update(data.data(), data.size())) return {};
    auto d = sha.finish();
    return d.ok() ? hexOf(d.value()) : std::string();
}

Result<std::string> hashFile(std::string_view path) {
    auto file = os::openRead(path);
    if (!file.ok()) return file.error();
    return hashOpenFile(file.value());
}

Result<std::string> hashOpenFile(os::File& file) {
    os::Sha256 sha;
    if (Error e = sha.begin()) return e;
    const auto buffer = std::make_unique_for_overwrite<char[]>(kHashBufferSize);
    for (;;) {
        auto n = os::read(file, buffer.get(), kHashBufferSize);
        if (!n.ok()) return n.error();
        if (n.value() == 0) break;
        if (Error e = sha.update(buffer.get(), n.value())) return e;
    }
    auto d = sha.finish();
    if (!d.ok()) return d.error();
    return hexOf(d.value());
}

}  // namespace qm
