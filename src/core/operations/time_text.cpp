/*
 * Writes local times as text and reads RFC 3339 text back, either into a UTC instant or into a
 * plainer form for display. Reading goes by fixed character positions: each part is checked where
 * it must stand before the text is accepted. The functions share no state and need no order of
 * calls.
 */
#include "core/operations/time_text.h"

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
    // A fraction that is not zero has a digit other than 0, so the trimming stops before it
    // reaches the point: 500000000 gives ".500000000", then ".5".
    if (withFraction && t.nanosecond != 0) {
        std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(t.nanosecond));
        std::string frac = buf;
        while (frac.back() == '0') frac.pop_back();
        out += frac;
    }
    if (t.utcOffsetMinutes == 0) return out + "Z";
    // The sign is written apart from the hours: -30 minutes must give "-00:30", and -30 / 60 alone
    // would lose the minus.
    const int m = std::abs(t.utcOffsetMinutes);
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", t.utcOffsetMinutes < 0 ? '-' : '+', m / 60, m % 60);
    return out + buf;
}

std::string displayTime(std::string_view t) {
    // YYYY-MM-DDTHH:MM:SS, then anything (fraction, offset).
    static constexpr std::string_view kShape = "0000-00-00T00:00:00";
    if (t.size() < kShape.size()) return std::string(t);
    for (size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = t[i] >= '0' && t[i] <= '9';
        // A 0 in the shape stands for any digit; every other character must match exactly.
        if (kShape[i] == '0' ? !digit : t[i] != kShape[i]) return std::string(t);
    }
    std::string out(t.substr(0, kShape.size()));
    out[10] = ' ';
    return out;
}

namespace {

// Digits of text from at, count of them; -1 when any is not a digit.
int64_t digitsAt(std::string_view text, size_t at, size_t count) {
    if (at + count > text.size()) return -1;
    int64_t v = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // The year is counted from March, so that a leap day falls at its end. 1970-01-01 becomes year
    // 1969, era 4, year 369 of the era and day 306 of that year, which adds up to 719468 and so
    // gives day 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<Instant> instantOf(std::string_view t) {
    // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
    const int64_t year = digitsAt(t, 0, 4), month = digitsAt(t, 5, 2), day = digitsAt(t, 8, 2);
    const int64_t hour = digitsAt(t, 11, 2), minute = digitsAt(t, 14, 2), second = digitsAt(t, 17, 2);
    // Text that is too short has already given -1 for the seconds, and the checks run from left to
    // right, so t[4] to t[16] are read only when 19 characters are there. Second 60 passes and
    // counts as the start of the next minute.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 60 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != 't') ||
        t[13] != ':' || t[16] != ':') {
        return std::nullopt;
    }
    size_t at = 19;
    int64_t nanos = 0;
    if (at < t.size() && t[at] == '.') {
        size_t digits = 0;
        for (++at; at < t.size() && t[at] >= '0' && t[at] <= '9'; ++at, ++digits) {
            // Digits past the ninth are read but dropped; fewer are scaled up below, so ".5" gives
            // 5 and then 500000000.
            if (digits < 9) nanos = nanos * 10 + (t[at] - '0');
        }
        if (digits == 0) return std::nullopt;
        for (; digits < 9; ++digits) nanos *= 10;
    }
    int64_t offsetMinutes = 0;
    if (at + 1 == t.size() && (t[at] == 'Z' || t[at] == 'z')) {
        offsetMinutes = 0;
    } else if (at + 6 == t.size() && (t[at] == '+' || t[at] == '-') && t[at + 3] == ':') {
        const int64_t oh = digitsAt(t, at + 1, 2), om = digitsAt(t, at + 4, 2);
        if (oh < 0 || oh > 23 || om < 0 || om > 59) return std::nullopt;
        offsetMinutes = (t[at] == '-' ? -1 : 1) * (oh * 60 + om);
    } else {
        return std::nullopt;
    }
    // The offset is taken away to reach UTC: 01:35:12+09:00 is 16:35:12 on the day before.
    const int64_t local = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return Instant{.seconds = local - offsetMinutes * 60, .nanoseconds = nanos};
}

}  // namespace qm
