/*
 * Builds the installer's payload as plain text files on disk. writePayload goes through the
 * catalogue's shrines and marker names and gives each overlay the text of defaultOverlay and each
 * particle and texture file the text of assetBytes. Nothing here is random or kept between calls,
 * so a test can call the same functions again to learn what a file should hold.
 */
#include "support/payload_fixture.h"

#include "base/path_lexical.h"
#include "support/build_path.h"
#include "support/temp_dir.h"

namespace qm::test {

// The bonus marker's path goes in twice, under the dependencies and in the owned entity's
// component, both from row.BonusMarker so that they agree.
std::string defaultOverlay(const ShrineDef& row) {
    const std::string key(row.Key);
    const std::string bonus(row.BonusMarker);
    return "// default overlay of " + key + "\n"
           "{\n"
           "  \"type\": \"ObjectDefinition\", \"name\": \"shrine_" + key + "\",\n"
           "  \"dependencies\": {\n"
           "    \"particles\": [ {\"path\": \"data/hd/vfx/particles/shrine_glow.particles\"},\n"
           "                   {\"path\": \"data/hd/status_markers/particles/" + bonus + ".particles\"}, ],\n"
           "    \"models\": [ {\"path\": \"data/hd/env/model/shrine.model\"} ],\n"
           "  },\n"
           "  \"entities\": [\n"
           "    {\"type\": \"Entity\", \"name\": \"entity_root\", \"id\": 1079187010, \"components\": []},\n"
           "    /* the installer's marker */\n"
           "    {\"type\": \"Entity\", \"name\": \"quillmere_" + key + "\", \"id\": 3108000000,\n"
           "     \"components\": [\n"
           "       {\"type\": \"VfxDefinitionComponent\", \"name\": \"quillmere_" + key + "_VfxDefinition\",\n"
           "        \"filename\": \"data/hd/status_markers/particles/" + bonus + ".particles\", \"hardKillOnDestroy\": false},\n"
           "       {\"type\": \"TransformDefinitionComponent\", \"name\": \"quillmere_" + key + "_Transform\",\n"
           "        \"position\": {\"x\": 0, \"y\": 10.2, \"z\": 0}},\n"
           "     ]},\n"
           "  ],\n"
           "}\n";
}

// The path is part of the text, so assets at different paths differ and a mix-up shows.
// writePayload passes the sourceRelData form; a comparison must pass the same.
std::string assetBytes(std::string_view rel) { return "asset bytes of " + std::string(rel) + "\n"; }

void writePayload(const std::string& installerFolder) {
    // Catalogue paths are cleaned to native style before they are joined to the folder.
    const auto at = [&](std::string_view contract) {
        return joinPath(installerFolder, cleanPath(contract, kNativeStyle), kNativeStyle);
    };
    for (const ShrineDef& row : shrines) writeFile(at(sourceRelData(row.Overlay)), defaultOverlay(row));
    for (std::string_view m : markerNames) {
        for (const std::string& rel : {markerParticleRel(m), markerTextureRel(m)}) {
            writeFile(at(sourceRelData(rel)), assetBytes(sourceRelData(rel)));
        }
    }
}

std::string samplePayloadFolder() { return buildPath(QM_SOURCE_DIR "/payload"); }

}  // namespace qm::test
