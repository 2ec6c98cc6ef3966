#pragma once
// The status label: the text of the latest moment, then the notes that stay
// below it until the next operation starts (an interrupted operation left
// as it was, how to start the game after a first install, what the named
// target has installed). Window thread only.

#include <string>
#include <string_view>

#include "main_windows/window/window_state.h"

namespace qm::shell {


// Replaces the text and keeps the notes under it.
void showStatus(std::string_view text);
// An operation's result: the text now, and kept under whatever text comes
// next (the backup count) until the next operation starts.
void showResult(std::string_view text);
// Sets or, with an empty text, removes one note.
void setStatusNote(StatusNote note, std::string text);
// An operation starts: what the notes said may no longer hold.
void clearStatusNotes();

}  // namespace qm::shell
