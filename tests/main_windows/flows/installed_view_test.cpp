// Which boxes a read of the installed choices may set.
#include <gtest/gtest.h>

#include "main_windows/flows/installed_view.h"
#include "main_windows/window/shell_constants.h"

namespace qm::shell {
namespace {

ShrineBoxStates all(bool on) {
    ShrineBoxStates s{};
    s.fill(on);
    return s;
}

size_t at(int id) { return static_cast<size_t>(id - kFirstShrineBox); }

TEST(InstalledView, ABoxThePlayerChangedIsNeverOverwritten) {
    InstalledChoices found;  // row 0 off, row 1 plain, row 2 bonus, row 3 edited by hand, the rest unread
    found.Shrines[0] = InstalledMarker::None;
    found.Shrines[1] = InstalledMarker::Name;
    found.Shrines[2] = InstalledMarker::Bonus;

    // Nothing touched since the target was named: only what differs changes.
    std::vector<BoxChange> changes = boxChanges(found, all(true), all(false), all(true));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].id, captionBox(0));
    EXPECT_FALSE(changes[0].on);
    EXPECT_EQ(changes[1].id, bonusBox(1));
    EXPECT_FALSE(changes[1].on);

    // The player clicked row 0's caption box (and clicked it back): left alone.
    ShrineBoxStates clicked = all(false);
    clicked[at(captionBox(0))] = true;
    changes = boxChanges(found, all(true), clicked, all(true));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].id, bonusBox(1));

    // A box set by a message rather than a click still differs from when it was named.
    ShrineBoxStates now = all(true);
    now[at(bonusBox(1))] = false;
    now[at(captionBox(2))] = false;
    changes = boxChanges(found, all(true), all(false), now);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].id, captionBox(0));

    // Nothing of this mod's: no change at all.
    EXPECT_TRUE(boxChanges(InstalledChoices{}, all(true), all(false), all(false)).empty());
}

}  // namespace
}  // namespace qm::shell
