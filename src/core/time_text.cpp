/*
 * Turns local times into the texts used for backup stamps, log stamps and RFC 3339 fields, and
 * shortens such a field for display.
 */
#include "core/time_text.h"

#include <cstdio>
#include <cstdlib>

namespace qm {

namespace {

std::string dateTime(const os::LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d_%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

}  // namespace

// The fraction is padded to nine digits, so 5000000 ns gives ".005000000" and stamps keep one
// width.
std::string backupStamp(const os::LocalTime& t) {
    char frac[16];
    std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(t.nanosecond));
    return dateTime(t) + frac;
}

std::string logStamp(const os::LocalTime& t) { return dateTime(t); }

// The fraction loses its trailing zeros: 120000000 ns becomes ".12", and zero is left out. The
// sign is written apart from the digits, so an offset of -90 minutes gives "-01:30", not two
// signed parts.
std::string rfc3339(const os::LocalTime& t, bool withFraction) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    std::string out = buf;
    if (withFraction && t.nanosecond != 0) {
        std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(t.nanosecond));
        // Stops in time because a nonzero nanosecond leaves at least one other digit.
        std::string frac = buf;
        while (frac.back() == '0') frac.pop_back();
        out += frac;
    }
    if (t.utcOffsetMinutes == 0) return out + "Z";
    const int m = std::abs(t.utcOffsetMinutes);
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", t.utcOffsetMinutes < 0 ? '-' : '+', m / 60, m % 60);
    return out + buf;
}

// Only the shape is tested, not the ranges, and text that does not fit comes back unchanged.
// "2024-03-05T14:07:09.12+09:00" becomes "2024-03-05 14:07:09"; the offset is dropped, not
// applied.
std::string displayTime(std::string_view t) {
    // YYYY-MM-DDTHH:MM:SS, then anything (fraction, offset).
    static constexpr std::string_view kShape = "0000-00-00T00:00:00";
    if (t.size() < kShape.size()) return std::string(t);
    for (size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = t[i] >= '0' && t[i] <= '9';
        if (kShape[i] == '0' ? !digit : t[i] != kShape[i]) return std::string(t);
    }
    std::string out(t.substr(0, kShape.size()));
    out[10] = ' ';
    return out;
}

}  // namespace qm
