#pragma once
// The three written forms of local time: backup folder names, failure-log
// names and RFC 3339 text.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace qm {

// "20261217_013512.000123456": date, time and nine digits of nanoseconds.
std::string backupStamp(const os::LocalTime& t);
// "20261217_013512": date and time to the second.
std::string logStamp(const os::LocalTime& t);
// "2026-12-17T01:35:12.000123456+09:00"; the fraction only when not zero,
// trailing zeros dropped, "Z" for a zero offset. withFraction false drops it always.
std::string rfc3339(const os::LocalTime& t, bool withFraction = true);

// The instant RFC 3339 text names, as UTC seconds and nanoseconds since
// 1970, so that times written under different offsets compare right; none
// for text of another shape.
struct Instant {
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
    auto operator<=>(const Instant&) const = default;
};
std::optional<Instant> instantOf(std::string_view rfc3339Text);

// "2026-12-17 01:35:12" from RFC 3339 text: the local time as written, for
// the player's eyes; text of another shape comes back as it is.
std::string displayTime(std::string_view rfc3339Text);

}  // namespace qm
