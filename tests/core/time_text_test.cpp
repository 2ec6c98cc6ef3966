/*
 * Checks by table that a full timestamp loses its T, fraction and offset with no shift between
 * zones, while text of another shape comes back unchanged.
 */
#include <gtest/gtest.h>

#include "core/time_text.h"

namespace qm {
namespace {

// The -05:30 row must keep 01:34:12; a conversion to UTC would give 07:04:12.
TEST(TimeText, DisplayTimeIsTheLocalTimeAsWritten) {
    struct Case {
        std::string in, want;
    } cases[] = {
        {"2026-12-17T01:34:12.000123456+09:00", "2026-12-17 01:34:12"},
        {"2026-12-17T01:34:12Z", "2026-12-17 01:34:12"},
        {"2026-12-17T01:34:12-05:30", "2026-12-17 01:34:12"},
        {"2026-12-17 01:34:12", "2026-12-17 01:34:12"},  // another shape: as it is
        {"2026-12-17T01:34", "2026-12-17T01:34"},
        {"20261217T013412", "20261217T013412"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(displayTime(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace qm
