/*
 * Sorts reparse tags by whether the name leads elsewhere; the surrogate bit is tested first, and
 * unknown tags count as redirecting.
 */
#include "platform/reparse_tag.h"

namespace qm::os {

ReparseVerdict reparseTagVerdict(uint32_t tag) {
    if ((tag & kReparseNameSurrogateBit) != 0) return ReparseVerdict::Redirects;
    if ((tag & kReparseTagCloudMask) == kReparseTagCloud || tag == kReparseTagDedup || tag == kReparseTagWof) {
        return ReparseVerdict::KeepsInPlace;
    }
    return ReparseVerdict::Redirects;
}

}  // namespace qm::os
