/*
 * Resolves the player's text to a data folder path by trying rules in order, from a data folder
 * picked directly to a search one level down. It looks at the disk but creates nothing. Text that
 * does not lead to one clear folder comes back as a Refusal with its message, while failures to
 * get the full path or list the folder are passed on as they are.
 */
#include "core/game/target_resolution.h"

#include "base/path_lexical.h"
#include "base/text.h"
#include "core/refusal.h"
#include "platform/platform.h"

namespace qm {

namespace {

std::string extensionLower(std::string_view p) {
    const std::string_view name = lastElement(p);
    // The last dot counts and stays in the result: Foo.MPQ gives .mpq, and a name without a dot
    // gives an empty string.
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : lowerText(name.substr(dot));
}

bool isFolder(const std::string& p) {
    auto st = os::statFollow(p);
    return st.ok() && st.value().isDir;
}

}  // namespace

Result<std::string> ResolveTarget(std::string_view targetText, bool firstInstall) {
    const std::string_view text = trimSpace(targetText);
    if (text.empty()) return refused(Refusal::TargetEmpty, "target folder is empty");
    auto abs = os::fullPath(text);
    if (!abs.ok()) return abs;
    const std::string& p = abs.value();

    if (firstInstall) {
        const std::string mod = joinPath(p, kFirstInstallFolder, kNativeStyle);
        // Whatever has that name refuses the first install, a file as well as a folder.
        if (os::statFollow(mod).ok()) {
            return refused(Refusal::ModFolderExists, "Talvrin folder already exists; use normal target mode");
        }
        // For C:\mods this is C:\mods\Talvrin\Talvrin.mpq\data.
        return joinPath({mod, std::string(kFirstInstallFolder) + ".mpq", "data"}, kNativeStyle);
    }

    // Rule A: a data folder was selected.
    if (lowerText(lastElement(p)) == "data") {
        if (extensionLower(parentPath(p, kNativeStyle)) == ".mpq") return p;
        return refused(Refusal::GameDataFolder, "selected data folder is not under .mpq");
    }
    // Rule B: a .mpq folder was selected.
    if (extensionLower(p) == ".mpq") {
        const std::string data = joinPath(p, "data", kNativeStyle);
        if (isFolder(data)) return data;
        return refused(Refusal::MpqWithoutData, "selected .mpq has no data folder");
    }
    // Rule C: a mod folder holding the .mpq folder of its own name.
    const std::string named = joinPath(p, std::string(lastElement(p)) + ".mpq", kNativeStyle);
    // Picking Foo selects Foo\Foo.mpq\data even when other .mpq folders lie beside it. Without
    // that data folder, rule D decides.
    if (isFolder(named) && isFolder(joinPath(named, "data", kNativeStyle))) return joinPath(named, "data", kNativeStyle);

    // Rule D: exactly one .mpq folder one level down.
    auto entries = os::listDir(p);
    if (!entries.ok()) return entries.error();
    std::vector<std::string> candidates;
    for (const os::DirEntry& e : entries.value()) {
        // Reparse points are passed over, so they are neither chosen nor counted as a second
        // candidate.
        if (e.isDir && !e.isReparse && extensionLower(e.name) == ".mpq") candidates.push_back(joinPath(p, e.name, kNativeStyle));
    }
    if (candidates.empty()) return refused(Refusal::NoMpq, "no .mpq folder found");
    if (candidates.size() > 1) return refused(Refusal::SeveralMpq, "multiple .mpq folders found; select one directly");
    const std::string data = joinPath(candidates[0], "data", kNativeStyle);
    if (isFolder(data)) return data;
    return refused(Refusal::MpqWithoutData, "resolved .mpq has no data folder");
}

}  // namespace qm
