// The player's clock as Windows gives it, for the chosen backup's line.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "app/backup_choice.h"
#include "core/operations/time_text.h"

namespace qm::shell {
namespace {

// Whatever zone the machine is set to, the wall time Windows gives names
// the same instant again once its offset is taken off.
TEST(BackupChoice, WindowsLocalTimeNamesTheSameInstant) {
    for (const char* utc : {"2026-12-19T02:45:31.123456789Z", "2026-07-01T12:00:00Z", "1970-01-01T00:00:00Z",
                            "2000-02-29T23:59:59Z", "9999-12-30T00:00:00Z"}) {
        const std::optional<Instant> at = instantOf(utc);
        ASSERT_TRUE(at) << utc;
        const std::optional<os::LocalTime> local = systemLocalTime(*at);
        ASSERT_TRUE(local) << utc;
        const std::optional<Instant> back = instantOf(rfc3339(*local));
        ASSERT_TRUE(back) << utc << " -> " << rfc3339(*local);
        EXPECT_EQ(back->seconds, at->seconds) << utc << " -> " << rfc3339(*local);
        EXPECT_EQ(back->nanoseconds, at->nanoseconds) << utc;
    }
}

TEST(BackupChoice, WindowsLocalTimeRefusesWhatAFileTimeCannotHold) {
    EXPECT_FALSE(systemLocalTime(Instant{.seconds = -11644473601}));
    EXPECT_FALSE(systemLocalTime(Instant{.seconds = INT64_MAX / 2}));
}

}  // namespace
}  // namespace qm::shell
