/*
 * Fills the shrine boxes from the overlays of the named target while the window stays responsive.
 * readInstalledChoices notes the boxes as they stand and starts a worker; the worker leaves its
 * findings in the UI state and posts a message, and onInstalledRead applies them. An answer can be
 * outdated in several ways, so a generation number, its age and the boxes clicked since are all
 * checked before a box changes.
 */
#include "main_windows/installed_view.h"

#include "base/text.h"
#include "core/payload/installed_choices.h"
#include "core/game/target_resolution.h"
#include "main_windows/controls.h"
#include "main_windows/install_options.h"
#include "main_windows/job_failure.h"
#include "main_windows/shell_constants.h"
#include "main_windows/status_line.h"
#include "main_windows/ui_state.h"
#include "main_windows/window_state.h"
#include "main_windows/launcher_buttons.h"
#include "main_windows/worker_thread.h"

namespace qm::shell {

namespace {

// Ten small files; a share that stops answering must not keep the boxes
// waiting, so the reader stops after this and an older answer is dropped.
constexpr auto kReadBudget = std::chrono::seconds(3);
// Counted from the moment of naming. It is longer than the read budget, which covers only the
// overlays and not resolving the target or reading the launcher view.
constexpr ULONGLONG kOldestAnswerMs = 10000;

// Touched on the window thread only, hence without uiMutex; the worker gets its text and
// generation as copies.
TargetNaming& naming() { return windowState().naming; }

// An id below the first box wraps to a huge index, so callers check the id or pass one known to be
// a shrine box.
size_t boxIndex(int id) { return static_cast<size_t>(id - kFirstShrineBox); }

ShrineBoxStates boxStates() {
    ShrineBoxStates now{};
    for (size_t i = 0; i < kShrineBoxCount; ++i) now[i] = checked(kFirstShrineBox + static_cast<int>(i));
    return now;
}

// A target that cannot be resolved still posts a result, an empty one.
void readWorker(std::string text, unsigned generation) {
    InstalledChoices found;
    LauncherView launcher;
    auto root = ResolveTarget(text, false);
    if (root.ok()) {
        found = ReadInstalledChoices(root.value, kReadBudget);
        launcher = readLauncherView(root.value, currentWineHost());
    }
    {
        std::lock_guard lock(uiMutex());
        UiState& s = uiState();
        // Checked under the lock that dropInstalledRead counts up under. If the target is named
        // again while reading 5 runs, the counter stands at 6 and reading 5 ends here, without
        // storing or posting.
        if (s.installedGeneration != generation) return;
        s.installed = found;
        s.launcher = std::move(launcher);
        s.installedReady = true;
    }
    post(kInstalledRead);
}

std::string installedSummary(const InstalledChoices& c) {
    std::string text = "설치된 설정: " + optionSummary(boxesFor(c).Options);
    const int unknown = countInstalled(c).unknown;
    if (unknown > 0) text += formatf(" (직접 고친 신단 %d개는 체크를 바꾸지 않았습니다)", static_cast<long long>(unknown));
    return text;
}

}  // namespace

std::vector<BoxChange> boxChanges(const InstalledChoices& found, const ShrineBoxStates& whenNamed,
                                  const ShrineBoxStates& clicked, const ShrineBoxStates& now) {
    std::vector<BoxChange> out;
    const ChoiceBoxes boxes = boxesFor(found);
    const auto consider = [&](int id, bool speaks, bool on) {
        const size_t i = boxIndex(id);
        // A box that was off when named, is off now, was not clicked and is found on gives {id,
        // true}. If it is on by now, nothing is added. The click flag also protects a box clicked
        // twice, which looks unchanged.
        if (speaks && !clicked[i] && now[i] == whenNamed[i] && now[i] != on) out.push_back({id, on});
    };
    for (size_t row = 0; row < kShrineCount; ++row) {
        consider(captionBox(row), boxes.SetCaption[row], boxes.Options.Enabled[row]);
        consider(bonusBox(row), boxes.SetBonus[row], boxes.Options.ShowBonus[row]);
    }
    return out;
}

// Both steps are needed: the new number stops a worker that is still reading, the cleared flag a
// result already stored whose message has not been handled yet.
unsigned dropInstalledRead() {
    std::lock_guard lock(uiMutex());
    uiState().installedReady = false;
    return ++uiState().installedGeneration;
}

void readInstalledChoices() {
    const std::string text = getText(kTargetField);
    TargetNaming& n = naming();
    // Kept even when nothing is read below, so that leaving the field with the same text does not
    // start over.
    n.text = text;
    const unsigned generation = dropInstalledRead();
    setStatusNote(StatusNote::Installed, {});
    showLauncher({});
    if (checked(kFirstInstallBox) || trimSpace(text).empty()) return;
    n.boxes = boxStates();
    n.clicked = {};
    n.at = GetTickCount64();
    // Without a worker the boxes simply stay as they are.
    (void)startWorker([text, generation] { readWorker(text, generation); }, jobFailure(JobHold::Nothing));
}

void onInstalledRead() {
    InstalledChoices found;
    LauncherView launcher;
    {
        std::lock_guard lock(uiMutex());
        if (!uiState().installedReady) return;
        // Taken once: a second message for the same result finds the flag cleared and changes
        // nothing.
        uiState().installedReady = false;
        found = uiState().installed;
        launcher = uiState().launcher;
    }
    if (GetTickCount64() - naming().at > kOldestAnswerMs) return;
    showLauncher(std::move(launcher));
    // The launcher view is shown before this, as it counts even for a target with nothing
    // installed.
    if (!anyInstalled(found)) return;
    for (const BoxChange& c : boxChanges(found, naming().boxes, naming().clicked, boxStates())) setChecked(c.id, c.on);
    setStatusNote(StatusNote::Installed, installedSummary(found));
}

void noteShrineBoxClicked(int id) {
    if (id >= kFirstShrineBox && boxIndex(id) < kShrineBoxCount) naming().clicked[boxIndex(id)] = true;
}

void onTargetFieldLeft() {
    if (getText(kTargetField) != naming().text) readInstalledChoices();
}

}  // namespace qm::shell
