/*
 * Exercises how a shrine's marker is merged into an overlay that may already hold content of
 * others. patchOverlay edits the document in place: what the shrine owned before is taken out, and
 * one entity with its particle entry is added if the shrine is enabled. An entity is owned by its
 * exact name, a particle entry by the path of either marker variant in any letter case and slash
 * kind. ensureObjectArrays, removeOwned, addMarker and unusedID are also called on their own.
 */
#include <gtest/gtest.h>

#include "core/payload/overlay_merge.h"

namespace qm {
namespace {

const ShrineDef& mergedArmor = shrines[0];

JsonValue parse(const std::string& text) {
    auto r = parseJSONBytes(text);
    EXPECT_FALSE(r.error()) << r.error().message();
    // A missing document becomes an empty object, so the caller always has a value to work on.
    return r.value().value_or(JsonValue(JsonObject{}));
}

std::string writeText(const JsonValue& v) {
    auto r = jsonBytes(v);
    EXPECT_FALSE(r.error()) << r.error().message();
    return r.value();
}

// Both helpers need a document whose lists are already in place, since the result of find is
// dereferenced without a test. The tests merge a marker first.
const JsonArray& entities(const JsonValue& doc) { return doc.find("entities")->asArray(); }
const JsonArray& particles(const JsonValue& doc) { return doc.find("dependencies")->find("particles")->asArray(); }

TEST(OverlayMerge, MarkerEntityIsWrittenExactly) {
    JsonValue doc = parse("{\"keep\": 1}");
    patchOverlay(doc, true, false, kMarkerIdBase, mergedArmor);
    // The whole text is compared, so member order, indentation, number spelling and the final
    // newline are all fixed here. Members are written in alphabetical order, which puts keep last,
    // and the id is the base itself because nothing else holds it.
    EXPECT_EQ(writeText(doc),
              R"({
  "dependencies": {
    "particles": [
      {
        "path": "data/hd/status_markers/particles/armorn0.particles"
      }
    ]
  },
  "entities": [
    {
      "components": [
        {
          "filename": "data/hd/status_markers/particles/armorn0.particles",
          "hardKillOnDestroy": false,
          "name": "quillmere_armor_VfxDefinition",
          "type": "VfxDefinitionComponent"
        },
        {
          "inheritOnlyPosition": false,
          "name": "quillmere_armor_Transform",
          "orientation": {
            "w": 1,
            "x": 0,
            "y": 0,
            "z": 0
          },
          "position": {
            "x": 0,
            "y": 10.2,
            "z": 0
          },
          "scale": {
            "x": 1,
            "y": 1,
            "z": 1
          },
          "type": "TransformDefinitionComponent"
        }
      ],
      "id": 3108000000,
      "name": "quillmere_armor",
      "type": "Entity"
    }
  ],
  "keep": 1
}
)");
    // Read back, the written default carries the signature check's height.
    JsonValue back = parse(writeText(doc));
    // Compared as text because the signature check goes by spelling: 10.20 is the same number and
    // would still not match. Index 1 is the transform, which is written after the VFX component.
    EXPECT_EQ(textForm(*entities(back)[0].find("components")->asArray()[1].find("position")->find("y")), "10.2");
}

TEST(OverlayMerge, DisabledShrineGainsOnlyEmptyLists) {
    JsonValue doc = parse("{\"type\": \"x\"}");
    // Bonus is true on purpose: it must add nothing while the shrine is disabled.
    patchOverlay(doc, false, true, kMarkerIdBase, mergedArmor);
    EXPECT_EQ(writeText(doc), "{\n  \"dependencies\": {\n    \"particles\": []\n  },\n  \"entities\": [],\n  \"type\": \"x\"\n}\n");
}

TEST(OverlayMerge, WrongKindsAreReplaced) {
    // An object stands where a list belongs and a list where an object belongs. Both are replaced
    // outright, so their contents are gone afterwards.
    JsonValue doc = parse("{\"entities\": {\"a\": 1}, \"dependencies\": [1, 2]}");
    patchOverlay(doc, true, true, kMarkerIdBase, mergedArmor);
    ASSERT_EQ(entities(doc).size(), 1u);
    EXPECT_EQ(*entities(doc)[0].find("name"), JsonValue("quillmere_armor"));
    EXPECT_EQ(doc.find("dependencies")->asObject().size(), 1u);
    ASSERT_EQ(particles(doc).size(), 1u);
    EXPECT_EQ(*particles(doc)[0].find("path"), JsonValue("data/hd/status_markers/particles/armoro0.particles"));

    // Only the value of the wrong kind is replaced: the particles string becomes an empty list,
    // while models beside it stays.
    JsonValue deps = parse("{\"dependencies\": {\"particles\": \"x\", \"models\": [1]}}");
    ensureObjectArrays(deps);
    EXPECT_EQ(*deps.find("dependencies")->find("models"), JsonValue(JsonArray{JsonValue(JsonNumber{"1"})}));
    EXPECT_TRUE(deps.find("dependencies")->find("particles")->asArray().empty());
}

TEST(OverlayMerge, KeepsWhatItDoesNotOwnInOrder) {
    // Another mod's entities and particles, non-objects, an entry without a
    // path, and owned content in both variants, letter case and slash kind.
    JsonValue doc = parse(R"({
      "name": "shrine_armor", "type": "ObjectDefinition", "extra": {"nested": [1, 2.50]},
      "dependencies": {
        "particles": [
          {"path": "data/hd/vfx/other_mod.particles"},
          {"path": "DATA\\HD\\STATUS_MARKERS\\PARTICLES\\ARMORO0.PARTICLES"},
          7,
          {"note": "no path"},
          {"path": "data/hd/status_markers/particles/armorn0.particles"},
          {"path": "data/hd/status_markers/particles/combatn.particles"},
        ],
        "models": [{"path": "data/hd/env/model/shrine.model"}],
      },
      "entities": [
        {"name": "other_mod_light", "id": 5},
        {"name": "quillmere_armor", "id": 3108000000},
        "text",
        {"name": "Quillmere_armor", "id": 3108000001},
        {"name": "quillmere_armor", "id": 3108000002},
        null,
        {"name": "quillmere_combat", "id": 3108000100},
      ],
    })");
    // Two of the seven entities carry the exact owned name, so five stay and the new one makes
    // six. Two of the six particle entries are owned, one per variant, so four stay and the new
    // one makes five.
    patchOverlay(doc, true, false, kMarkerIdBase, mergedArmor);

    const JsonArray& e = entities(doc);
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(*e[0].find("name"), JsonValue("other_mod_light"));
    EXPECT_EQ(e[1], JsonValue("text"));
    EXPECT_EQ(*e[2].find("name"), JsonValue("Quillmere_armor"));
    EXPECT_TRUE(e[3].isNull());
    // Content of another shrine of this mod counts as foreign here, as does its particle entry
    // below. Patching one shrine must not disturb the rest.
    EXPECT_EQ(*e[4].find("name"), JsonValue("quillmere_combat"));
    EXPECT_EQ(*e[5].find("name"), JsonValue("quillmere_armor"));
    // 3108000000 was freed by the removal; 3108000001 is still taken by the look-alike.
    EXPECT_EQ(textForm(*e[5].find("id")), "3108000000");

    const JsonArray& p = particles(doc);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(*p[0].find("path"), JsonValue("data/hd/vfx/other_mod.particles"));
    EXPECT_EQ(p[1], JsonValue(JsonNumber{"7"}));
    EXPECT_EQ(*p[2].find("note"), JsonValue("no path"));
    EXPECT_EQ(*p[3].find("path"), JsonValue("data/hd/status_markers/particles/combatn.particles"));
    EXPECT_EQ(*p[4].find("path"), JsonValue("data/hd/status_markers/particles/armorn0.particles"));
    // 2.50 keeps its last zero because numbers are carried as their literal text, so another mod's
    // values are not respelled.
    EXPECT_EQ(writeText(*doc.find("extra")), "{\n  \"nested\": [\n    1,\n    2.50\n  ]\n}\n");
    EXPECT_EQ(doc.find("dependencies")->find("models")->asArray().size(), 1u);
}

TEST(OverlayMerge, MergingAgainIsStableAndSwitchingBonusKeepsTheId) {
    // The foreign entity holds the base id, which pushes the owned one to 3108000001.
    JsonValue doc = parse("{\"entities\": [{\"name\": \"x\", \"id\": 3108000000}]}");
    patchOverlay(doc, true, true, kMarkerIdBase, mergedArmor);
    const std::string once = writeText(doc);
    JsonValue again = parse(once);
    // The old owned entity has to go before a new id is looked for. If it were still there,
    // 3108000001 would count as taken and every further merge would move the id up by one.
    patchOverlay(again, true, true, kMarkerIdBase, mergedArmor);
    EXPECT_EQ(writeText(again), once);

    JsonValue switched = parse(once);
    patchOverlay(switched, true, false, kMarkerIdBase, mergedArmor);
    const JsonValue& owned = entities(switched).back();
    EXPECT_EQ(textForm(*owned.find("id")), "3108000001");
    EXPECT_EQ(*owned.find("components")->asArray()[0].find("filename"),
              JsonValue("data/hd/status_markers/particles/armorn0.particles"));
    // A single entry shows that the bonus variant's path was removed and not merely joined by the
    // plain one.
    ASSERT_EQ(particles(switched).size(), 1u);
    EXPECT_EQ(*particles(switched)[0].find("path"), JsonValue("data/hd/status_markers/particles/armorn0.particles"));
}

TEST(OverlayMerge, UnusedIdSkipsEveryTakenText) {
    // Ids are compared by their text, counting up from the base. The string "3108000001" therefore
    // blocks that number, while 3108000000.0 does not block 3108000000. Only the id member of an
    // object counts, so bare numbers and strings in the list are passed over.
    struct Case {
        const char* entities;
        uint64_t want;
    } cases[] = {
        {"[]", 3108000000},
        {"[{\"id\": 3108000000}, {\"id\": \"3108000001\"}]", 3108000002},
        {"[{\"id\": 3108000000.0}]", 3108000000},
        {"[{\"id\": null}, {\"name\": \"no id\"}, 3108000000, \"3108000000\"]", 3108000000},
        {"[{\"id\": 3108000001}]", 3108000000},
        {"[{\"id\": 3108000000}, {\"id\": 3108000001}, {\"id\": 3108000002}]", 3108000003},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unusedID(parse(std::string("{\"entities\": ") + c.entities + "}"), kMarkerIdBase), c.want) << c.entities;
    }
    // Without a usable list nothing is taken, and the base comes back as it was given.
    EXPECT_EQ(unusedID(parse("{\"entities\": 5}"), 7), 7u);
}

TEST(OverlayMerge, AddMarkerDoesNotDuplicateAPresentParticleEntry) {
    JsonValue doc = parse("{\"dependencies\": {\"particles\": [{\"path\": \"Data/HD/Status_Markers/Particles/ArmorN0.particles\"}]}}");
    // The path is recognised in its other letter case, so the list stays at one entry.
    addMarker(doc, "armorn0", kMarkerIdBase, mergedArmor);
    ASSERT_EQ(particles(doc).size(), 1u);
    // Ownership goes by path and not by who added it: the entry that was there from the start is
    // removed too.
    removeOwned(doc, mergedArmor);
    EXPECT_TRUE(particles(doc).empty());
    EXPECT_TRUE(entities(doc).empty());
}

}  // namespace
}  // namespace qm
