#include "app/candidate_paths.h"

#include <algorithm>
#include <unordered_set>

#include "base/path_lexical.h"
#include "base/text.h"
#include "core/text/steam_text.h"

namespace qm::shell {

namespace {

std::string_view unquoted(std::string_view text) {
    std::string_view t = trimSpace(text);
    while (!t.empty() && t.front() == '"') t.remove_prefix(1);
    while (!t.empty() && t.back() == '"') t.remove_suffix(1);
    return t;
}

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Windows opens a device for these names as a path's last element, in any
// folder, with or without an extension or trailing spaces: CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM0-9 and LPT0-9 (also with a superscript 1, 2 or 3).
bool namesDevice(std::string_view element) {
    std::string_view stem = element.substr(0, element.find_first_of(".:"));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    std::string upper;
    for (char c : stem) upper.push_back(asciiUpper(c));
    for (std::string_view name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (upper == name) return true;
    }
    if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) return false;
    const std::string_view number = std::string_view(upper).substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

// No Windows name holds a control character; Wine shows such Unix names
// with other characters.
bool hasControl(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) return true;
    }
    return false;
}

template <class Predicate>
bool anyElement(std::string_view path, Predicate matches) {
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find_first_of("\\/", start), path.size());
        if (matches(path.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string cleanCandidatePath(std::string_view text) {
    const std::string_view t = unquoted(text);
    if (t.empty()) return {};
    return cleanPath(t, PathStyle::Windows);
}

bool hasParentElement(std::string_view path) {
    return anyElement(path, [](std::string_view e) { return e == ".."; });
}

std::string localDrivePath(std::string_view text) {
    const std::string_view t = unquoted(text);
    if (t.size() < 3 || !isAsciiLetter(t[0]) || t[1] != ':' || (t[2] != '\\' && t[2] != '/')) return {};
    if (hasControl(t) || hasParentElement(t)) return {};
    // A colon past the drive names a stream ("x:stream", "D2R::$INDEX_ALLOCATION"
    // is the folder D2R under another spelling), never a folder of its own.
    if (t.find(':', 2) != std::string_view::npos) return {};
    std::string clean = cleanPath(t, PathStyle::Windows);
    // Only the last element opens a device; "C:\aux\x" is a folder.
    if (namesDevice(std::string_view(clean).substr(clean.rfind('\\') + 1))) return {};
    return clean;
}

std::string steamFolderName(std::string_view installdir) {
    if (installdir.empty() || installdir == "." || installdir == ".." ||
        installdir.find_first_of("\\/:") != std::string_view::npos || hasControl(installdir) ||
        namesDevice(installdir)) {
        return {};
    }
    return std::string(installdir);
}

bool FolderSet::insert(std::string_view folder) { return keys_.insert(lowerText(folder)).second; }

std::vector<std::string> libraryFolders(std::string_view fileText,
                                        const std::function<std::string(std::string_view value)>& toFolder) {
    std::vector<std::string> out;
    std::unordered_set<std::string_view> values;  // the same text names the same folder
    FolderSet folders;
    for (std::string_view value : steamTextValues(fileText, "path")) {
        if (values.size() == kMostSteamLibraries) break;
        if (!values.insert(value).second) continue;
        std::string folder = toFolder(value);
        if (!folder.empty() && folders.insert(folder)) out.push_back(std::move(folder));
    }
    return out;
}

}  // namespace qm::shell
