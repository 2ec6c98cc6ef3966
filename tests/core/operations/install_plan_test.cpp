/*
 * Exercises the building of an install plan from an inspected source, a target folder and shrine
 * options, and the later comparison of the plan's snapshot with the disk. The fixture writes a
 * payload into a temporary folder and inspects it, so a test starts with a valid session and a
 * target that does not exist yet. BuildInstallPlan returns its writes in memory with a snapshot of
 * what the target held; tests that need an installed target write them out themselves. The rest
 * damage target or source, before planning or during it, and check the error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "base/path_lexical.h"
#include "core/files/fingerprint.h"
#include "core/operations/install_plan.h"
#include "core/payload/overlay_merge.h"
#include "platform/fault_injection.h"
#include "support/hostile_files.h"
#include "support/payload_fixture.h"
#include "support/swept_targets.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

ShrineOptions allOn(bool bonus) {
    ShrineOptions o;
    o.Enabled.fill(true);
    o.ShowBonus.fill(bonus);
    return o;
}

class Plan : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on session
    // holding a value.
    void SetUp() override {
        test::writePayload(installer());
        auto r = ValidateSource(installer());
        ASSERT_FALSE(r.error()) << r.error().message();
        session = r.value();
    }
    std::string installer() const { return dir / "installer"; }
    // Nothing creates this folder in SetUp: a test that wants an existing target has to make it.
    std::string target() const { return dir / "game/mods/quillmere/quillmere.mpq/data"; }
    // Plans name files with forward slashes; cleaning the relative path first gives it the
    // platform's separators before the join.
    std::string targetFile(std::string_view rel) const { return joinPath(target(), cleanPath(rel, kNativeStyle), kNativeStyle); }

    // Puts a plan's files on disk, as an install would.
    void writeAll(const InstallPlan& plan) const {
        for (const WriteOp& w : plan.Writes) test::writeFile(targetFile(w.Rel), w.Data);
    }

    test::TempDir dir;
    // Optional because BuildInstallPlan takes it so: passing std::nullopt stands for a source that
    // was never inspected.
    std::optional<SourceSession> session;
};

TEST_F(Plan, FirstInstallIntoAMissingDataRoot) {
    auto r = BuildInstallPlan(session, target(), allOn(true));
    ASSERT_FALSE(r.error()) << r.error().message();
    const InstallPlan& plan = r.value();
    EXPECT_EQ(plan.DataRoot, target());
    ASSERT_EQ(plan.Writes.size(), 50u);
    // The order of the writes is fixed: overlays come first, in shrine order, then a particle and
    // texture pair for each marker. Marker 0 sits at kShrineCount and kShrineCount + 1, marker 1
    // at kShrineCount + 2 and kShrineCount + 3.
    for (size_t i = 0; i < kShrineCount; ++i) EXPECT_EQ(plan.Writes[i].Rel, shrines[i].Overlay);
    for (size_t k = 0; k < kMarkerCount; ++k) {
        const WriteOp& particle = plan.Writes[kShrineCount + 2 * k];
        const WriteOp& texture = plan.Writes[kShrineCount + 2 * k + 1];
        EXPECT_EQ(particle.Rel, markerParticleRel(markerNames[k]));
        EXPECT_EQ(texture.Rel, markerTextureRel(markerNames[k]));
        EXPECT_EQ(particle.Data, test::assetBytes(sourceRelData(particle.Rel)));
        EXPECT_EQ(texture.Data, test::assetBytes(sourceRelData(texture.Rel)));
        // The fingerprint each was checked against comes with it, and is its own.
        EXPECT_EQ(particle.Fingerprint, hashBytes(particle.Data));
        EXPECT_EQ(texture.Fingerprint, hashBytes(texture.Data));
    }
    for (size_t i = 0; i < kShrineCount; ++i) EXPECT_EQ(plan.Writes[i].Fingerprint, "");
    ASSERT_EQ(plan.PreSnapshot.size(), 50u);
    // A path with no file still gets a snapshot entry, with "<absent>" in place of a fingerprint,
    // so that a file created there later can be noticed.
    for (const auto& [rel, value] : plan.PreSnapshot) EXPECT_EQ(value, "<absent>") << rel;
    EXPECT_FALSE(test::exists(target()));  // planning writes nothing

    // The overlay came from the payload default, merged in canonical form.
    auto armor = parseJSONBytes(plan.Writes[0].Data);
    ASSERT_FALSE(armor.error());
    EXPECT_TRUE(sourceMarkerValid(armor.value(), shrines[0]));
    EXPECT_NE(plan.Writes[0].Data.find("\"entity_root\""), std::string::npos);
    // This searches the whole text, so a string value containing // would fail it just as a
    // surviving comment would.
    EXPECT_EQ(plan.Writes[0].Data.find("//"), std::string::npos);
}

TEST_F(Plan, EveryShrineDisabledStillWritesFiftyFiles) {
    // Default options leave the shrines off. A disabled shrine's overlay is still written, without
    // the owned entity, and the marker files stay in the plan, so the count does not depend on the
    // options.
    auto r = BuildInstallPlan(session, target(), ShrineOptions{});
    ASSERT_FALSE(r.error()) << r.error().message();
    ASSERT_EQ(r.value().Writes.size(), 50u);
    for (size_t i = 0; i < kShrineCount; ++i) {
        auto doc = parseJSONBytes(r.value().Writes[i].Data);
        ASSERT_FALSE(doc.error());
        EXPECT_EQ(findOwnedEntity(doc.value(), shrines[i]), nullptr);
        EXPECT_EQ(r.value().Writes[i].Data.find("status_markers"), std::string::npos);
    }
}

TEST_F(Plan, SecondInstallMergesIntoTheTargetsOverlays) {
    auto first = BuildInstallPlan(session, target(), allOn(true));
    ASSERT_FALSE(first.error());
    writeAll(first.value());
    // Another mod adds its own entity to the installed armor overlay.
    std::string armor = first.value().Writes[0].Data;
    // 13 is the length of the searched text, from the opening quote to the bracket. The inserted
    // entity ends in a comma, which is valid JSON only because the armor shrine's own entity
    // follows it in the array. The search also relies on the merge writing one space after the
    // colon.
    armor.replace(armor.find("\"entities\": ["), 13, "\"entities\": [{\"name\": \"other_mod\", \"id\": 1},");
    test::writeFile(targetFile(shrines[0].Overlay), armor);

    ShrineOptions options = allOn(false);
    // One plan now covers both directions: shrine 0 stays on with its bonus turned off, so its
    // entity must still be there, while shrine 1 is turned off, so the entity from the first
    // install must go.
    options.Enabled[1] = false;
    auto second = BuildInstallPlan(session, target(), options);
    ASSERT_FALSE(second.error()) << second.error().message();
    EXPECT_NE(second.value().PreSnapshot.at(std::string(shrines[0].Overlay)), "<absent>");
    auto doc = parseJSONBytes(second.value().Writes[0].Data);
    ASSERT_FALSE(doc.error());
    // The foreign entity must keep its place at the front of the array, not merely survive
    // somewhere in it.
    EXPECT_EQ(*doc.value()->find("entities")->asArray()[0].find("name"), JsonValue("other_mod"));
    const JsonValue* owned = findOwnedEntity(doc.value(), shrines[0]);
    ASSERT_NE(owned, nullptr);
    // The id is above 2147483647, the largest signed 32-bit value; comparing its text shows that
    // the digits come through the merge without wrapping or an exponent.
    EXPECT_EQ(textForm(*owned->find("id")), "3108000000");
    EXPECT_NE(second.value().Writes[0].Data.find("armorn0.particles"), std::string::npos);
    auto combat = parseJSONBytes(second.value().Writes[1].Data);
    EXPECT_EQ(findOwnedEntity(combat.value(), shrines[1]), nullptr);
}

TEST_F(Plan, TargetEqualToTheInstallerFolderIsRefused) {
    const char sep = separatorOf(kNativeStyle);
    // Only the last component changes case, so a refusal of this spelling shows that letter case
    // does not make two folders different.
    const std::string upper = cleanPath(dir.path() + sep + "INSTALLER", kNativeStyle);
    // The data folder inside the installer counts as the source too, and a trailing separator
    // makes no difference to either.
    for (const std::string& t : {installer(), installer() + sep, installer() + sep + "data",
                                 installer() + sep + "data" + sep, upper + sep + "DATA"}) {
        EXPECT_EQ(BuildInstallPlan(session, t, allOn(true)).error().message(), "source and target must be different") << t;
    }
    // A sub-folder is not the same folder.
    EXPECT_FALSE(BuildInstallPlan(session, installer() + sep + "data" + sep + "sub", allOn(true)).error());
}

TEST_F(Plan, BrokenTargetsFailWithTheOverlayPath) {
    const std::string armor(shrines[0].Overlay);
    // The message is compared as a prefix, so a case may give just the stable start of an error,
    // as the invalid UTF-8 one does. The callbacks capture by reference and run inside this test,
    // while armor is still alive.
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        std::string message;
    } cases[] = {
        {"folder", [&] { test::makeDirs(targetFile(armor)); },
         "target path is not a regular file: hd/overlays/common/shrine_armor.json"},
        {"syntax", [&] { test::writeFile(targetFile(armor), "{\"entities\": [1 2]}"); },
         "hd/overlays/common/shrine_armor.json: invalid character '2' after array element"},
        {"unterminated", [&] { test::writeFile(targetFile(armor), "{\"a\": \"b"); },
         "hd/overlays/common/shrine_armor.json: unterminated JSON string"},
        {"null", [&] { test::writeFile(targetFile(armor), "null"); },
         "hd/overlays/common/shrine_armor.json: overlay is null, not a JSON object"},
        {"array", [&] { test::writeFile(targetFile(armor), "[]"); },
         "hd/overlays/common/shrine_armor.json: JSON top-level value is not an object"},
        {"a million levels deep",
         [&] { test::writeFile(targetFile(armor), "{\"a\": " + std::string(1000000, '[') + std::string(1000000, ']') + "}"); },
         "hd/overlays/common/shrine_armor.json: JSON nesting deeper than 512 levels"},
        {"invalid UTF-8 outside a string", [&] { test::writeFile(targetFile(armor), "{\"entities\": [\xc3\x28]}"); },
         "hd/overlays/common/shrine_armor.json: invalid character"},
        {"texture folder",
         [&] { test::makeDirs(targetFile("hd/status_markers/textures/experio.texture")); },
         "target path is not a regular file: hd/status_markers/textures/experio.texture"},
    };
    for (const Case& c : cases) {
        // Each case starts from a missing target; otherwise the folder left by the first case
        // would stand where the next one writes a file.
        test::removeTree(dir / "game");
        c.breakIt();
        auto r = BuildInstallPlan(session, target(), allOn(true));
        EXPECT_EQ(r.error().message().substr(0, c.message.size()), c.message) << c.name << ": " << r.error().message();
        EXPECT_FALSE(r.ok());
    }
}

// An overlay far larger than any of the game's (a sparse file of 100 GiB,
// no disk used) stops the plan naming it, before anything reads it whole,
// the snapshot's fingerprints included.
TEST_F(Plan, AnOverlayLargerThanItsLimitFailsNamingIt) {
    const std::string armor(shrines[0].Overlay);
    test::makeDirs(joinPath(target(), "hd/overlays/common", kNativeStyle));
    ASSERT_TRUE(test::makeSparseFile(targetFile(armor), test::kHundredGiB));
    auto r = BuildInstallPlan(session, target(), allOn(true));
    // The overlay is named twice, by its relative path and then by its full native path. The limit
    // is 64 MiB: 64 * 1024 * 1024 = 67108864.
    EXPECT_EQ(r.error().message(), armor + ": " + targetFile(armor) + ": file is larger than 67108864 bytes");
    EXPECT_FALSE(r.ok());
}

// Overlays another tool may have left: invalid UTF-8 inside strings, and one
// of 50 MiB. The merge keeps them, each broken sequence as U+FFFD.
TEST_F(Plan, OddButReadableTargetOverlaysAreMergedWithoutHarm) {
    const std::string armor(shrines[0].Overlay);
    // 50 * 1048576 = 52428800 bytes, which stays under the 67108864 byte limit on an overlay, so
    // this one has to be read and merged.
    const std::string big(50u << 20, 'x');
    struct Case {
        const char* name;
        std::string overlay;
        std::string kept;
    } cases[] = {
        {"invalid UTF-8 in a string", "{\"name\": \"a\xff\xc3(b\", \"entities\": []}",
         "\"name\": \"a\xef\xbf\xbd\xef\xbf\xbd(b\""},
        {"lone surrogate escape", "{\"name\": \"\\ud800x\", \"entities\": []}", "\"name\": \"\xef\xbf\xbdx\""},
        {"50 MiB", "{\"notes\": \"" + big + "\", \"entities\": []}", "\"notes\": \"" + big + "\""},
    };
    for (const Case& c : cases) {
        test::removeTree(dir / "game");
        test::writeFile(targetFile(armor), c.overlay);
        auto r = BuildInstallPlan(session, target(), allOn(true));
        ASSERT_FALSE(r.error()) << c.name << ": " << r.error().message();
        const std::string& merged = r.value().Writes[0].Data;
        EXPECT_NE(merged.find(c.kept), std::string::npos) << c.name;
        EXPECT_NE(merged.find("quillmere_armor"), std::string::npos) << c.name;
    }
}

TEST_F(Plan, LinkInsideTheDataRootIsRefused) {
    test::makeDirs(dir / "elsewhere");
    test::makeDirs(targetFile("hd"));
    // The link is a parent folder of the marker files, not one of the files themselves. Following
    // it would put those writes in elsewhere, outside the data root.
    ASSERT_TRUE(test::makeDirLink(dir / "elsewhere", targetFile("hd/status_markers")));
    EXPECT_EQ(BuildInstallPlan(session, target(), allOn(true)).error().message(), "reparse point is not allowed");
}

TEST_F(Plan, SourceProblemsComeFirstAndUnchanged) {
    EXPECT_EQ(BuildInstallPlan(std::nullopt, target(), allOn(true)).error().message(), "source has not been inspected");
    // The session was taken in SetUp, before this write, so planning can notice the change only by
    // checking the marker's bytes again. The error names the path relative to the installer
    // folder, with its data/ prefix.
    test::writeFile(dir / "installer/data/hd/status_markers/particles/presiso.particles", "changed");
    auto r = BuildInstallPlan(session, target(), allOn(true));
    EXPECT_EQ(r.error().message(), "source changed after inspection: data/hd/status_markers/particles/presiso.particles");
}

// A marker changed while the plan is made, at every call it makes: the plan
// stops with "source changed after inspection", or it carries the bytes the
// payload held at inspection. It never carries bytes that were not checked.
TEST_F(Plan, AMarkerChangedWhilePlanningIsNeverCarriedUnchecked) {
    const std::string rel = sourceRelData(markerTextureRel(markerNames[0]));
    const std::string inspected = test::readFile(dir / ("installer/" + rel));
    os::fault::reset();
    ASSERT_FALSE(BuildInstallPlan(session, target(), allOn(true)).error());
    // An undisturbed plan gives the number of calls to sweep. The reset before it keeps earlier
    // calls out of the count.
    const uint64_t calls = os::fault::calls(os::Op::Any);
    uint64_t refused = 0, kept = 0;
    // Every call costs a plan; the slower builds take every few (QM_SWEEP_STRIDE=1: all).
    for (uint64_t n = 1; n <= calls; n += test::strideFromEnvironment(3, 7, 7)) {
        // The previous round may have left "changed" in the file. The inspected bytes go back
        // before the reset, so the call numbers below count from the start of the plan.
        test::writeFile(dir / ("installer/" + rel), inspected);
        os::fault::reset();
        os::fault::beforeCall(os::Op::Any, n, [&] { test::writeFile(dir / ("installer/" + rel), "changed"); });
        auto r = BuildInstallPlan(session, target(), allOn(true));
        // Disarms the hook if the plan stopped before reaching call n, so it cannot fire during
        // later file work.
        os::fault::reset();
        if (r.error()) {
            EXPECT_NE(r.error().message().find("source changed after inspection"), std::string::npos) << r.error().message();
            ++refused;
            continue;
        }
        ++kept;
        for (const WriteOp& w : r.value().Writes) {
            // Just the marker being changed is compared; the hook leaves the other files alone.
            if (sourceRelData(w.Rel) != rel) continue;
            EXPECT_EQ(w.Data, inspected) << "changed before call " << n;
        }
    }
    // Both ends were met: a change before the marker is checked, and one after.
    EXPECT_GT(refused, 0u);
    EXPECT_GT(kept, 0u);
}

TEST_F(Plan, SnapshotCatchesContentCreationAndDeletionButNotTimes) {
    auto first = BuildInstallPlan(session, target(), allOn(true));
    ASSERT_FALSE(first.error());
    writeAll(first.value());
    // One planned path is removed again so that the snapshot holds both fingerprints and an absent
    // entry, which the creation step below needs.
    test::removeTree(targetFile("hd/status_markers/textures/stamino.texture"));
    auto planned = BuildInstallPlan(session, target(), allOn(false));
    ASSERT_FALSE(planned.error()) << planned.error().message();
    const InstallPlan& plan = planned.value();
    // The result is an error that tests false when the target still matches the snapshot.
    EXPECT_FALSE(VerifyTargetSnapshot(plan));

    const std::string changed = "target changed after preflight; installation stopped";
    const std::string combat = targetFile("hd/overlays/common/shrine_combat.json");
    const std::string stamino = targetFile("hd/status_markers/textures/stamino.texture");
    const std::string original = test::readFile(combat);

    std::string oneByte = original;
    // Flipping the lowest bit, for example '0' (0x30) to '1' (0x31), keeps the size the same, so
    // only a look at the content can catch it.
    oneByte[oneByte.size() / 2] ^= 1;
    test::writeFile(combat, oneByte);
    EXPECT_EQ(VerifyTargetSnapshot(plan).message(), changed);
    test::writeFile(combat, original);
    // The file has been written twice since the plan was made, yet equal bytes are enough to match
    // again. Each step puts the target back, so the next mismatch has a single cause.
    EXPECT_FALSE(VerifyTargetSnapshot(plan));

    test::writeFile(stamino, "created");
    EXPECT_EQ(VerifyTargetSnapshot(plan).message(), changed);
    test::removeTree(stamino);

    test::removeTree(combat);
    EXPECT_EQ(VerifyTargetSnapshot(plan).message(), changed);
    test::writeFile(combat, original);

    std::error_code ec;
    // The path's bytes are passed as UTF-8. Built from a plain char string, it would be read in
    // the system code page on Windows and could go wrong for a temporary folder with non-ASCII
    // letters.
    const auto path = std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(combat.data()), combat.size()));
    // Moves the time back two days and leaves the content alone; the snapshot must still match.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path, ec) - std::chrono::hours(48), ec);
    ASSERT_FALSE(ec);
    EXPECT_FALSE(VerifyTargetSnapshot(plan));
}

}  // namespace
}  // namespace qm
