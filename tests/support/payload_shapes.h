#pragma once
// Payloads of the sizes players meet, for the benchmarks and the crash test:
// ten overlays of 5 to 20 KiB and forty marker assets of a chosen size range,
// filled with pseudo-random bytes from a seed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

struct PayloadShape {
    std::string folder;              // the installer folder holding data/
    std::vector<std::string> files;  // every contract file, absolute
    uint64_t bytes = 0;
};

// Nothing when a file cannot be written.
std::optional<PayloadShape> makeShapedPayload(const std::string& folder, size_t assetMin, size_t assetMax,
                                              uint64_t seed);

inline std::optional<PayloadShape> makeRealisticPayload(const std::string& folder, uint64_t seed = 1) {
    return makeShapedPayload(folder, 16 * 1024, 256 * 1024, seed);
}
inline std::optional<PayloadShape> makeLargePayload(const std::string& folder, uint64_t seed = 2) {
    return makeShapedPayload(folder, 1024 * 1024, 4 * 1024 * 1024, seed);
}

}  // namespace qm::test
