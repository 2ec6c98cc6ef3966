#pragma once

#include "core/error.h"

namespace qm::shell {

// Registers the window class and builds the main window with every control.
Error createUI();

}  // namespace qm::shell
