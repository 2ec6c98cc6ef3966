#pragma once
// A payload of the installer built from scratch in a test's own folder, so
// that a test can break any one of its fifty files.

#include <string>
#include <string_view>

#include "core/payload/catalogue.h"

namespace qm::test {

// A default overlay for row: relaxed JSON with comments and trailing commas,
// the shrine's own entity and the owned entity with the bonus-marker signature.
std::string defaultOverlay(const ShrineDef& row);

// The bytes the fixture writes for an asset at contract path rel.
std::string assetBytes(std::string_view rel);

// Writes all fifty contract files under installerFolder/data.
void writePayload(const std::string& installerFolder);

// The repository's sample payload folder (holding data/), in native form.
std::string samplePayloadFolder();

}  // namespace qm::test
