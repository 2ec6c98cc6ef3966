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
    // Nothing is said twice: a result while it is still the text itself, a
    // refusal the press wrote that a line of the target's note repeats.
    for (const std::string& note : s.notes) {
        if (note.empty() || s.text.find(note) != std::string::npos) continue;
        for (size_t at = 0; at < note.size();) {
            size_t end = note.find('\n', at);
            if (end == std::string::npos) end = note.size();
            const std::string_view sentence = std::string_view(note).substr(at, end - at);
            if (sentence.empty() || s.text.find(sentence) == std::string::npos) out += "\n" + std::string(sentence);
            at = end + 1;
        }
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
