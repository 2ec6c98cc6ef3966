#pragma once
// Every control's enabled state and the target's status lines, derived in
// one place from the window's state: whether a job holds the window, whether
// the payload was inspected, and the model of the named target. Window
// thread only.

namespace qm::shell {

void refreshControls();

}  // namespace qm::shell
