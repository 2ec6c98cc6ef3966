/*
 * Reads both check boxes of each catalogue row into the options at the same index; a missing box
 * reads as off.
 */
#include "main_windows/window/install_options.h"

#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"

namespace qm::shell {

ShrineOptions selectedOptions() {
    ShrineOptions o;
    for (size_t i = 0; i < kShrineCount; ++i) {
        o.Enabled[i] = checked(captionBox(i));
        o.ShowBonus[i] = checked(bonusBox(i));
    }
    return o;
}

}  // namespace qm::shell
