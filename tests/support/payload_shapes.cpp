/*
 * Writes a payload whose file sizes and asset bytes come from one seeded generator, and reports
 * where the files are and how many bytes they hold. makeShapedPayload draws a size, has overlay or
 * randomBytes make the content, and hands it to writeBytes, stopping at the first file that fails.
 * The draws happen in a fixed order, so adding or moving one changes everything after it for the
 * same seed.
 */
#include "support/payload_shapes.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "core/payload/catalogue.h"

namespace fs = std::filesystem;

namespace qm::test {

namespace {

bool writeBytes(const std::string& path, const std::string& data) {
    std::error_code ec;
    // An error here is not looked at, since the fopen below fails when the folder is missing.
    fs::create_directories(fs::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // The close comes first in the test so that it happens after a short write too; buffered bytes
    // may only fail to reach the file here.
    return std::fclose(f) == 0 && written;
}

std::string randomBytes(std::mt19937_64& rng, size_t size) {
    std::string s(size, '\0');
    // Fills whole 8-byte words only; a size of 20 gets two words and its last 4 bytes stay zero.
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const uint64_t v = rng();
        std::memcpy(&s[i], &v, 8);
    }
    return s;
}

// A default overlay carrying the signature, padded with the shrine's own
// entities to about the given size.
std::string overlay(const ShrineDef& row, size_t size) {
    std::string entities;
    int n = 0;
    // Stops at the first entity that reaches size, so the text ends up somewhat larger, with the
    // frame on top.
    while (entities.size() < size) {
        entities += "{\"type\": \"Entity\", \"name\": \"shrine_part_" + std::to_string(n) + "\", \"id\": " +
                    std::to_string(1000000 + n) +
                    ", \"components\": [{\"type\": \"ModelDefinitionComponent\", \"filename\": "
                    "\"data/hd/env/model/objects/shrines/part.model\", \"visibleLayers\": 1073741823}]},\n";
        ++n;
    }
    const std::string bonus(row.BonusMarker);
    return "{\"type\": \"ObjectDefinition\", \"dependencies\": {\"particles\": []}, \"entities\": [\n" + entities +
           "{\"type\": \"Entity\", \"name\": \"quillmere_" + std::string(row.Key) +
           "\", \"id\": 3108000000, \"components\": [{\"type\": \"VfxDefinitionComponent\", \"filename\": "
           "\"data/hd/status_markers/particles/" + bonus + ".particles\"}, {\"type\": \"TransformDefinitionComponent\", "
           "\"position\": {\"x\": 0, \"y\": 10.2, \"z\": 0}}]}]}\n";
}

}  // namespace

std::optional<PayloadShape> makeShapedPayload(const std::string& folder, size_t assetMin, size_t assetMax,
                                              uint64_t seed) {
    std::mt19937_64 rng(seed);
    PayloadShape p{folder, {}, 0};
    const auto add = [&](const std::string& rel, const std::string& bytes) {
        const std::string path = folder + "/" + rel;
        p.files.push_back(path);
        p.bytes += bytes.size();
        return writeBytes(path, bytes);
    };
    for (const ShrineDef& row : shrines) {
        // Asks for 5120 to 20479 bytes.
        if (!add(sourceRelData(row.Overlay), overlay(row, 5 * 1024 + rng() % (15 * 1024)))) return std::nullopt;
    }
    for (std::string_view m : markerNames) {
        for (const std::string& rel : {markerParticleRel(m), markerTextureRel(m)}) {
            // Both ends are included: 16384 and 262144 give a span of 245761 sizes. assetMax must
            // not be below assetMin.
            const size_t size = assetMin + rng() % (assetMax - assetMin + 1);
            if (!add(sourceRelData(rel), randomBytes(rng, size))) return std::nullopt;
        }
    }
    return p;
}

}  // namespace qm::test
