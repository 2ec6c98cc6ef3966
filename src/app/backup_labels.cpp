#include "app/backup_labels.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "base/path_lexical.h"
#include "base/text.h"

namespace qm::shell {

namespace {

constexpr size_t kShortestForm = 3;

std::vector<std::string> elementsOf(std::string_view path) {
    std::vector<std::string> out;
    std::string current;
    for (char c : path) {
        if (isSeparator(c, PathStyle::Windows)) {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

// The folder a player would name: the mod folder, or the .mpq folder of a
// data root that lies in no mod folder of its own name.
struct Folder {
    std::string whole;
    std::vector<std::string> elements;
};

Folder namedFolderOf(std::string_view dataRoot) {
    std::string folder(dataRoot);
    std::vector<std::string> e = elementsOf(dataRoot);
    const size_t n = e.size();
    // Recorded on Windows: its elements are split as Windows splits them, on any system.
    if (n >= 2 && lowerText(e[n - 1]) == "data" && lowerText(e[n - 2]).ends_with(".mpq")) {
        const std::string stem = lowerText(e[n - 2].substr(0, e[n - 2].size() - 4));
        const size_t up = n >= 3 && lowerText(e[n - 3]) == stem ? 2 : 1;
        for (size_t i = 0; i < up; ++i) folder = parentPath(folder, PathStyle::Windows);
        e.resize(n - up);
    }
    return {folder, e};
}

// The last count elements after "…\", or the whole folder when it has no more.
std::string lastElements(const Folder& f, size_t count) {
    if (count >= f.elements.size()) return f.whole;
    std::string out = "…";
    for (size_t i = f.elements.size() - count; i < f.elements.size(); ++i) out += "\\" + f.elements[i];
    return out;
}

}  // namespace

std::vector<std::string> shortTargets(const std::vector<std::string>& dataRoots) {
    std::vector<Folder> folders;
    size_t longest = 0;
    for (const std::string& root : dataRoots) {
        folders.push_back(namedFolderOf(root));
        longest = std::max(longest, folders.back().elements.size());
    }
    // The fewest elements that keep every two different targets apart.
    size_t count = kShortestForm;
    for (; count < longest; ++count) {
        std::map<std::string, std::string> seen;  // short form -> the whole folder, both lower-cased
        bool apart = true;
        for (const auto& f : folders) {
            const std::string whole = lowerText(cleanPath(f.whole, PathStyle::Windows));
            auto [it, added] = seen.emplace(lowerText(lastElements(f, count)), whole);
            if (!added && it->second != whole) apart = false;
        }
        if (apart) break;
    }
    std::vector<std::string> out;
    for (const auto& f : folders) out.push_back(lastElements(f, count));
    return out;
}

std::vector<std::string> backupLines(const std::vector<BackupInfo>& backups) {
    std::vector<std::string> roots;
    for (const BackupInfo& b : backups) {
        if (!b.Manifest.DataRoot.empty()) roots.push_back(b.Manifest.DataRoot);
    }
    const std::vector<std::string> forms = shortTargets(roots);
    std::vector<std::string> lines;
    size_t next = 0;
    for (const BackupInfo& b : backups) {
        lines.push_back(b.Manifest.DataRoot.empty() ? b.Label : b.Label + " | " + forms[next++]);
    }
    return lines;
}

std::string shortTargetOf(std::string_view dataRoot) {
    const std::string form = lastElements(namedFolderOf(dataRoot), kShortestForm);
    constexpr std::string_view kElided = "…\\";
    return form.starts_with(kElided) ? form.substr(kElided.size()) : form;
}

int droppedListWidth(int widestLine, int margins, int scrollBar, int comboWidth, int workAreaWidth) {
    const int wanted = std::min(widestLine + margins + scrollBar, workAreaWidth);
    return std::max(wanted, comboWidth);
}

}  // namespace qm::shell
