#pragma once
// UTF-8 is the text of the whole program; UTF-16 exists only at Windows
// calls. Every conversion replaces what it cannot read with U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes one code point at s[i]; on an invalid or truncated sequence
// returns U+FFFD and a length of 1, so callers resynchronise on the next byte.
struct DecodedChar {
    char32_t cp;
    size_t length;
    bool valid;
};
DecodedChar decodeUtf8(std::string_view s, size_t i);

void appendUtf8(std::string& out, char32_t cp);

std::u16string utf8ToUtf16(std::string_view s);
std::string utf16ToUtf8(std::u16string_view s);

// Invalid bytes become U+FFFD; valid text comes back unchanged.
std::string sanitizeUtf8(std::string_view s);

// Unicode simple lower-case mapping of one code point.
char32_t lowerChar(char32_t cp);
// Lower-cases every code point; invalid bytes become U+FFFD.
std::string lowerText(std::string_view s);
// Case-insensitive equality by simple lower-case mapping.
bool equalFold(std::string_view a, std::string_view b);

bool isUnicodeSpace(char32_t cp);
// Removes Unicode white space at both ends.
std::string_view trimSpace(std::string_view s);

// The parts in order, with separator between each two.
std::string joinText(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace qm
