#include "main_windows/window/status_line.h"

#include "main_windows/window/accessible_names.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"
#include "main_windows/window/window_state.h"

namespace qm::shell {

namespace {

StatusLineState& line() { return windowState().status; }

void render() {
    const StatusLineState& s = line();
    std::string out = s.text;
    for (const std::string& note : s.notes) {
        // A result is not said twice while it is still the text itself.
        if (!note.empty() && note != s.text) out += "\n" + note;
    }
    // The notes are set again after every read of the target: only a text
    // that differs is shown and read out.
    if (out == s.shown) return;
    line().shown = out;
    setText(kStatusLabel, out);
    announceStatus();
}

}  // namespace

void showStatus(std::string_view text) {
    line().text = std::string(text);
    // Before the label, so that a watcher who sees the new label finds its lead.
    setText(kStatusLead, line().text);
    render();
}

void showResult(std::string_view text) {
    line().notes.at(static_cast<size_t>(StatusNote::Result)) = std::string(text);
    showStatus(text);
}

void setStatusNote(StatusNote note, std::string text) {
    line().notes.at(static_cast<size_t>(note)) = std::move(text);
    render();
}

void clearStatusNotes() {
    for (std::string& note : line().notes) note.clear();
}

}  // namespace qm::shell
