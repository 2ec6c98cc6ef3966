#pragma once
// Inspection of the installer's own payload: every contract file present,
// regular, non-empty, reached without a link and fingerprinted, and every
// default overlay carrying the marker signature.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/error.h"
#include "core/payload/catalogue.h"
#include "core/json/json.h"

namespace qm {

// The most of one payload file: its overlays are a few KiB and its marker
// files 16 to 256 KiB, and planning holds all fifty in memory at once. A
// larger file is refused at inspection, so that no install fails on it later.
inline constexpr uint64_t kPayloadFileLimit = 64u << 20;

struct SourceSession {
    std::string Root;                                 // the installer folder, absolute
    std::map<std::string, std::string> Fingerprints;  // contract path -> fingerprint at inspection
};

// The first object of "entities" named "quillmere_<key>", or null.
const JsonValue* findOwnedEntity(const JsonDocument& doc, const ShrineDef& row);

// True when the owned entity names the bonus marker's particle file and sits
// at the literal height 10.2.
bool sourceMarkerValid(const JsonDocument& doc, const ShrineDef& row);

Result<SourceSession> ValidateSource(std::string_view installerFolder);

// Re-fingerprints every recorded file, in sorted order so the named file is predictable.
Error VerifySourceSession(const std::optional<SourceSession>& session);
// The same, and the bytes of the files whose contract paths are the keys of
// kept go into it: each is read once, its fingerprint taken from the bytes
// that are then used.
Error VerifySourceSession(const std::optional<SourceSession>& session, std::map<std::string, std::string>& kept);

}  // namespace qm
