#include "main_windows/window/install_options.h"

#include "base/text.h"
#include "core/files/fingerprint.h"
#include "core/files/paths.h"
#include "main_windows/system/named_mutex.h"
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

std::string optionSummary(const ShrineOptions& options) {
    int n = 0, b = 0;
    for (size_t i = 0; i < kShrineCount; ++i) {
        if (!options.Enabled[i]) continue;
        ++n;
        if (options.ShowBonus[i]) ++b;
    }
    return formatf("자막 ON %d/10, 상승 수치 ON %d/%d", n, b, n);
}

std::wstring targetMutexName(std::string_view dataRoot) {
    const std::string name = kTargetLockPrefix + hashBytes(pathIdentity(dataRoot)).substr(0, 32);
    return toWide(name);
}

}  // namespace qm::shell
