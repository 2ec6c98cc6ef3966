/*
 * Converts, compares and trims text one code point at a time. Functions that read UTF-8 step
 * through it with decodeUtf8, advancing by the length it returns, and those that build UTF-8 from
 * code points write through appendUtf8. Case folding rests on lowerChar, which searches a sorted
 * table of runs. Nothing here keeps state between calls.
 */
#include "base/text.h"

namespace qm {

namespace {

// One run of capitals: count code points starting at first and stride apart, each lowered by
// adding delta. With first 0x100, count 3 and stride 2 a run would cover 0x100, 0x102 and 0x104.
// stride must not be 0, since lowerChar divides by it.
struct CaseRun {
    char32_t first;
    int count;
    int delta;
    int stride;
};
#include "base/unicode_lower_table.inc"

}  // namespace

// The caller must keep i below s.size(), as the first byte is read unchecked. For EA B0 80 the
// lead gives 0x0A, the next byte makes it 0x2B0 and the last 0xAC00, with a length of 3.
DecodedChar decodeUtf8(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1, true};
    size_t need;
    char32_t cp;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return {kReplacementChar, 1, false};
    }
    // Checked before the loop so that a sequence cut off by the end of the text is never read past
    // it.
    if (s.size() - i <= need) return {kReplacementChar, 1, false};
    for (size_t k = 1; k <= need; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {kReplacementChar, 1, false};
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, surrogates and values above U+10FFFF. E0 80 80 passes the byte
    // checks but decodes to 0, below the 0x800 a three-byte form must reach.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {kReplacementChar, 1, false};
    }
    return {cp, need + 1, true};
}

void appendUtf8(std::string& out, char32_t cp) {
    // Replaced before the length is chosen, so what is appended is always valid UTF-8.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        DecodedChar d = decodeUtf8(s, i);
        i += d.length;
        if (d.cp >= 0x10000) {
            // Code points above U+FFFF become a surrogate pair: U+1F600 leaves v = 0xF600, giving
            // D83D and DE00.
            const char32_t v = d.cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(d.cp));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high half joins only with a low half right after it, which is then skipped; a half on
        // its own becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacementChar;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string sanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        DecodedChar d = decodeUtf8(s, i);
        // Tests valid rather than cp, because a U+FFFD properly encoded in the input is valid text
        // and is copied as it stands.
        if (d.valid) {
            out.append(s.substr(i, d.length));
        } else {
            appendUtf8(out, kReplacementChar);
        }
        i += d.length;
    }
    return out;
}

char32_t lowerChar(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    // The runs are sorted by first code point; binary search the last run
    // starting at or before cp.
    size_t lo = 0, hi = sizeof kLowerRuns / sizeof kLowerRuns[0];
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (kLowerRuns[mid].first <= cp) lo = mid + 1; else hi = mid;
    }
    // cp lies before the first run, so there is no lo - 1 to look at.
    if (lo == 0) return cp;
    const CaseRun& r = kLowerRuns[lo - 1];
    const char32_t offset = cp - r.first;
    // Inside the run's span, code points between strides have no mapping and come back unchanged,
    // as do those past its end.
    if (offset % r.stride != 0 || offset / r.stride >= static_cast<char32_t>(r.count)) return cp;
    return static_cast<char32_t>(static_cast<int64_t>(cp) + r.delta);
}

std::string lowerText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        DecodedChar d = decodeUtf8(s, i);
        appendUtf8(out, lowerChar(d.cp));
        i += d.length;
    }
    return out;
}

// Byte lengths are not compared first, since two cases of a letter can differ in encoded length.
// Invalid bytes match only the same byte, so two different ones stay unequal here although
// lowerText turns both into U+FFFD.
bool equalFold(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        DecodedChar x = decodeUtf8(a, i);
        DecodedChar y = decodeUtf8(b, j);
        if (x.valid != y.valid) return false;
        if (!x.valid) {
            if (a[i] != b[j]) return false;
        } else if (lowerChar(x.cp) != lowerChar(y.cp)) {
            return false;
        }
        i += x.length;
        j += y.length;
    }
    return i == a.size() && j == b.size();
}

bool isUnicodeSpace(char32_t cp) {
    switch (cp) {
        case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            // Ends at U+200A, so the zero-width space U+200B does not count and is not trimmed.
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

// The result is a view into s and lives no longer than the text behind it.
std::string_view trimSpace(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size()) {
        DecodedChar d = decodeUtf8(s, begin);
        if (!d.valid || !isUnicodeSpace(d.cp)) break;
        begin += d.length;
    }
    size_t end = s.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        DecodedChar d = decodeUtf8(s, start);
        // The decoded character must end exactly at end: for a space followed by a stray 0x80 the
        // step back lands on the space, whose length of 1 falls short, and trimming stops.
        if (!d.valid || start + d.length != end || !isUnicodeSpace(d.cp)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

// Empty parts keep their separators: "a", "" and "b" with "," give "a,,b".
std::string joinText(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace qm
