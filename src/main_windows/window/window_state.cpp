#include "main_windows/window/window_state.h"

namespace qm::shell {

WindowState& windowState() {
    static auto* state = new WindowState;  // never destroyed: a late message may still reach it
    return *state;
}

}  // namespace qm::shell
