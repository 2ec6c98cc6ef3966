/*
 * Pins the names and paths derived from the shrine rows. The flat marker list is compared with the
 * rows it must follow, then the fifty output paths are compared with literals written out here, so
 * a renamed or reordered entry fails at its own position. The source contract has to be the same
 * list in the same order with data/ in front.
 */
#include <gtest/gtest.h>

#include "core/payload/catalogue.h"

namespace qm {
namespace {

TEST(Catalogue, MarkerNamesFollowTheRows) {
    // Row i takes slots 2i and 2i + 1, plain marker first, so row 2 fills slots 4 and 5.
    for (size_t i = 0; i < kShrineCount; ++i) {
        EXPECT_EQ(markerNames[2 * i], shrines[i].NameMarker);
        EXPECT_EQ(markerNames[2 * i + 1], shrines[i].BonusMarker);
    }
    EXPECT_EQ(ownedName(shrines[0]), "quillmere_armor");
    EXPECT_EQ(particlePath("armoro0"), "data/hd/status_markers/particles/armoro0.particles");
    EXPECT_EQ(sourceRelData("hd\\overlays\\common/shrine_skill.json"), "data/hd/overlays/common/shrine_skill.json");
}

TEST(Catalogue, OutputPathsComeInTheFixedSortedOrder) {
    const std::vector<std::string> paths = allOutputPaths();
    ASSERT_EQ(paths.size(), 50u);
    const char* overlays[] = {"armor", "combat", "experience", "mana_regen", "resist_cold", "resist_fire",
                              "resist_lightning", "resist_poison", "skill", "stamina"};
    const char* markers[] = {"armorn0", "armoro0", "combatn", "combato", "cresisn", "cresiso", "experin",
                             "experio", "fresisn", "fresiso", "lresisn", "lresiso", "manargn", "manargo",
                             "presisn", "presiso", "skilln0", "skillo0", "staminn", "stamino"};
    // Sorted by full path, overlays take 0 to 9, particles 10 to 29 and textures 30 to 49.
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(paths[i], std::string("hd/overlays/common/shrine_") + overlays[i] + ".json");
    }
    for (size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(paths[10 + i], std::string("hd/status_markers/particles/") + markers[i] + ".particles");
        EXPECT_EQ(paths[30 + i], std::string("hd/status_markers/textures/") + markers[i] + ".texture");
    }
    const std::vector<std::string> contract = sourceContractPaths();
    ASSERT_EQ(contract.size(), 50u);
    for (size_t i = 0; i < 50; ++i) EXPECT_EQ(contract[i], "data/" + paths[i]);
}

}  // namespace
}  // namespace qm
