#pragma once
// What the readers that work on a file's own text share (Steam's text,
// Battle.net's settings as they lie in their JSON): where the next token
// starts after blanks and comments, and where a bare one ends.

#include <cstddef>
#include <string_view>

namespace qm {

// The first position at or after i that is neither a blank nor inside a
// "//" comment (nor, with blockComments, a "/* */" one).
inline size_t skipBlanksAndComments(std::string_view t, size_t i, bool blockComments) {
    while (i < t.size()) {
        const char c = t[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (c == '/' && i + 1 < t.size() && t[i + 1] == '/') {
            while (i < t.size() && t[i] != '\n') ++i;
        } else if (blockComments && c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            const size_t end = t.find("*/", i + 2);
            i = end == std::string_view::npos ? t.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// The end of the bare token that starts at i: the first position at or after
// i that holds one of stops, or the text's end. One search over the token, so
// that a token as long as the file costs one reading of it.
inline size_t bareTokenEnd(std::string_view t, size_t i, std::string_view stops) {
    const size_t end = t.find_first_of(stops, i);
    return end == std::string_view::npos ? t.size() : end;
}

}  // namespace qm
