#include "main_windows/status_line.h"

#include "main_windows/controls.h"
#include "main_windows/shell_constants.h"

namespace qm::shell {

namespace {

struct StatusLine {
    std::string text;
    std::string startHint;
    std::string installed;
};

StatusLine& line() {
    static StatusLine s;
    return s;
}

void render() {
    const StatusLine& s = line();
    std::string out = s.text;
    for (const std::string* note : {&s.startHint, &s.installed}) {
        if (!note->empty()) out += "\n" + *note;
    }
    setText(kStatusLabel, out);
}

}  // namespace

void showStatus(std::string_view text) {
    line().text = std::string(text);
    render();
}

void setStatusNote(StatusNote note, std::string text) {
    (note == StatusNote::StartHint ? line().startHint : line().installed) = std::move(text);
    render();
}

void clearStatusNotes() {
    line().startHint.clear();
    line().installed.clear();
}

}  // namespace qm::shell
