#pragma once
// Steam's text format (KeyValues: localconfig.vdf, libraryfolders.vdf,
// appmanifest_*.acf): keys, each followed by a string (quoted, with \" \\ \n
// \t taken, or a bare word) or by a block of keys in braces; "//" comments,
// and a platform condition ([$WIN32]) after a value that belongs to it. One
// pass over the text, nesting bounded, so that a huge, hostile or binary
// file can neither exhaust the stack nor take quadratic time.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qm {

// Blocks nested deeper than this are refused.
inline constexpr int kMostSteamTextDepth = 64;

// A key and its value (a string, or a block of keys) as they lie in the text,
// so that an editor can change one value and leave every other byte.
struct SteamTextNode {
    std::string Key;
    bool IsBlock = false;
    std::string Value;                    // a string's text, escapes taken
    size_t ValueBegin = 0, ValueEnd = 0;  // a string's token, quotes included
    size_t Open = 0;                      // a block's opening brace
    std::vector<SteamTextNode> Children;
};

// The keys at the top of the text, in order.
Result<std::vector<SteamTextNode>> readSteamText(std::string_view text);

// The string value of every key named key (ASCII letter case ignored), at
// any depth, in the text's order, as written between its quotes: escapes
// are left for the caller, since the paths Steam writes double their
// backslashes while hand-written ones and install folders hold single ones
// ("..\x" must not become "..x"). Nothing when the text cannot be read. Each
// value is a view of text; no tree of the whole text is built.
std::vector<std::string_view> steamTextValues(std::string_view text, std::string_view key);

// The first such value, or empty.
std::string firstSteamTextValue(std::string_view text, std::string_view key);

}  // namespace qm
