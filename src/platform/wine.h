#pragma once
// Whether the program runs under Wine, whose links, accounts and threads
// behave unlike Windows's; never on a POSIX build.

namespace qm::os {

// True when ntdll exports wine_get_version.
bool runningUnderWine();

}  // namespace qm::os
