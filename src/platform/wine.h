#pragma once
// Windows only: whether the program runs under Wine, whose links and
// accounts behave unlike Windows's.

namespace qm::os {

// True when ntdll exports wine_get_version.
bool runningUnderWine();

}  // namespace qm::os
