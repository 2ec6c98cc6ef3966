#include "main_windows/installed_view.h"

#include <array>

#include "base/text.h"
#include "core/installed_choices.h"
#include "core/target_resolution.h"
#include "main_windows/controls.h"
#include "main_windows/install_options.h"
#include "main_windows/shell_constants.h"
#include "main_windows/status_line.h"
#include "main_windows/ui_state.h"
#include "main_windows/worker_thread.h"

namespace qm::shell {

namespace {

// Ten small files; a share that stops answering must not keep the boxes
// waiting, so the reader stops after this and an older answer is dropped.
constexpr auto kReadBudget = std::chrono::seconds(3);
constexpr ULONGLONG kOldestAnswerMs = 10000;

constexpr size_t kBoxCount = 2 * kShrineCount;

// Window thread only: the boxes as they were when the target was named.
struct Naming {
    std::array<bool, kBoxCount> boxes{};
    std::array<bool, kBoxCount> clicked{};
    std::string text;
    ULONGLONG at = 0;
};

Naming& naming() {
    static Naming n;
    return n;
}

size_t boxIndex(int id) { return static_cast<size_t>(id - kFirstShrineBox); }

bool untouched(int id) {
    const size_t i = boxIndex(id);
    return !naming().clicked[i] && checked(id) == naming().boxes[i];
}

void readWorker(std::string text, unsigned generation) {
    InstalledChoices found;
    auto root = ResolveTarget(text, false);
    if (root.ok()) found = ReadInstalledChoices(root.value, kReadBudget);
    {
        std::lock_guard lock(uiMutex());
        UiState& s = uiState();
        if (s.installedGeneration != generation) return;
        s.installed = found;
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

void dropInstalledRead() {
    std::lock_guard lock(uiMutex());
    ++uiState().installedGeneration;
    uiState().installedReady = false;
}

void readInstalledChoices() {
    const std::string text = getText(kTargetField);
    Naming& n = naming();
    n.text = text;
    dropInstalledRead();
    setStatusNote(StatusNote::Installed, {});
    if (checked(kFirstInstallBox) || trimSpace(text).empty()) return;
    for (size_t i = 0; i < kBoxCount; ++i) {
        n.boxes[i] = checked(kFirstShrineBox + static_cast<int>(i));
        n.clicked[i] = false;
    }
    n.at = GetTickCount64();
    unsigned generation;
    {
        std::lock_guard lock(uiMutex());
        generation = uiState().installedGeneration;
    }
    // Without a worker the boxes simply stay as they are.
    (void)startWorker([text, generation] { readWorker(text, generation); });
}

void onInstalledRead() {
    InstalledChoices found;
    {
        std::lock_guard lock(uiMutex());
        if (!uiState().installedReady) return;
        uiState().installedReady = false;
        found = uiState().installed;
    }
    if (GetTickCount64() - naming().at > kOldestAnswerMs || !anyInstalled(found)) return;
    const ChoiceBoxes boxes = boxesFor(found);
    for (size_t i = 0; i < kShrineCount; ++i) {
        if (boxes.SetCaption[i] && untouched(captionBox(i))) setChecked(captionBox(i), boxes.Options.Enabled[i]);
        if (boxes.SetBonus[i] && untouched(bonusBox(i))) setChecked(bonusBox(i), boxes.Options.ShowBonus[i]);
    }
    setStatusNote(StatusNote::Installed, installedSummary(found));
}

void noteShrineBoxClicked(int id) {
    if (id >= kFirstShrineBox && boxIndex(id) < kBoxCount) naming().clicked[boxIndex(id)] = true;
}

void onTargetFieldLeft() {
    if (getText(kTargetField) != naming().text) readInstalledChoices();
}

}  // namespace qm::shell
