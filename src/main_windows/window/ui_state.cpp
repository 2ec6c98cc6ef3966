#include "main_windows/window/ui_state.h"

namespace qm::shell {

// Never destroyed: a worker may still run while the process ends.
UiState& uiState() {
    static auto* s = new UiState;
    return *s;
}

std::mutex& uiMutex() {
    static auto* m = new std::mutex;
    return *m;
}

std::mutex& recordMutex() {
    static auto* m = new std::mutex;
    return *m;
}

}  // namespace qm::shell
