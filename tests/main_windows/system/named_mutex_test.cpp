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

TEST(NamedMutex, OneLockNamePerFolderHoweverWritten) {
    const std::wstring name = targetMutexName("C:\\Games\\X\\data");
    EXPECT_EQ(name, targetMutexName("c:/games/x/./DATA"));
    EXPECT_EQ(name, targetMutexName("C:\\Games\\X\\data\\"));
    EXPECT_NE(name, targetMutexName("C:\\Games\\Y\\data"));
    ASSERT_EQ(name.size(), std::wstring(L"Local\\D2R_Data_Target_").size() + 32);
    EXPECT_EQ(name.rfind(L"Local\\D2R_Data_Target_", 0), 0u);
    for (wchar_t c : name.substr(22)) EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'));
}

}  // namespace
}  // namespace qm::shell
