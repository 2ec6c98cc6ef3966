#pragma once
// A fingerprint is the SHA-256 digest of exact bytes as 64 lowercase hex
// characters, compared as plain text.

#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/platform.h"

namespace qm {

// Bytes of file read per step; hashFile never holds more than this.
inline constexpr size_t kHashBufferSize = 1024 * 1024;

std::string hashBytes(std::string_view data);
Result<std::string> hashFile(std::string_view path);
// The fingerprint of an open file's bytes from where it stands to its end.
Result<std::string> hashOpenFile(os::File& file);

}  // namespace qm
