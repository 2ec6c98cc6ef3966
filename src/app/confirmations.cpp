/*
 * Builds the Korean text put to the player before an install, a remove or a restore. Each function
 * only formats what its caller passes in: choices, installed markers, a plan or a backup record,
 * so nothing here reads or writes a file. The texts of installChanges and restoreDetails open with
 * a blank line because they are appended to a question already built.
 */
#include "app/confirmations.h"

#include <vector>

#include "base/text.h"
#include "core/payload/catalogue.h"

namespace qm::shell {

// With three shrines enabled, two of them with the bonus, this gives 3/10 and 2/3. The 10 is part
// of the text and does not follow kShrineCount.
std::string optionSummary(const ShrineOptions& options) {
    int n = 0, b = 0;
    for (size_t i = 0; i < kShrineCount; ++i) {
        if (!options.Enabled[i]) continue;
        ++n;
        if (options.ShowBonus[i]) ++b;
    }
    return formatf("자막 ON %d/10, 상승 수치 ON %d/%d", n, b, n);
}

std::string installQuestion(std::string_view dataRoot, const ShrineOptions& options) {
    return formatf(
        "실제 수정 대상:\n%s\n\n%s\n\n현재 target을 기준으로 신단 오버레이의 이 모드 소유 항목만 스마트 병합합니다.\n"
        "쓰기 전에 전체 영향 파일을 백업합니다. 백업은 자동 삭제하지 않습니다.\n설치할까요?",
        dataRoot, optionSummary(options));
}

namespace {

// A default-constructed state means the marker could not be read; caption and bonus count only
// when known is true.
struct ShrineState {
    bool known = false;
    bool caption = false;
    bool bonus = false;
};

ShrineState stateOf(InstalledMarker m) {
    switch (m) {
        case InstalledMarker::None: return {true, false, false};
        case InstalledMarker::Name: return {true, true, false};
        case InstalledMarker::Bonus: return {true, true, true};
        case InstalledMarker::Unknown: break;
    }
    return {};
}

}  // namespace

std::string installChanges(const ShrineOptions& options, const InstalledChoices& installed) {
    if (!anyInstalled(installed)) {
        // Unreadable markers must not be reported as nothing installed, so with even one the loop
        // below runs and names it.
        const InstalledCounts counts = countInstalled(installed);
        if (counts.unknown == 0) return "\n\n이 대상에는 아직 이 모드의 신단 표시가 없습니다.";
    }
    std::vector<std::string> changes, unknown;
    for (size_t i = 0; i < kShrineCount; ++i) {
        const ShrineState now = stateOf(installed.Shrines[i]);
        const std::string name(shrines[i].DisplayName);
        const bool caption = options.Enabled[i];
        // A bonus box left ticked on a disabled shrine counts as off, so it never shows up as a
        // change.
        const bool bonus = caption && options.ShowBonus[i];
        if (!now.known) {
            // Each shrine lands in at most one list, once: a caption change takes precedence and
            // its wording covers the bonus.
            unknown.push_back(name);
        } else if (now.caption != caption) {
            changes.push_back(name + (caption ? (bonus ? " 자막 켬(상승 수치 포함)" : " 자막 켬") : " 자막 끔"));
        } else if (caption && now.bonus != bonus) {
            changes.push_back(name + (bonus ? " 상승 수치 켬" : " 상승 수치 끔"));
        }
    }
    std::string out;
    if (!changes.empty()) out += "\n\n지금 설치된 설정에서 바뀌는 신단: " + joinText(changes, ", ");
    if (!unknown.empty()) out += "\n\n지금 상태를 읽지 못해 선택한 대로 새로 쓰는 신단: " + joinText(unknown, ", ");
    if (out.empty()) out = "\n\n지금 설치된 설정과 같아 바뀌는 신단이 없습니다. 지워지거나 바뀐 파일만 다시 씁니다.";
    return out;
}

std::string restoreDetails(const BackupInfo& chosen, std::string_view dataRoot, const LocalClock& toLocal) {
    int back = 0, gone = 0;
    // Both entry lists feed the same two totals, so mod folder files are counted with the rest.
    for (const auto* entries : {&chosen.Manifest.Entries, &chosen.Manifest.ModFolderEntries}) {
        for (const BackupEntry& e : *entries) (e.Existed ? back : gone) += 1;
    }
    return formatf("\n\n%s\n되돌릴 대상: %s\n백업 때의 내용으로 되돌릴 파일: %d개, 백업 때 없어서 지울 파일: %d개",
                   chosenBackupLine(chosen, toLocal), dataRoot, back, gone);
}

std::string removeQuestion(const RemovePlan& plan) {
    return formatf("제거 대상:\n%s\n\n이 모드의 항목만 빼고 다시 쓸 오버레이: %d개\n지울 파일: %d개\n"
                   "다른 모드나 사용자가 고쳐서 그대로 둘 파일: %d개\n\n"
                   "쓰기 전에 영향받는 파일을 모두 백업합니다. 백업은 자동 삭제하지 않습니다.\n제거할까요?",
                   plan.DataRoot, static_cast<int>(plan.Writes.size()),
                   static_cast<int>(plan.Removals.size() + plan.ModFolderRemovals.size()), static_cast<int>(plan.Kept.size()));
}

std::string restoreQuestion() {
    return "선택한 백업 상태로 되돌립니다.\n\n이 백업 이후 같은 파일에 적용한 다른 모드의 수정도 함께 되돌아갑니다.\n계속할까요?";
}

}  // namespace qm::shell
