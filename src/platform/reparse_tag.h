#pragma once
// What a Windows reparse point does to a name, told by its tag. Links,
// junctions and mount points send the name elsewhere; OneDrive's cloud
// placeholders, deduplicated and compressed (WOF) files keep the file where
// it is, with a filter that serves its bytes. Portable, so that the table is
// tested in every build.

#include <cstdint>

namespace qm::os {

enum class ReparseVerdict {
    Redirects,     // the name leads elsewhere, or the tag is not known: refused
    KeepsInPlace,  // the file is where its name says: used as a plain file
};

// The tags this program knows to keep the file in place.
inline constexpr uint32_t kReparseTagDedup = 0x80000013;
inline constexpr uint32_t kReparseTagWof = 0x80000017;
// IO_REPARSE_TAG_CLOUD and its sixteen variants CLOUD_1 ... CLOUD_F, which
// differ only in bits 12 to 15 (0x9000001A, 0x9000101A, ... 0x9000F01A).
inline constexpr uint32_t kReparseTagCloud = 0x9000001A;
inline constexpr uint32_t kReparseTagCloudMask = 0xFFFF0FFF;
// Set in every tag that stands for another name (IsReparseTagNameSurrogate).
inline constexpr uint32_t kReparseNameSurrogateBit = 0x20000000;

ReparseVerdict reparseTagVerdict(uint32_t tag);

}  // namespace qm::os
