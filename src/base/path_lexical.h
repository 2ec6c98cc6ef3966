#pragma once
// Lexical path operations by the rules of Windows or of POSIX. Nothing here
// touches the file system.

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/error.h"

namespace qm {

enum class PathStyle { Windows, Posix };
#ifdef _WIN32
inline constexpr PathStyle kNativeStyle = PathStyle::Windows;
#else
inline constexpr PathStyle kNativeStyle = PathStyle::Posix;
#endif

inline constexpr char separatorOf(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }
bool isSeparator(char c, PathStyle style);

// Length of the leading volume name: "C:" or "\\server\share" on Windows,
// always 0 on POSIX.
size_t volumeNameLength(std::string_view path, PathStyle style);

// Shortest equivalent path: runs of separators collapse, "." elements go, each
// ".." removes the element before it (and is dropped at a root), leading ".."
// of a relative path stay, a trailing separator goes, an empty result is ".".
// Separators come out in the style's own form.
// The one cleaning rule; the others build on it for one kind of text each:
// cleanRel (a payload or manifest path, refused when absolute or climbing),
// cleanCandidatePath (a typed or registry folder, quotes and spaces trimmed).
// normPath is no cleaning at all: a comparison key, never opened.
std::string cleanPath(std::string_view path, PathStyle style);

// Joins two paths with one separator and cleans the result.
std::string joinPath(std::string_view base, std::string_view rel, PathStyle style);
// Joins the non-empty parts with one separator each and cleans the result
// once, so that no part in the middle is cleaned on its own.
std::string joinPath(std::initializer_list<std::string_view> parts, PathStyle style);

// The text after the last "\" or "/", the whole path when it has none: a
// name read from either style's paths.
std::string_view lastElement(std::string_view path);

// The path without its last element, cleaned; a root stays itself.
std::string parentPath(std::string_view path, PathStyle style);

// True when a relative path from relativePath leads above its base ("..", "..\x").
bool leavesBase(std::string_view rel, PathStyle style);

// The relative path that leads from base to target, element by element.
// Windows compares volumes and names ignoring letter case.
Result<std::string> relativePath(std::string_view base, std::string_view target, PathStyle style);

}  // namespace qm
