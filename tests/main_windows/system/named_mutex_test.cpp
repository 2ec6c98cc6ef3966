// The lock of another installer on the same target is named as such by the
// lock itself, and the player's help follows from it.
#include <gtest/gtest.h>

#include <thread>

#include "core/refusal.h"
#include "main_windows/system/named_mutex.h"

namespace qm::shell {
namespace {

TEST(NamedMutex, AnotherInstallersLockIsTheTargetInUse) {
    const std::wstring name = L"Local\\qm-test-target-lock";
    auto first = acquireMutex(name);
    ASSERT_FALSE(first.error()) << first.error().message();
    const HeldMutex held(first.value());
    // A mutex is its owner thread's again and again: the second try is another thread's.
    Result<HANDLE> second;
    std::thread other([&] { second = acquireMutex(name); });
    other.join();
    EXPECT_EQ(refusalOf(second.error()), Refusal::TargetInUse);
    EXPECT_EQ(second.error().message(), "another installer is using the same target");
}

}  // namespace
}  // namespace qm::shell
