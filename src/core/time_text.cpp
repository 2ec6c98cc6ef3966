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

std::string backupStamp(const os::LocalTime& t) {
    char frac[16];
    std::snprintf(frac, sizeof frac, ".%09lld", static_cast<long long>(t.nanosecond));
    return dateTime(t) + frac;
}

std::string logStamp(const os::LocalTime& t) { return dateTime(t); }

std::string rfc3339(const os::LocalTime& t, bool withFraction) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    std::string out = buf;
    if (withFraction && t.nanosecond != 0) {
        std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(t.nanosecond));
        std::string frac = buf;
        while (frac.back() == '0') frac.pop_back();
        out += frac;
    }
    if (t.utcOffsetMinutes == 0) return out + "Z";
    const int m = std::abs(t.utcOffsetMinutes);
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", t.utcOffsetMinutes < 0 ? '-' : '+', m / 60, m % 60);
    return out + buf;
}

}  // namespace qm
