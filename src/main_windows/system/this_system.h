#pragma once
// The session's system as this process finds it.

#include "app/session_system.h"

namespace qm::shell {

SessionSystem thisSystem();

}  // namespace qm::shell
