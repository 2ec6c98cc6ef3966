/*
 * Reads what the disk says about the folder the player named and turns it into a TargetModel, from
 * which targetStatusLine composes the text under the status. readTargetModel resolves the text to
 * a data root, then checks the game around it, the installed choices, the damage and the launcher,
 * and stops early when a step leaves nothing more to read. Fields after such a stop keep their
 * defaults, so an empty dataRoot means that the target did not resolve. The remaining functions
 * hold the rules for first installs, for half-made mod folders and for network paths.
 */
#include "app/target_model.h"

#include <algorithm>
#include <chrono>

#include "app/player_notes.h"
#include "base/path_lexical.h"
#include "base/text.h"
#include "core/files/fingerprint.h"
#include "core/files/paths.h"
#include "core/game/target_resolution.h"
#include "core/operations/record_lifecycle.h"
#include "core/payload/catalogue.h"
#include "core/payload/mod_info.h"
#include "core/refusal.h"
#include "platform/platform.h"

namespace qm::shell {

namespace {

// Ten small files; a share that stops answering must not keep the window
// waiting, so the reader stops after this.
constexpr auto kReadBudget = std::chrono::seconds(3);

// A path that cannot be read counts as no folder, the same as one that is absent.
bool isFolder(const std::string& path) {
    auto st = os::statFollow(path);
    return st.ok() && st.value().isDir;
}

bool isFile(const std::string& path) {
    auto st = os::stat(path);
    return st.ok() && st.value().isRegular;
}

// The payload's fingerprint of a marker file: the inspection's, or read from
// beside the exe when nothing was inspected yet.
std::string payloadFingerprint(const std::string& rel, const SourceSession* source, const std::string& installerFolder) {
    const std::string contract = sourceRelData(rel);
    if (source != nullptr) {
        auto it = source->Fingerprints.find(contract);
        // An inspected source is the sole authority: a file it does not list gives an empty
        // fingerprint, and the disk is not tried instead.
        return it == source->Fingerprints.end() ? std::string() : it->second;
    }
    auto path = safeJoin(installerFolder, contract);
    // An unusable path or a failed hash also ends in an empty string, which readDamage takes as
    // nothing to compare with.
    if (!path.ok()) return {};
    auto hash = hashFile(path.value());
    return hash.valueOr(std::string());
}

// Whether the target holds this mod, and what of it is missing or changed.
void readDamage(TargetModel& m, const SourceSession* source, const std::string& installerFolder) {
    // Every marker has two files, a particle and a texture, and each file falls into exactly one
    // of these counts.
    int missing = 0, changed = 0, ours = 0;
    for (std::string_view marker : markerNames) {
        for (const std::string& rel : {markerParticleRel(marker), markerTextureRel(marker)}) {
            // A path that confinedPath refuses is counted as missing and never opened.
            auto path = confinedPath(m.dataRoot, rel);
            if (!path.ok() || !isFile(path.value())) {
                ++missing;
                continue;
            }
            auto hash = hashFile(path.value());
            // When a fingerprint is known, a file that cannot be hashed counts as changed, since
            // it was not shown to match.
            const std::string expected = payloadFingerprint(rel, source, installerFolder);
            // Without the payload's fingerprint nothing tells a changed file.
            if (expected.empty() || (hash.ok() && hash.value() == expected)) {
                ++ours;
            } else {
                ++changed;
            }
        }
    }
    // One matching file is enough even when no choice reads as installed. Otherwise damage stays
    // at its default, so a folder without this mod is not reported as broken.
    m.holdsMod = anyInstalled(m.installed) || ours > 0;
    if (!m.holdsMod) return;
    int overlaysMissing = 0;
    for (const ShrineDef& row : shrines) {
        auto path = confinedPath(m.dataRoot, row.Overlay);
        // Overlays are checked for presence only; their contents are not compared.
        if (!path.ok() || !isFile(path.value())) ++overlaysMissing;
    }
    m.damage = {missing, changed, overlaysMissing};
}

}  // namespace

// Empty means no refusal. The first line is a complete sentence by itself, and targetStatusLine
// cuts the text at the newline to show just that.
std::string missingFolderRefusal(std::string_view folder) {
    if (isFolder(std::string(folder))) return {};
    return formatf("대상 폴더가 없습니다: %s\n폴더 이름이 맞는지 확인하세요. 아무것도 만들지 않았습니다.", folder);
}

std::string firstInstallFolderRefusal(std::string_view folder) {
    const std::string game = parentPath(folder, kNativeStyle);
    // A mods folder that does not exist yet is accepted when D2R.exe lies beside it. Any other
    // name or place has to exist already.
    if (lowerText(lastElement(folder)) == "mods" && isFile(joinPath(game, "D2R.exe", kNativeStyle))) return {};
    return missingFolderRefusal(folder);
}

std::string modFolderInsideNamed(std::string_view folder, bool firstInstall, const Error& resolution) {
    const Refusal why = refusalOf(resolution);
    // Each mode has one refusal that hints at a mod folder further in: ModFolderExists when the
    // box is ticked, NoMpq when it is not. Other errors end here without touching the disk.
    if (firstInstall ? why != Refusal::ModFolderExists : why != Refusal::NoMpq) return {};
    const std::string inside = joinPath(folder, kFirstInstallFolder, kNativeStyle);
    // The inner folder counts when it resolves normally or when it is the mod folder with its .mpq
    // still to be made.
    return ResolveTarget(inside, false).ok() || !emptyModFolderRoot(inside).empty() ? inside : std::string();
}

TargetModel readTargetModel(std::string text, bool firstInstall, const SourceSession* source,
                            const SessionSystem& system) {
    TargetModel m;
    // Moved before trimming, because trimmed is a view and has to point into m.text, not into the
    // emptied parameter.
    m.text = std::move(text);
    m.firstInstall = firstInstall;
    // Set before the first return, so that an empty or unresolvable target still counts as read.
    m.read = true;
    const std::string_view trimmed = trimSpace(m.text);
    if (trimmed.empty()) return m;
    // Read before the target is resolved, so a waiting record is reported even when the folder
    // turns out to be wrong.
    const JournalRead record = peekInterrupted(system.installerFolder);
    if (record.present) m.record = record.err ? RecordWait::Unreadable : RecordWait::Undo;
    auto full = os::fullPath(trimmed);
    if (!full.ok()) {
        m.resolution = full.error();
        return m;
    }
    m.folder = full.value();
    // Tells of the folder as named, whereas folderExists below may tell of the data root inside
    // it. installFindsItsFolder relies on this one.
    m.namedExists = isFolder(m.folder);
    auto resolved = resolveOrComplete(m.folder, m.text, firstInstall);
    if (!resolved.ok()) {
        m.resolution = resolved.error();
        m.folderExists = isFolder(m.folder);
        m.modFolderInside = modFolderInsideNamed(m.folder, firstInstall, resolved.error());
        return m;
    }
    m.dataRoot = resolved.value();
    // A first install is judged by the chosen folder, since its data root is still to be created.
    m.folderExists = isFolder(firstInstall ? m.folder : m.dataRoot);
    const LauncherView game = gameOfDataRoot(m.dataRoot);
    m.inGame = game.inGame && isFile(joinPath(game.gameFolder, "D2R.exe", kNativeStyle));
    // A first install lays modinfo.json out itself; nothing is installed yet.
    if (firstInstall) {
        m.gameLoads = m.inGame;
        return m;
    }
    m.gameLoads = m.inGame && isFile(joinPath(modFolderOf(m.dataRoot), kModInfoFile, kNativeStyle));
    // The costlier check runs only for a target in a game that does not load yet, and
    // modFolderEmpty builds on its answer.
    m.completes = m.inGame && !m.gameLoads && completesFirstInstall(m.dataRoot);
    m.modFolderEmpty = m.completes && !isFolder(modFolderOf(m.dataRoot));
    if (m.modFolderEmpty) m.folderExists = true;  // the mod folder itself: the install lays the rest out in it
    if (!m.folderExists) return m;
    // Has to come before readDamage, which uses m.installed to decide whether the target holds the
    // mod.
    m.installed = ReadInstalledChoices(m.dataRoot, kReadBudget);
    readDamage(m, source, system.installerFolder);
    m.launcher = readLauncherView(m.dataRoot, system);
    return m;
}

// Works on the text alone, so asking never waits for a server. "//server/share" becomes
// "\\server\share" and answers true, while "C:\Games" answers false.
bool namesNetworkPath(std::string_view text) {
    std::string t(trimSpace(text));
    std::replace(t.begin(), t.end(), '/', '\\');
    if (t.rfind("\\\\", 0) != 0) return false;
    // The long and device forms of a local path start the same way.
    if (t.rfind("\\\\?\\", 0) == 0 || t.rfind("\\\\.\\", 0) == 0) return lowerText(t.substr(4, 4)) == "unc\\";
    return true;
}

std::string targetStatusLine(const TargetModel& m, bool sourceReady) {
    if (m.networkPath) return "네트워크 경로는 미리 읽지 않습니다. [설치]나 [선택 백업 복구]를 누르면 그때 읽습니다.";
    if (!m.read || !m.modFolderInside.empty()) return {};
    if (m.folder.empty()) return m.firstInstall ? "[모드폴더 없음]이 체크되어 있어 [제거]를 쓸 수 없습니다." : "";
    std::string line;
    // Puts a newline before every sentence but the first, so the order of the calls below is the
    // order of the lines shown.
    const auto add = [&](const std::string& sentence) { line += (line.empty() ? "" : "\n") + sentence; };
    if (m.record == RecordWait::Undo) add(std::string(recordWaitsText()));
    if (m.record == RecordWait::Unreadable) add(std::string(unreadableRecordWaitsText()));
    if (m.firstInstall) {
        if (!m.dataRoot.empty() && !m.folderExists) {
            if (std::string refusal = firstInstallFolderRefusal(m.folder); !refusal.empty()) {
                add(refusal.substr(0, refusal.find('\n')));
            }
        }
        // Skipped when the folder was already refused above, so a missing folder does not bring
        // two complaints.
        if (!m.dataRoot.empty() && !m.gameLoads && (m.folderExists || firstInstallFolderRefusal(m.folder).empty())) {
            add("※ 이 폴더는 게임 폴더(D2R.exe가 있는 폴더)의 mods 폴더가 아니어서 여기에 설치하면 게임이 이 모드를 읽지 "
                "않습니다.");
        }
    } else if (!installFindsItsFolder(m)) {
        add("이 폴더는 지금 없어 [설치]를 쓸 수 없습니다. 백업 때 상태로 되돌리려면 [선택 백업 복구]를 누르고, 처음 "
            "설치라면 게임의 mods 폴더를 고른 뒤 [모드폴더 없음]을 체크하세요.");
    } else if (!m.dataRoot.empty()) {
        if (m.holdsMod && m.damage.any()) {
            // The mend is the next press's only while no record waits for its undo.
            add(formatf("설치가 손상되었습니다(마커 파일 %d개 없음, %d개 바뀜, 오버레이 %d개 없음).%s",
                        m.damage.missingMarkers, m.damage.changedMarkers, m.damage.missingOverlays,
                        m.record == RecordWait::None ? " [설치]를 누르면 설치된 설정대로 고칩니다." : ""));
        }
        if (!m.gameLoads) {
            // Three reasons, the most specific first: the .mpq folder is absent, modinfo.json is
            // absent, or the folder is not inside a game. The first two apply only within a game,
            // and a promise to mend is added only where completes holds.
            add(m.modFolderEmpty ? std::string("※ 이 모드 폴더에는 ") + std::string(kFirstInstallFolder) +
                                       ".mpq 폴더가 없어 게임이 이 폴더를 읽지 않습니다. [설치]를 누르면 처음 설치처럼 그 "
                                       "폴더와 modinfo.json을 만들어 채웁니다."
                : m.inGame ? std::string("※ 이 .mpq 폴더에는 modinfo.json이 없어 게임이 이 폴더를 읽지 않습니다.") +
                               (m.completes ? " [설치]를 누르면 처음 설치처럼 modinfo.json을 만들어 게임이 이 폴더를 읽게 합니다." : "")
                         : "※ 이 폴더는 게임 폴더(D2R.exe가 있는 폴더)의 mods 안에 있지 않아 게임이 읽지 않으며, "
                           "[게임 실행]과 [실행 옵션 넣기]를 쓸 수 없습니다.");
        }
    }
    if (!m.firstInstall && m.holdsMod && m.launcher.inGame && !m.launcher.settingsRead) {
        const std::string_view launcher = launcherName(m.launcher.kind);
        // settingsFound is tested first: found but not read means they cannot be changed, a
        // refusal without a find means they cannot be read, and neither means they were not found.
        const char* why = m.launcher.settingsFound ? "바꿀 수 없어" : !m.launcher.settingsRefusal.empty() ? "읽을 수 없어" : "찾지 못해";
        add(formatf("%s 설정 파일을 %s [실행 옵션 넣기]를 쓸 수 없습니다. -mod %s 옵션은 %s에서 직접 넣으세요.", launcher, why,
                    m.launcher.modName, launcher));
        if (!m.launcher.settingsFound && !m.launcher.settingsRefusal.empty()) {
            add(formatf("(%s: %s)", m.launcher.settingsFile, m.launcher.settingsRefusal));
        }
    }
    if (m.firstInstall) add("[모드폴더 없음]이 체크되어 있어 [제거]를 쓸 수 없습니다.");
    // With the box ticked Remove stays off after the inspection too.
    if (!sourceReady) add(m.firstInstall ? "[검사]를 먼저 누르면 [설치]를 쓸 수 있습니다." : "[검사]를 먼저 누르면 [설치]와 [제거]를 쓸 수 있습니다.");
    return line;
}

bool completesFirstInstall(std::string_view dataRoot) {
    const std::string mpq = modFolderOf(dataRoot);
    const std::string modFolder = parentPath(mpq, kNativeStyle);
    const std::string own(kFirstInstallFolder);
    // Names are compared first, without regard to case, and the disk is read only for a path that
    // ends in the mod's own folder, its .mpq and data.
    if (lowerText(lastElement(dataRoot)) != "data" || lowerText(lastElement(mpq)) != lowerText(own + ".mpq") ||
        lowerText(lastElement(modFolder)) != lowerText(own)) {
        return false;
    }
    const LauncherView game = gameOfDataRoot(dataRoot);
    // Only the mod folder has to exist. A missing .mpq folder passes too, because then there is no
    // modinfo.json either.
    return game.inGame && isFile(joinPath(game.gameFolder, "D2R.exe", kNativeStyle)) &&
           !isFile(joinPath(mpq, kModInfoFile, kNativeStyle)) && isFolder(modFolder);
}

std::string emptyModFolderRoot(std::string_view modFolder) {
    if (!isFolder(std::string(modFolder))) return {};
    auto resolved = ResolveTarget(modFolder, false);
    // Only NoMpq goes on: a folder that resolves, or fails for another reason, is not an
    // unfinished mod folder.
    if (resolved.ok() || refusalOf(resolved.error()) != Refusal::NoMpq) return {};
    const std::string own(kFirstInstallFolder);
    const std::string root = joinPath({std::string(modFolder), own + ".mpq", "data"}, kNativeStyle);
    return completesFirstInstall(root) ? root : std::string();
}

// text goes to the resolver and folder, its full path, to the fallback. When the fallback finds
// nothing, the resolver's own error is returned, so the player sees the original reason.
Result<std::string> resolveOrComplete(std::string_view folder, std::string_view text, bool firstInstall) {
    auto resolved = ResolveTarget(text, firstInstall);
    if (resolved.ok() || firstInstall) return resolved;
    if (std::string root = emptyModFolderRoot(folder); !root.empty()) return root;
    return resolved;
}

// A target that was not read or is empty passes, so only a named folder known to be absent counts
// against the install.
bool installFindsItsFolder(const TargetModel& m) { return !m.read || m.firstInstall || m.folder.empty() || m.namedExists; }

}  // namespace qm::shell
