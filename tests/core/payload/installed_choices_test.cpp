/*
 * Checks that the choices of an earlier install can be read back from its overlay files alone. One
 * parsed overlay is first mapped to a marker state. Then a whole data root is read into an array
 * with one state per shrine, from which the counts and the checkbox settings are derived. A file
 * that gives no clear answer becomes Unknown, and the rows after it are still read.
 */
#include <gtest/gtest.h>

#include "core/payload/installed_choices.h"
#include "core/payload/overlay_merge.h"
#include "support/temp_dir.h"

namespace qm {
namespace {

using M = InstalledMarker;

// An overlay as an install leaves it, with another mod's entity beside it.
std::string installedOverlay(const ShrineDef& row, bool enabled, bool bonus) {
    // The foreign entity makes the reader pick the owned one by name instead of taking the first
    // in the list.
    auto doc = parseJSONBytes(R"({"entities": [{"name": "other_mod", "id": 7}]})");
    JsonValue v = *doc.value();
    // With enabled false the value of bonus has no effect, and the foreign entity is then the only
    // one in the file.
    patchOverlay(v, enabled, bonus, kMarkerIdBase, row);
    return jsonBytes(v).value();
}

// Holds just the owned name and one VFX component. There is no id and no transform, so the cases
// built on it show that reading a choice needs neither.
std::string entity(const ShrineDef& row, std::string_view marker) {
    return R"({"name": ")" + ownedName(row) + R"(", "components": [{"type": "VfxDefinitionComponent", "filename": ")" +
           particlePath(marker) + R"("}]})";
}

TEST(InstalledChoices, OneOverlayReadsAsTheInstallLeftIt) {
    // The LRESISO path spelled out in one case is this row's bonus marker, so the row index and
    // that case have to change together.
    const ShrineDef& row = shrines[2];
    struct Case {
        const char* what;
        std::string text;
        M want;
    } cases[] = {
        {"caption off", installedOverlay(row, false, true), M::None},
        {"plain marker", installedOverlay(row, true, false), M::Name},
        {"bonus marker", installedOverlay(row, true, true), M::Bonus},
        {"no entities at all", "{}", M::None},
        {"written by hand with comments", "{\"entities\": [" + entity(row, row.NameMarker) + ",], // mine\n}", M::Name},
        {"path written with backslashes and capitals",
         R"({"entities": [{"name": ")" + ownedName(row) +
             R"(", "components": [{"type": "VfxDefinitionComponent", "filename": "DATA\\hd\\status_markers\\particles\\LRESISO.particles"}]}]})",
         M::Bonus},
        {"another shrine's marker", "{\"entities\": [" + entity(row, shrines[0].BonusMarker) + "]}", M::Unknown},
        {"two owned entities", "{\"entities\": [" + entity(row, row.NameMarker) + "," + entity(row, row.NameMarker) + "]}",
         M::Unknown},
        {"owned entity without a marker file", R"({"entities": [{"name": ")" + ownedName(row) + R"("}]})", M::Unknown},
        {"entities not an array", R"({"entities": {"a": 1}})", M::Unknown},
        {"top level null", "null", M::Unknown},
    };
    for (const Case& c : cases) {
        auto doc = parseJSONBytes(c.text);
        // Each text has to parse, the trailing comma, the comment and the bare null included. That
        // way Unknown below comes from the content and not from a syntax error.
        ASSERT_FALSE(doc.error()) << c.what << ": " << doc.error().message();
        EXPECT_EQ(installedMarkerIn(doc.value(), row), c.want) << c.what;
    }
}

// A target with every kind of overlay: each shrine keeps or sets only what
// its own file says, and nothing fails.
TEST(InstalledChoices, TargetWithMixedOverlays) {
    test::TempDir dir;
    const std::string root = dir / "Talvrin.mpq/data";
    const auto put = [&](size_t i, std::string_view bytes) { test::writeFile(dir / ("Talvrin.mpq/data/" + std::string(shrines[i].Overlay)), bytes); };
    put(0, installedOverlay(shrines[0], false, false));
    put(1, installedOverlay(shrines[1], true, false));
    put(2, installedOverlay(shrines[2], true, true));
    put(3, "{\"entities\": [" + entity(shrines[3], shrines[7].NameMarker) + "]}");
    put(4, "{\"entities\": [" + entity(shrines[4], shrines[4].NameMarker) + "," + entity(shrines[4], shrines[4].BonusMarker) + "]}");
    // Broken JSON here, and for row 7 a file one byte over kInstalledOverlayLimit. Neither may
    // stop row 8 from being read.
    put(5, "{\"entities\": [ not json");
    // 6: no file
    put(7, std::string(kInstalledOverlayLimit + 1, ' '));
    put(8, installedOverlay(shrines[8], true, true));
    test::makeDirs(dir / ("Talvrin.mpq/data/" + std::string(shrines[9].Overlay)));  // a folder in the file's place

    const InstalledChoices c = ReadInstalledChoices(root, std::chrono::seconds(30));
    // A missing file, row 6, is Unknown, while a readable overlay without the owned entity, row 0,
    // is None.
    const M want[] = {M::None, M::Name, M::Bonus, M::Unknown, M::Unknown, M::Unknown, M::Unknown, M::Unknown, M::Bonus, M::Unknown};
    for (size_t i = 0; i < kShrineCount; ++i) EXPECT_EQ(c.Shrines[i], want[i]) << i;
    EXPECT_FALSE(c.TimedOut);
    EXPECT_TRUE(anyInstalled(c));

    const InstalledCounts n = countInstalled(c);
    // Captions cover plain and bonus markers alike: rows 1, 2 and 8. Bonus counts rows 2 and 8
    // again, and six rows are unknown. Row 0, with its caption off, is in none of the three.
    EXPECT_EQ(n.captions, 3);
    EXPECT_EQ(n.bonus, 2);
    EXPECT_EQ(n.unknown, 6);

    const ChoiceBoxes b = boxesFor(c);
    // Row 0 sets its caption box because "off" is an answer too. Its bonus box is left alone,
    // since a file without a marker does not tell which variant was chosen.
    const bool setCaption[] = {true, true, true, false, false, false, false, false, true, false};
    const bool setBonus[] = {false, true, true, false, false, false, false, false, true, false};
    for (size_t i = 0; i < kShrineCount; ++i) {
        EXPECT_EQ(b.SetCaption[i], setCaption[i]) << i;
        EXPECT_EQ(b.SetBonus[i], setBonus[i]) << i;
    }
    EXPECT_FALSE(b.Options.Enabled[0]);
    EXPECT_TRUE(b.Options.Enabled[1]);
    EXPECT_FALSE(b.Options.ShowBonus[1]);
    EXPECT_TRUE(b.Options.Enabled[2]);
    EXPECT_TRUE(b.Options.ShowBonus[2]);
}

TEST(InstalledChoices, NothingOfThisModMeansNothingInstalled) {
    test::TempDir dir;
    const std::string root = dir / "X.mpq/data";
    // No overlays at all, then overlays without this mod's entities.
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 meets no files, and pass 1 meets the overlays with empty entity lists that pass 0
        // wrote at its end.
        const InstalledChoices c = ReadInstalledChoices(root, std::chrono::seconds(30));
        EXPECT_FALSE(anyInstalled(c)) << pass;
        for (const ShrineDef& row : shrines) test::writeFile(dir / ("X.mpq/data/" + std::string(row.Overlay)), "{\"entities\": []}");
    }
}

TEST(InstalledChoices, ADeadlineAlreadyPassedReadsNothing) {
    test::TempDir dir;
    for (const ShrineDef& row : shrines) test::writeFile(dir / ("X.mpq/data/" + std::string(row.Overlay)), installedOverlay(row, true, true));
    // A negative allowance puts the deadline in the past however fast the machine is. Every
    // overlay holds a bonus marker, so an empty result can only come from the deadline.
    const InstalledChoices late = ReadInstalledChoices(dir / "X.mpq/data", -std::chrono::seconds(1));
    EXPECT_TRUE(late.TimedOut);
    EXPECT_FALSE(anyInstalled(late));
    const InstalledChoices inTime = ReadInstalledChoices(dir / "X.mpq/data", std::chrono::seconds(30));
    EXPECT_EQ(countInstalled(inTime).bonus, 10);
}

}  // namespace
}  // namespace qm
