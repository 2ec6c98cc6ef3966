/*
 * Takes paths apart into a volume and elements and puts them together again as text.
 * volumeNameLength comes first, so that a ".." can never remove a drive or a share. cleanPath then
 * resolves the elements, and the joining, parent and relative functions rely on it for one normal
 * form. relativePath cleans both of its paths before it compares them, and leavesBase reads the
 * kind of result it gives.
 */
#include "base/path_lexical.h"

#include <vector>

#include "base/text.h"

namespace qm {

bool isSeparator(char c, PathStyle style) {
    return c == '/' || (style == PathStyle::Windows && c == '\\');
}

// Counts characters from the front: `\\srv\share\dir` gives 11, the length of `\\srv\share`. A
// path with no volume gives 0, and the callers then treat all of it as elements.
size_t volumeNameLength(std::string_view path, PathStyle style) {
    if (style != PathStyle::Windows || path.size() < 2) return 0;
    const char c = path[0];
    if (path[1] == ':' && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return 2;
    // \\server\share, also \\?\X: and \\.\device, whose first element stands
    // where the server would.
    if (!isSeparator(path[0], style) || !isSeparator(path[1], style)) return 0;
    // The server name must not be empty, so two separators alone, or three in a row, are an
    // ordinary rooted path.
    if (path.size() == 2 || isSeparator(path[2], style)) return 0;
    size_t i = 3;
    while (i < path.size() && !isSeparator(path[i], style)) ++i;
    // A server without a share is a volume as a whole.
    if (i == path.size()) return i;
    ++i;
    if (i < path.size() && isSeparator(path[i], style)) return 0;
    while (i < path.size() && !isSeparator(path[i], style)) ++i;
    return i;
}

std::string cleanPath(std::string_view path, PathStyle style) {
    const char sep = separatorOf(style);
    const size_t volLen = volumeNameLength(path, style);
    std::string volume(path.substr(0, volLen));
    // Only the separators change here: `//srv/share` becomes `\\srv\share`, with the letter case
    // of its names kept.
    for (char& c : volume) {
        if (isSeparator(c, style)) c = sep;
    }
    std::string_view rest = path.substr(volLen);
    if (rest.empty()) {
        // A bare UNC volume stays as it is; "C:" means the drive's current folder.
        if (volLen > 2) return volume;
        return volume + ".";
    }

    // Judged after the volume, so `C:x` counts as relative and `C:\x` as rooted.
    const bool rooted = isSeparator(rest[0], style);
    std::vector<std::string_view> elements;
    size_t leadingDotDot = 0;  // ".." elements of a relative path that nothing can remove
    size_t r = 0;
    while (r < rest.size()) {
        while (r < rest.size() && isSeparator(rest[r], style)) ++r;
        size_t start = r;
        while (r < rest.size() && !isSeparator(rest[r], style)) ++r;
        std::string_view elem = rest.substr(start, r - start);
        if (elem.empty() || elem == ".") continue;
        if (elem == "..") {
            // More elements than kept ".." means the last one is a real name that can go.
            // "a/../../b" drops "a", keeps the second ".." and ends as "../b"; rooted, "/../b"
            // ends as "/b".
            if (elements.size() > leadingDotDot) {
                elements.pop_back();
            } else if (!rooted) {
                elements.push_back(elem);
                ++leadingDotDot;
            }
            continue;
        }
        elements.push_back(elem);
    }

    std::string out = volume;
    if (rooted) out.push_back(sep);
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) out.push_back(sep);
        out.append(elements[i]);
    }
    if (elements.empty() && !rooted) out.push_back('.');
    return out;
}

// An absolute rel still lands below base: "/a" and "/b" give "/a/b". Its ".." elements do climb,
// though: "/a" and "../b" give "/b", so joining alone does not confine a path.
std::string joinPath(std::string_view base, std::string_view rel, PathStyle style) {
    // An empty side is left out before a separator is added; otherwise an empty base would turn
    // "x" into the rooted "/x".
    if (base.empty()) return cleanPath(rel, style);
    if (rel.empty()) return cleanPath(base, style);
    std::string joined(base);
    joined.push_back(separatorOf(style));
    joined.append(rel);
    return cleanPath(joined, style);
}

std::string joinPath(std::initializer_list<std::string_view> parts, PathStyle style) {
    std::string joined;
    for (std::string_view part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined.push_back(separatorOf(style));
        joined.append(part);
    }
    return cleanPath(joined, style);
}

// The result is a view into the given path and lives no longer than it. A path ending in a
// separator gives an empty name.
std::string_view lastElement(std::string_view path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The scan stops just after the last separator, so "/a/b" leaves "/a/", cleaned to "/a", while
// "/a" leaves "/". With a trailing separator the last element is empty and "/a/b/" gives "/a/b",
// so pass a cleaned path.
std::string parentPath(std::string_view path, PathStyle style) {
    const size_t volLen = volumeNameLength(path, style);
    size_t i = path.size();
    while (i > volLen && !isSeparator(path[i - 1], style)) --i;
    std::string dir = cleanPath(path.substr(volLen, i - volLen), style);
    if (dir == "." && volLen > 2) dir.clear();  // \\server\share stays bare
    return std::string(path.substr(0, volLen)) + dir;
}

namespace {

bool sameName(std::string_view a, std::string_view b, PathStyle style) {
    return style == PathStyle::Windows ? equalFold(a, b) : a == b;
}

// The elements are views into the path, which must outlive them. Empty ones are skipped, so a
// leading separator adds none.
std::vector<std::string_view> splitElements(std::string_view path, PathStyle style) {
    std::vector<std::string_view> out;
    size_t r = 0;
    while (r < path.size()) {
        while (r < path.size() && isSeparator(path[r], style)) ++r;
        size_t start = r;
        while (r < path.size() && !isSeparator(path[r], style)) ++r;
        if (r > start) out.push_back(path.substr(start, r - start));
    }
    return out;
}

}  // namespace

// Looking at the first element is enough, since relativePath puts its ".." elements in front. A
// name such as "..x" does not count as a step up.
bool leavesBase(std::string_view rel, PathStyle style) {
    return rel == ".." || (rel.size() >= 3 && rel.substr(0, 2) == ".." && isSeparator(rel[2], style));
}

// From "/a/b" to "/a/c/d" one element is shared, "b" costs one "..", and the result is "../c/d".
Result<std::string> relativePath(std::string_view basePath, std::string_view targetPath, PathStyle style) {
    const std::string base = cleanPath(basePath, style);
    const std::string target = cleanPath(targetPath, style);
    if (sameName(base, target, style)) return ".";

    const size_t baseVolLen = volumeNameLength(base, style);
    const size_t targetVolLen = volumeNameLength(target, style);
    std::string_view baseRest = std::string_view(base).substr(baseVolLen);
    std::string_view targetRest = std::string_view(target).substr(targetVolLen);
    // The current folder has no elements. Left in, the "." would count as a level to climb, and
    // "." to "x" would give "../x".
    if (baseRest == ".") baseRest = {};
    if (targetRest == ".") targetRest = {};
    // A bare UNC volume is the root of its share.
    const bool baseRooted = (!baseRest.empty() && isSeparator(baseRest[0], style)) || (baseRest.empty() && baseVolLen > 2);
    const bool targetRooted = (!targetRest.empty() && isSeparator(targetRest[0], style)) || (targetRest.empty() && targetVolLen > 2);
    const auto cannot = [&] {
        return Result<std::string>{errorf("cannot make %s relative to %s", targetPath, basePath)};
    };
    // A rooted and a relative path could only be related through the current folder, and two
    // volumes share no root.
    if (baseRooted != targetRooted ||
        !sameName(base.substr(0, baseVolLen), target.substr(0, targetVolLen), style)) {
        return cannot();
    }

    const auto baseElems = splitElements(baseRest, style);
    const auto targetElems = splitElements(targetRest, style);
    size_t common = 0;
    while (common < baseElems.size() && common < targetElems.size() &&
           sameName(baseElems[common], targetElems[common], style)) {
        ++common;
    }
    // Going back down from a ".." would need the name of the folder it left, which the text does
    // not hold: "../a" to "b" fails. Cleaning keeps ".." in front, so checking the first unshared
    // element suffices.
    if (common < baseElems.size() && baseElems[common] == "..") return cannot();

    std::string out;
    const char sep = separatorOf(style);
    for (size_t i = common; i < baseElems.size(); ++i) {
        if (!out.empty()) out.push_back(sep);
        out.append("..");
    }
    for (size_t i = common; i < targetElems.size(); ++i) {
        if (!out.empty()) out.push_back(sep);
        out.append(targetElems[i]);
    }
    // Reached when the texts differ but the elements do not, as with `\\srv\share` and
    // `\\srv\share\`.
    if (out.empty()) out = ".";
    return out;
}

}  // namespace qm
