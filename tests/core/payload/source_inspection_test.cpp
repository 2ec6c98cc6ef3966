/*
 * Tests the check of the folder an install takes its files from. ValidateSource goes through the
 * fifty contract paths and refuses links, missing, empty or oversized files, and overlays that do
 * not parse or lack their shrine's bonus marker signature. On success it returns the root with a
 * fingerprint for each path, and VerifySourceSession later compares the files with that result.
 * The failing cases break a payload that would otherwise pass, and the expected message shows
 * which path and which rule come first.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/payload/source_inspection.h"
#include "core/refusal.h"
#include "support/hostile_files.h"
#include "support/payload_fixture.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

const ShrineDef& armor = shrines[0];

// The result stays optional, unlike a plain value, because sourceMarkerValid also accepts the
// absence of a document.
JsonDocument doc(const std::string& text) {
    auto r = parseJSONBytes(text);
    EXPECT_FALSE(r.error()) << r.error().message();
    return r.value();
}

// The transform comes first here, while patchOverlay writes it second, so the signature check has
// to find components by type and not by position. y is pasted in as raw JSON, which lets a case
// choose the exact spelling or pass a quoted string.
std::string ownedEntityWith(const std::string& filename, const std::string& y) {
    return "{\"type\": \"Entity\", \"name\": \"quillmere_armor\", \"components\": ["
           "{\"type\": \"TransformDefinitionComponent\", \"position\": {\"x\": 0, \"y\": " + y + "}},"
           "{\"type\": \"VfxDefinitionComponent\", \"filename\": \"" + filename + "\"}]}";
}

TEST(SourceMarker, SignatureNeedsTheBonusFileAndTheLiteralHeight) {
    const std::string bonus = "data/hd/status_markers/particles/armoro0.particles";
    // The height is compared by spelling: 10.20 and 1.02e1 equal 10.2 as numbers and still fail,
    // while the string "10.2" has the right text and passes. The file path is compared without
    // regard to letter case or slash kind.
    struct Case {
        // Goes between the brackets of the entities list, so it can hold several entries. Four
        // backslashes in a case are two in the JSON and one in the path.
        std::string entities;
        bool want;
    } cases[] = {
        {ownedEntityWith(bonus, "10.2"), true},
        {ownedEntityWith("DATA\\\\HD\\\\STATUS_MARKERS\\\\PARTICLES\\\\ARMORO0.PARTICLES", "10.2"), true},
        {ownedEntityWith(bonus, "\"10.2\""), true},
        {ownedEntityWith(bonus, "10.20"), false},
        {ownedEntityWith(bonus, "1.02e1"), false},
        {ownedEntityWith("data/hd/status_markers/particles/armorn0.particles", "10.2"), false},
        // Only the first owned entity counts.
        {ownedEntityWith(bonus, "10.2") + "," + ownedEntityWith(bonus, "10.20"), true},
        {ownedEntityWith(bonus, "10.20") + "," + ownedEntityWith(bonus, "10.2"), false},
        // Non-objects before it are skipped; a name in other letter case is not the owned one.
        {"1, null, " + ownedEntityWith(bonus, "10.2"), true},
        {"{\"name\": \"Quillmere_armor\"}", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sourceMarkerValid(doc("{\"entities\": [" + c.entities + "]}"), armor), c.want) << c.entities;
    }
    // No document at all, and entities of the wrong kind, are plain mismatches and not errors of
    // their own.
    EXPECT_FALSE(sourceMarkerValid(std::nullopt, armor));
    EXPECT_FALSE(sourceMarkerValid(doc("{\"entities\": {}}"), armor));
    // The name alone decides: this entity has no components and could not pass the signature. The
    // temporary document lives until the end of the statement, which covers the chained reads.
    EXPECT_EQ(findOwnedEntity(doc("{\"entities\": [{\"name\": \"quillmere_armor\", \"id\": 7}]}"), armor)->find("id")->asNumber().literal, "7");
}

class Inspection : public ::testing::Test {
protected:
    void SetUp() override { test::writePayload(dir.path()); }
    // Contract paths start with data/, so they are joined to the payload folder and not to the
    // data folder in it.
    std::string at(std::string_view contract) const { return dir / contract; }
    test::TempDir dir;
};

using Breaker = std::function<void(const test::TempDir&)>;

TEST_F(Inspection, SamplePayloadAndFixturePassWithFiftyFingerprints) {
    // The generated payload has to pass here, because the failing cases below start from the same
    // kind of payload. A fault of its own could hide the one a case puts in.
    for (const std::string& folder : {test::samplePayloadFolder(), dir.path()}) {
        auto r = ValidateSource(folder);
        ASSERT_FALSE(r.error()) << folder << ": " << r.error().message();
        EXPECT_EQ(r.value().Fingerprints.size(), 50u);
        EXPECT_EQ(r.value().Root, folder);
        // Together with the size of fifty this rules out extra entries as well as missing ones.
        for (const std::string& p : sourceContractPaths()) EXPECT_EQ(r.value().Fingerprints.count(p), 1u) << p;
    }
}

TEST_F(Inspection, EachBrokenPayloadFailsWithItsMessage) {
    const std::string armorJson = "data/hd/overlays/common/shrine_armor.json";
    const std::string combatJson = "data/hd/overlays/common/shrine_combat.json";
    struct Case {
        const char* name;
        Breaker breakIt;
        std::string message;
    } cases[] = {
        {"no data", [](const test::TempDir& t) { test::removeTree((t / "data")); }, "EXE beside data folder is missing"},
        {"data is a file",
         [](const test::TempDir& t) {
             // The folder has to go first, since a file cannot be created under a name that a
             // folder still holds.
             test::removeTree((t / "data"));
             test::writeFile((t / "data"), "x");
         },
         "EXE beside data folder is missing"},
        {"missing texture", [](const test::TempDir& t) { test::removeTree((t / "data/hd/status_markers/textures/stamino.texture")); },
         "required source missing: data/hd/status_markers/textures/stamino.texture"},
        {"overlay named before particle",
         [](const test::TempDir& t) {
             // Two files are removed to pin the order of the search. In the contract
             // shrine_skill.json is at 8 and armorn0.particles at 10, so the overlay is the one
             // named.
             test::removeTree((t / "data/hd/status_markers/particles/armorn0.particles"));
             test::removeTree((t / "data/hd/overlays/common/shrine_skill.json"));
         },
         "required source missing: data/hd/overlays/common/shrine_skill.json"},
        {"particle named before texture",
         [](const test::TempDir& t) {
             // The two sides of the next boundary: stamino.particles is at 29, the last particle,
             // and armorn0.texture at 30, the first texture.
             test::removeTree((t / "data/hd/status_markers/textures/armorn0.texture"));
             test::removeTree((t / "data/hd/status_markers/particles/stamino.particles"));
         },
         "required source missing: data/hd/status_markers/particles/stamino.particles"},
        {"empty particle", [](const test::TempDir& t) { test::writeFile((t / "data/hd/status_markers/particles/combatn.particles"), ""); },
         "invalid/empty source: data/hd/status_markers/particles/combatn.particles"},
        {"folder for a file",
         [](const test::TempDir& t) {
             // Something exists at this path, so it is refused as invalid and not as missing,
             // which also changes the kind of refusal checked in the loop.
             test::removeTree((t / "data/hd/status_markers/textures/skillo0.texture"));
             test::makeDirs((t / "data/hd/status_markers/textures/skillo0.texture"));
         },
         "invalid/empty source: data/hd/status_markers/textures/skillo0.texture"},
        {"syntax error", [&](const test::TempDir& t) { test::writeFile((t / combatJson), "{\"entities\": [}"); },
         "source JSON parse failed hd/overlays/common/shrine_combat.json: "},
        {"y written 10.20",
         [&](const test::TempDir& t) {
             // The new spelling has the same numeric value, so only a comparison by text can
             // reject it.
             std::string text = test::defaultOverlay(shrines[0]);
             text.replace(text.find("10.2"), 4, "10.20");
             test::writeFile((t / armorJson), text);
         },
         "default DATA marker signature mismatch: hd/overlays/common/shrine_armor.json"},
        {"plain marker file",
         [&](const test::TempDir& t) {
             std::string text = test::defaultOverlay(shrines[0]);
             // Starting at the filename key makes the replacement hit the component's path, which
             // the signature reads, and not an earlier mention of the marker, such as one in the
             // particle list.
             const size_t vfx = text.find("\"filename\"");
             text.replace(text.find("armoro0", vfx), 7, "armorn0");
             test::writeFile((t / armorJson), text);
         },
         "default DATA marker signature mismatch: hd/overlays/common/shrine_armor.json"},
        {"a million levels deep",
         [&](const test::TempDir& t) {
             // About two million bytes, well under the size limit of 67108864, so it is the
             // nesting limit that refuses this file.
             test::writeFile((t / combatJson), "{\"a\": " + std::string(1000000, '[') + std::string(1000000, ']') + "}");
         },
         "source JSON parse failed hd/overlays/common/shrine_combat.json: JSON nesting deeper than 512 levels"},
        {"invalid UTF-8 outside a string", [&](const test::TempDir& t) { test::writeFile((t / combatJson), "{\xff\xfe}"); },
         "source JSON parse failed hd/overlays/common/shrine_combat.json: invalid character"},
        {"null document", [&](const test::TempDir& t) { test::writeFile((t / combatJson), "// nothing\nnull\n"); },
         "default DATA marker signature mismatch: hd/overlays/common/shrine_combat.json"},
        // Sparse, so no disk is used: refused by its size before it is hashed or read.
        {"an overlay of 100 GiB",
         [&](const test::TempDir& t) { ASSERT_TRUE(test::makeSparseFile(t / combatJson, test::kHundredGiB)); },
         combatJson + ": file is larger than 67108864 bytes"},
        {"a texture of 100 GiB",
         [&](const test::TempDir& t) {
             // A failed assertion returns from this lambda only; the loop goes on and checks the
             // payload anyway.
             ASSERT_TRUE(test::makeSparseFile(t / "data/hd/status_markers/textures/armorn0.texture", test::kHundredGiB));
         },
         "data/hd/status_markers/textures/armorn0.texture: file is larger than 67108864 bytes"},
    };
    for (const Case& c : cases) {
        // A new payload for each case, so that one break cannot show up in the next. The fixture's
        // own folder is not used in this test.
        test::TempDir fresh;
        test::writePayload(fresh.path());
        c.breakIt(fresh);
        auto r = ValidateSource(fresh.path());
        // Only as many characters as the case gives are compared, because the plain syntax error
        // case stops before the parser's own words.
        EXPECT_EQ(r.error().message().substr(0, c.message.size()), c.message) << c.name << ": " << r.error().message();
        EXPECT_TRUE(r.error()) << c.name;
        // Only a payload that is not all there gets the help to unpack the whole zip.
        const bool incomplete = c.message.rfind("EXE beside", 0) == 0 || c.message.rfind("required source missing", 0) == 0;
        // Works in both directions: a missing data folder or file must be reported as incomplete,
        // and an empty, damaged or oversized file must not be. The expected value is derived from
        // the message, so a new case needs no flag for it.
        EXPECT_EQ(refusalOf(r.error()) == Refusal::PayloadIncomplete, incomplete) << c.name;
        EXPECT_FALSE(r.ok()) << c.name;
    }
}

TEST_F(Inspection, SyntaxErrorWrapsTheReadersMessage) {
    test::writeFile(at("data/hd/overlays/common/shrine_combat.json"), "{\"a\": /* open");
    auto r = ValidateSource(dir.path());
    EXPECT_EQ(r.error().message(), "source JSON parse failed hd/overlays/common/shrine_combat.json: unterminated JSON comment");
    // The outer message adds the overlay's path, and the parser's error stays reachable as the
    // cause with its bare text. The pointer is tested before the next line uses it.
    ASSERT_NE(r.error().cause(), nullptr);
    EXPECT_EQ(r.error().cause()->message(), "unterminated JSON comment");
}

TEST_F(Inspection, LinkOnTheWayIsUnsafe) {
    // A link for the particles folder is met first by the first particle file.
    test::TempDir elsewhere;
    test::makeDirs(elsewhere / "particles");
    // Every particle file exists behind the link and is not empty. Following the link would find
    // nothing wrong, so the refusal has to come from the link itself.
    for (std::string_view m : markerNames) {
        test::writeFile(elsewhere / ("particles/" + std::string(m) + ".particles"), "p");
    }
    test::removeTree(at("data/hd/status_markers/particles"));
    // The first argument is the existing folder, the second the link to create. The real folder
    // was removed above to free its name.
    ASSERT_TRUE(test::makeDirLink(elsewhere / "particles", at("data/hd/status_markers/particles")));
    auto r = ValidateSource(dir.path());
    EXPECT_EQ(r.error().message(), "unsafe source data/hd/status_markers/particles/armorn0.particles: reparse point is not allowed");

    // A link at the installer folder itself is met by the first contract path.
    test::TempDir outer;
    test::writePayload(outer / "real");
    ASSERT_TRUE(test::makeDirLink(outer / "real", outer / "installer"));
    auto atRoot = ValidateSource(outer / "installer");
    // The folder passed in is checked as well as the parts below it, so the very first path
    // already fails.
    EXPECT_EQ(atRoot.error().message(), "unsafe source data/hd/overlays/common/shrine_armor.json: reparse point is not allowed");
    // The same for a link at data.
    test::TempDir third;
    test::writePayload(outer / "payload2");
    test::makeDirs(third / "installer");
    // Here the installer folder is real and only data in it is a link. The first contract path
    // runs through data, so the message is the same.
    ASSERT_TRUE(test::makeDirLink(outer / "payload2/data", third / "installer/data"));
    EXPECT_EQ(ValidateSource(third / "installer").error().message(),
              "unsafe source data/hd/overlays/common/shrine_armor.json: reparse point is not allowed");
}

TEST_F(Inspection, VerifyCatchesEditsAndDeletions) {
    // Without an inspection there is nothing to compare with, and that is an error and not a pass.
    EXPECT_EQ(VerifySourceSession(std::nullopt).message(), "source has not been inspected");
    // This one result serves all the checks below and is not refreshed, so the edit and the
    // deletion add up against the same fingerprints.
    auto r = ValidateSource(dir.path());
    ASSERT_FALSE(r.error());
    EXPECT_FALSE(VerifySourceSession(r.value()));

    test::writeFile(at("data/hd/status_markers/textures/experio.texture"), "edited");
    EXPECT_EQ(VerifySourceSession(r.value()).message(), "source changed after inspection: data/hd/status_markers/textures/experio.texture");
    EXPECT_EQ(refusalOf(VerifySourceSession(r.value())), Refusal::SourceChanged);
    // With several changes the first in sorted order is named.
    test::removeTree(at("data/hd/overlays/common/shrine_stamina.json"));
    // The overlay was deleted after the texture was edited but is named first, being at 9 in the
    // contract while experio.texture is at 37. A deleted file gets the same message as an edited
    // one.
    EXPECT_EQ(VerifySourceSession(r.value()).message(), "source changed after inspection: data/hd/overlays/common/shrine_stamina.json");
}

}  // namespace
}  // namespace qm
