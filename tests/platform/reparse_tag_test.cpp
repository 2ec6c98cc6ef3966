// Which reparse points may stand in a path: those that keep the file where
// its name says (OneDrive placeholders, deduplicated and compressed files),
// never those that send the name elsewhere or that nobody here knows.
#include <gtest/gtest.h>

#include "platform/reparse_tag.h"

namespace qm::os {
namespace {

TEST(ReparseTags, OnlyTagsThatKeepTheFileInPlaceAreAccepted) {
    constexpr auto keeps = ReparseVerdict::KeepsInPlace;
    constexpr auto redirects = ReparseVerdict::Redirects;
    struct Case {
        const char* name;
        uint32_t tag;
        ReparseVerdict verdict;
    } cases[] = {
        {"symbolic link", 0xA000000C, redirects},
        {"junction or mount point", 0xA0000003, redirects},
        {"Linux-subsystem link", 0xA000001D, redirects},
        {"a name surrogate nobody knows", 0x2000FFFF, redirects},
        {"OneDrive file (CLOUD_6)", 0x9000601A, keeps},
        {"OneDrive folder (CLOUD_7)", 0x9000701A, keeps},
        {"cloud file without a variant", 0x9000001A, keeps},
        {"last cloud variant (CLOUD_F)", 0x9000F01A, keeps},
        {"cloud tag with the name surrogate bit", 0xB000601A, redirects},
        {"deduplicated file", 0x80000013, keeps},
        {"compressed by compact (WOF)", 0x80000017, keeps},
        {"app execution alias", 0x8000001B, redirects},
        {"Unix socket of the Linux subsystem", 0x80000023, redirects},
        {"a tag nobody knows", 0x80001234, redirects},
        {"zero", 0, redirects},
    };
    for (const Case& c : cases) EXPECT_EQ(reparseTagVerdict(c.tag), c.verdict) << c.name;
}

}  // namespace
}  // namespace qm::os
