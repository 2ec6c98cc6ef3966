#include "core/files/paths.h"

#include <algorithm>

#include "base/path_lexical.h"
#include "base/text.h"
#include "platform/platform.h"

namespace qm {

namespace {

// "C:/" and "C:\": any one character, a colon, then a separator.
bool isDriveAbsolute(std::string_view p) {
    if (p.size() < 3) return false;
    const DecodedChar first = decodeUtf8(p, 0);
    if (p.size() < first.length + 2) return false;
    return p[first.length] == ':' && (p[first.length + 1] == '/' || p[first.length + 1] == '\\');
}

}  // namespace

Result<std::string> cleanRel(std::string_view rel) {
    std::string p(trimSpace(rel));
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    if (p.empty() || p[0] == '/' || isDriveAbsolute(p)) return Error::make("invalid relative path");
    std::string cleaned = cleanPath(p, PathStyle::Windows);
    for (char& c : cleaned) {
        if (c == '\\') c = '/';
    }
    // "a/../C:/x" cleans to a drive-absolute path; a relative path never becomes one.
    if (cleaned[0] == '/' || isDriveAbsolute(cleaned)) return Error::make("invalid relative path");
    // A drive-relative path ("C:..\..") keeps its drive in front of the
    // steps up, so the test looks behind it.
    const std::string_view steps = std::string_view(cleaned).substr(volumeNameLength(cleaned, PathStyle::Windows));
    if (steps == ".." || steps.starts_with("../") || steps.find("/../") != std::string_view::npos) {
        return Error::make("path traversal");
    }
    return cleaned;
}

Result<std::string> confinedPath(std::string_view root, std::string_view rel) {
    auto joined = safeJoin(root, rel);
    if (!joined.ok()) return joined;
    if (Error e = rejectUnsafePath(root, joined.value())) return e;
    return joined;
}

Result<std::string> safeJoin(std::string_view root, std::string_view rel) {
    auto clean = cleanRel(rel);
    if (!clean.ok()) return clean;
    auto absRoot = os::fullPath(root);
    if (!absRoot.ok()) return absRoot;
    std::string nativeRel = clean.value();
    for (char& c : nativeRel) {
        if (c == '/') c = separatorOf(kNativeStyle);
    }
    auto joined = os::fullPath(joinPath(absRoot.value(), nativeRel, kNativeStyle));
    if (!joined.ok()) return joined;
    auto relToRoot = relativePath(absRoot.value(), joined.value(), kNativeStyle);
    if (!relToRoot.ok()) return relToRoot;
    if (leavesBase(relToRoot.value(), kNativeStyle)) return Error::make("path escapes root");
    return joined;
}

Error fileTooLarge(std::string_view path, uint64_t limit) {
    return errorf("%s: file is larger than %v bytes", path, limit);
}

namespace {

Error notRegularFile(std::string_view path) { return errorf("%s: not a regular file", path); }

}  // namespace

Result<std::string> readWholeFile(std::string_view path, uint64_t limit) {
    // Asked first, so that a file that is missing, too large or no plain
    // file is never opened.
    auto st = os::stat(path);
    if (!st.ok()) return st.error();
    if (!st.value().isRegular) return notRegularFile(path);
    if (st.value().size > limit) return fileTooLarge(path, limit);
    auto file = os::openRead(path);
    if (!file.ok()) return file.error();
    return readOpenFile(file.value(), path, limit);
}

Result<std::string> readOpenFile(os::File& file, std::string_view path, uint64_t limit) {
    // A FIFO or a device would read for as long as its writer pleases.
    auto st = os::statOpen(file);
    if (!st.ok()) return st.error();
    if (!st.value().isRegular) return notRegularFile(path);
    if (st.value().size > limit) return fileTooLarge(path, limit);
    // Sized once from the open file: a string grown while reading copies its
    // bytes again and touches fresh memory at every step. One byte more than
    // the size, so that the end is seen without growing.
    const uint64_t most = limit == UINT64_MAX ? limit : limit + 1;
    std::string data(static_cast<size_t>(st.value().size) + 1, '\0');
    size_t used = 0;
    for (;;) {
        // A file that grew since its size was read is read on, never past
        // the limit: the string holds at most one byte more.
        if (used == data.size()) data.resize(static_cast<size_t>(std::min<uint64_t>(data.size() * uint64_t{2}, most)));
        auto n = os::read(file, data.data() + used, data.size() - used);
        if (!n.ok()) return n.error();
        if (n.value() == 0) break;
        used += n.value();
        if (used > limit) return fileTooLarge(path, limit);
    }
    data.resize(used);
    return data;
}

Result<std::string> readFileSafe(std::string_view root, std::string_view rel, uint64_t limit) {
    auto joined = confinedPath(root, rel);
    if (!joined.ok()) return joined;
    return readWholeFile(joined.value(), limit);
}

Error rejectUnsafePath(std::string_view root, std::string_view path) {
    auto absRoot = os::fullPath(root);
    auto absPath = os::fullPath(path);
    const std::string rootText = absRoot.valueOr(std::string(root));
    std::string level = absPath.valueOr(std::string(path));
    for (;;) {
        auto st = os::stat(level);
        if (st.ok() && st.value().isReparse) return Error::make("reparse point is not allowed");
        if (samePath(level, rootText)) return Error();
        std::string parent = parentPath(level, kNativeStyle);
        if (parent == level) return Error();
        level = std::move(parent);
    }
}

std::string longWhenShort(std::string_view path) {
    // Every short name the system makes holds a tilde (PROGRA~1); asking the
    // system for the long form costs a listing per element under Wine.
    return path.find('~') == std::string_view::npos ? std::string(path) : os::longForm(path);
}

bool samePath(std::string_view a, std::string_view b) {
    auto absA = os::fullPath(a);
    auto absB = os::fullPath(b);
    const std::string x = cleanPath(absA.valueOr(std::string(a)), kNativeStyle);
    const std::string y = cleanPath(absB.valueOr(std::string(b)), kNativeStyle);
    return equalFold(x, y) || equalFold(longWhenShort(x), longWhenShort(y));
}

std::string pathIdentity(std::string_view path) {
    auto abs = os::fullPath(path);
    return lowerText(cleanPath(longWhenShort(abs.valueOr(std::string(path))), kNativeStyle));
}

std::string normPath(std::string_view path) {
    std::string p(path);
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    return lowerText(p);
}

}  // namespace qm
