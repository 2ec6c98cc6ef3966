/*
 * Finds quoted keys that are followed by quoted values. Both public functions hop from quote to
 * quote and let matchAt test each position; one gathers the values, the other stops at the first.
 */
#include "core/json/vdf_text.h"

namespace qm {

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool isVdfSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Length of the match starting at i with its value, or 0 when none starts there.
size_t matchAt(std::string_view text, size_t i, std::string_view key, std::string_view& value) {
    size_t p = i;
    if (text[p++] != '"') return 0;
    // Makes sure the key and its closing quote fit, so the reads up to that quote need no bounds
    // tests.
    if (text.size() - p < key.size() + 1) return 0;
    for (char k : key) {
        if (asciiLower(text[p++]) != asciiLower(k)) return 0;
    }
    if (text[p++] != '"') return 0;
    const size_t spaces = p;
    while (p < text.size() && isVdfSpace(text[p])) ++p;
    if (p == spaces || p >= text.size() || text[p] != '"') return 0;
    const size_t start = ++p;
    const size_t close = text.find('"', start);
    if (close == std::string_view::npos) return 0;
    value = text.substr(start, close - start);
    // Counts from the key's opening quote through the value's closing quote. Even an empty key and
    // value give 5, so 0 is free to mean no match.
    return close + 1 - i;
}

}  // namespace

// The views point into text and must not outlive its buffer.
std::vector<std::string_view> vdfValues(std::string_view text, std::string_view key) {
    std::vector<std::string_view> out;
    size_t i = text.find('"');
    while (i != std::string_view::npos) {
        std::string_view value;
        const size_t length = matchAt(text, i, key, value);
        if (length > 0) {
            out.push_back(value);
            // Resuming past the whole match keeps the value's closing quote from being taken for
            // the start of a key.
            i = text.find('"', i + length);
        } else {
            i = text.find('"', i + 1);
        }
    }
    return out;
}

std::string parseVdfField(std::string_view text, std::string_view key) {
    size_t i = text.find('"');
    while (i != std::string_view::npos) {
        std::string_view value;
        if (matchAt(text, i, key, value) > 0) return std::string(value);
        i = text.find('"', i + 1);
    }
    return {};
}

}  // namespace qm
