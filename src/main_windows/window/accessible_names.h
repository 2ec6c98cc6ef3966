#pragma once
// What a screen reader says of each control: a name that tells the ten
// value boxes and the ten caption boxes apart by their shrine, the field
// and the list by what they hold, while the visible texts stay as they
// are; and the status label announced when it changes. Window thread only.

#include <string>

namespace qm::shell {

// The name given to a control whose visible text does not say what it is;
// empty where the visible text does.
std::string accessibleName(int id);

// Annotates every control of the window through the system's annotation
// service; false when the service refuses (Wine has none).
bool nameControls();
// Takes the annotations back, before the window goes.
void forgetControlNames();
// The status label's text changed: a screen reader reads it out.
void announceStatus();

}  // namespace qm::shell
