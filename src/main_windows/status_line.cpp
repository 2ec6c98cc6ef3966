#include "main_windows/status_line.h"

#include <array>

#include "main_windows/controls.h"
#include "main_windows/shell_constants.h"

namespace qm::shell {

namespace {

struct StatusLine {
    std::string text;
    std::array<std::string, static_cast<size_t>(StatusNote::Installed) + 1> notes;  // in the order of StatusNote
};

StatusLine& line() {
    static StatusLine s;
    return s;
}

void render() {
    const StatusLine& s = line();
    std::string out = s.text;
    for (const std::string& note : s.notes) {
        if (!note.empty()) out += "\n" + note;
    }
    setText(kStatusLabel, out);
}

}  // namespace

void showStatus(std::string_view text) {
    line().text = std::string(text);
    render();
}

void setStatusNote(StatusNote note, std::string text) {
    line().notes.at(static_cast<size_t>(note)) = std::move(text);
    render();
}

void clearStatusNotes() {
    for (std::string& note : line().notes) note.clear();
}

}  // namespace qm::shell
