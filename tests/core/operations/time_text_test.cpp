/*
 * Checks two ways of reading a stored timestamp. displayTime works on the text for showing it,
 * while instantOf turns it into seconds and nanoseconds since 1970 in UTC so that times can be
 * compared. They treat unexpected text differently: the first hands it back unchanged, the second
 * gives no value.
 */
#include <gtest/gtest.h>

#include "core/operations/time_text.h"

namespace qm {
namespace {

// The "T" becomes a space, and the fraction and offset are dropped without any conversion, so
// 01:34:12 stays 01:34:12 under +09:00 and -05:30 alike.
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

// The offset is subtracted: 18:30 at -05:30 on the 16th is 24:00 UTC, which is midnight of the
// 17th. In the last pair the times are 01:00 and 02:00 UTC, although their texts sort the other
// way round.
TEST(TimeText, InstantOfTellsTheSameMomentUnderAnyOffset) {
    const auto at = [](std::string_view t) { return instantOf(t); };
    // 2026-12-17T00:00:00Z is 1797465600 seconds after 1970.
    constexpr int64_t midnight = 1797465600;
    struct Case {
        const char* text;
        std::optional<Instant> want;
    } cases[] = {
        {"2026-12-17T00:00:00Z", Instant{.seconds = midnight}},
        {"2026-12-17T09:00:00+09:00", Instant{.seconds = midnight}},
        {"2026-12-16T18:30:00-05:30", Instant{.seconds = midnight}},
        {"2026-12-17T00:00:00.5Z", Instant{.seconds = midnight, .nanoseconds = 500000000}},
        // beyond nanoseconds: cut
        {"2026-12-17T00:00:00.000123456789Z", Instant{.seconds = midnight, .nanoseconds = 123456}},
        {"1970-01-01T00:00:00Z", Instant{}},
        {"2024-02-29T12:00:00Z", Instant{.seconds = 1709208000}},
        {"2026-12-17 00:00:00Z", std::nullopt},
        {"2026-12-17T00:00:00", std::nullopt},  // no offset
        {"2026-12-17T00:00:00+0900", std::nullopt},
        {"2026-12-17T00:00:00.Z", std::nullopt},
        {"2026-13-17T00:00:00Z", std::nullopt},
        {"2026-12-17T24:00:00Z", std::nullopt},
        {"2026-12-17T00:00:00Zjunk", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.text), c.want) << c.text;
    // Text order and instant order differ here, as on a laptop carried abroad.
    EXPECT_LT(*at("2026-12-17T10:00:00+09:00"), *at("2026-12-17T03:00:00+01:00"));
}

}  // namespace
}  // namespace qm
