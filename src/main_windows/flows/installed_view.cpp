#include "main_windows/flows/installed_view.h"
#include "app/confirmations.h"
#include "main_windows/system/this_system.h"

#include "app/player_notes.h"
#include "app/target_model.h"
#include "base/text.h"
#include "core/game/target_resolution.h"
#include "core/payload/installed_choices.h"
#include "main_windows/flows/job_failure.h"
#include "main_windows/flows/worker_thread.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/status_line.h"
#include "main_windows/window/ui_state.h"
#include "main_windows/window/window_controls.h"
#include "main_windows/window/window_state.h"

namespace qm::shell {

namespace {

TargetNaming& naming() { return windowState().naming; }

size_t boxIndex(int id) { return static_cast<size_t>(id - kFirstShrineBox); }

ShrineBoxStates boxStates() {
    ShrineBoxStates now{};
    for (size_t i = 0; i < kShrineBoxCount; ++i) now[i] = checked(kFirstShrineBox + static_cast<int>(i));
    return now;
}

// Posts its end either way: the window thread starts the read that waits.
void readWorker(std::string text, bool firstInstall, std::shared_ptr<const SourceSession> source, unsigned generation) {
    TargetModel model = readTargetModel(std::move(text), firstInstall, source.get(), thisSystem());
    {
        std::lock_guard lock(uiMutex());
        UiState& s = uiState();
        if (s.installedGeneration == generation) {
            s.target = std::move(model);
            s.installedReady = true;
        }
    }
    post(kInstalledRead);
}

// The read of what the field names now, or, while one runs, a note that
// one more is wanted when it ends.
void startRead() {
    TargetNaming& n = naming();
    if (n.readRunning) {
        n.readWaiting = true;
        return;
    }
    n.readWaiting = false;
    if (trimSpace(n.text).empty() || namesNetworkPath(n.text)) return;
    unsigned generation;
    std::shared_ptr<const SourceSession> source;
    {
        std::lock_guard lock(uiMutex());
        generation = uiState().installedGeneration;
        if (uiState().sourceReady) source = uiState().sourceSession;
    }
    // Without a worker the window simply shows less of the target.
    n.readRunning = !startWorker([text = n.text, firstInstall = n.firstInstall, source, generation] {
        readWorker(text, firstInstall, source, generation);
    }, jobFailure(JobHold::TargetRead));
}

std::string installedSummary(const InstalledChoices& c) {
    std::string text = "설치된 설정: " + optionSummary(boxesFor(c).Options);
    const int unknown = countInstalled(c).unknown;
    if (unknown > 0) text += formatf(" (직접 고친 신단 %d개는 체크를 바꾸지 않았습니다)", static_cast<long long>(unknown));
    return text;
}

void nameModFolderInside(const std::string& folder) {
    const bool ticked = checked(kFirstInstallBox);
    setText(kTargetField, folder);
    setChecked(kFirstInstallBox, false);
    // A note: the backup list's count may come at the same moment.
    setStatusNote(StatusNote::Named, modFolderNamedText(folder, ticked));
    readNamedTarget();
}

}  // namespace

std::vector<BoxChange> boxChanges(const InstalledChoices& found, const ShrineBoxStates& whenNamed,
                                  const ShrineBoxStates& clicked, const ShrineBoxStates& now) {
    std::vector<BoxChange> out;
    const ChoiceBoxes boxes = boxesFor(found);
    const auto consider = [&](int id, bool speaks, bool on) {
        const size_t i = boxIndex(id);
        if (speaks && !clicked[i] && now[i] == whenNamed[i] && now[i] != on) out.push_back({id, on});
    };
    for (size_t row = 0; row < kShrineCount; ++row) {
        consider(captionBox(row), boxes.SetCaption[row], boxes.Options.Enabled[row]);
        consider(bonusBox(row), boxes.SetBonus[row], boxes.Options.ShowBonus[row]);
    }
    return out;
}

unsigned dropInstalledRead() {
    std::lock_guard lock(uiMutex());
    uiState().installedReady = false;
    return ++uiState().installedGeneration;
}

void readNamedTarget() {
    const std::string text = getText(kTargetField);
    const bool firstInstall = checked(kFirstInstallBox);
    TargetNaming& n = naming();
    // Read again as named (after an operation): the boxes the player clicked
    // since the naming stay as clicked.
    const bool sameNaming = n.named && n.text == text && n.firstInstall == firstInstall;
    n.text = text;
    n.firstInstall = firstInstall;
    (void)dropInstalledRead();
    TargetModel& model = windowState().target;
    model = {};
    model.text = text;
    model.firstInstall = firstInstall;
    model.networkPath = namesNetworkPath(text);
    setStatusNote(StatusNote::Installed, {});
    refreshControls();
    if (trimSpace(text).empty()) return;
    if (!sameNaming) {
        n.boxes = boxStates();
        n.clicked = {};
    }
    n.named = true;
    startRead();
}

void targetReadEnded() {
    naming().readRunning = false;
    if (naming().readWaiting) startRead();
}

void nameTarget(std::string_view folder) {
    setText(kTargetField, folder);
    setChecked(kFirstInstallBox, false);
    readNamedTarget();
}

void onInstalledRead() {
    targetReadEnded();
    TargetModel found;
    {
        std::lock_guard lock(uiMutex());
        if (!uiState().installedReady) return;
        uiState().installedReady = false;
        found = std::move(uiState().target);
    }
    // However late it comes (a slow share, a loaded machine), an answer for
    // what the field still names is the only one that will come: kept. The
    // window never waits for it meanwhile.
    if (windowState().busy) return;
    if (found.text != getText(kTargetField) || found.firstInstall != checked(kFirstInstallBox)) return;
    // The player means the mod folder inside: the next press goes there. Not
    // while the field is being typed in, which would move the caret; leaving
    // the field names it.
    if (!found.modFolderInside.empty() && GetFocus() != control(kTargetField)) {
        nameModFolderInside(found.modFolderInside);
        return;
    }
    windowState().target = std::move(found);
    const TargetModel& model = windowState().target;
    if (anyInstalled(model.installed)) {
        for (const BoxChange& c : boxChanges(model.installed, naming().boxes, naming().clicked, boxStates())) {
            setChecked(c.id, c.on);
        }
        setStatusNote(StatusNote::Installed, installedSummary(model.installed));
    }
    refreshControls();
}

void boxesFollowTheTarget() {
    naming().boxes = boxStates();
    naming().clicked = {};
}

void noteShrineBoxClicked(int id) {
    if (id >= kFirstShrineBox && boxIndex(id) < kShrineBoxCount) naming().clicked[boxIndex(id)] = true;
}

void onTargetFieldLeft() {
    const TargetModel& model = windowState().target;
    if (getText(kTargetField) != naming().text) {
        readNamedTarget();
    } else if (model.read && !model.modFolderInside.empty() && !windowState().busy) {
        nameModFolderInside(model.modFolderInside);
    }
}

}  // namespace qm::shell
