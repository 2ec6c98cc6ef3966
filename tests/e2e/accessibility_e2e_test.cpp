// What a screen reader hears of the window: a name for each control that
// says what it is, the status label's own text, and a change of it read out.
#include <gtest/gtest.h>

#include <windows.h>
#include <initguid.h>
#include <oleacc.h>

#include <map>
#include <set>

#include "e2e/installer_driver.h"
#include "e2e/installer_fixture.h"
#include "main_windows/window/accessible_names.h"

namespace qm::e2e {
namespace {

using shell::bonusBox;
using shell::captionBox;

// The name the system's accessibility layer answers for a window, or empty.
std::string accessibleNameOf(HWND h) {
    IAccessible* acc = nullptr;
    if (FAILED(AccessibleObjectFromWindow(h, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&acc)))) return "";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::string out;
    if (acc->get_accName(self, &name) == S_OK && name != nullptr) out = narrowText(name);
    SysFreeString(name);
    acc->Release();
    return out;
}

// Whether this system's annotation service gives a window the name set for
// it (Wine's answers that it is not implemented).
bool annotationsAnswered() {
    HWND probe = CreateWindowExW(0, L"BUTTON", L"visible", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    IAccPropServices* services = nullptr;
    bool answered = false;
    if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                   reinterpret_cast<void**>(&services)))) {
        answered = SUCCEEDED(services->SetHwndPropStr(probe, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, L"named")) &&
                   accessibleNameOf(probe) == "named";
        services->Release();
    }
    DestroyWindow(probe);
    return answered;
}

class AccessibilityE2E : public InstallerE2E {
protected:
    void SetUp() override {
        InstallerE2E::SetUp();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(AccessibilityE2E, EveryOptionBoxHasANameNoOtherControlHas) {
    InstallerProcess p;
    launch(p);
    // The name each control is given, or its visible text where it is given none.
    std::map<int, std::string> names;
    std::multiset<std::string> all;
    for (HWND child = GetWindow(p.window(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        std::string name = shell::accessibleName(id);
        if (name.empty()) name = p.text(id);
        names[id] = name;
        all.insert(name);
    }
    for (size_t i = 0; i < kShrineCount; ++i) {
        const std::string shrine(shrines[i].DisplayName);
        for (int id : {captionBox(i), bonusBox(i)}) {
            EXPECT_TRUE(startsWith(names[id], shrine)) << names[id];
            EXPECT_EQ(all.count(names[id]), 1u) << names[id];
        }
    }
    EXPECT_EQ(names[bonusBox(0)], "방어의 신단 상승 수치 표시");
    EXPECT_EQ(names[kTargetField], "대상 폴더");
    EXPECT_EQ(names[kBackupList], "백업 목록");
    EXPECT_EQ(names[shell::kTidyButton], "오래된 백업 정리");
    // The visible texts stay as they are.
    EXPECT_EQ(p.text(bonusBox(0)), "상승 수치 표시");
    EXPECT_EQ(p.text(captionBox(0)), "방어의 신단");

    // What the system answers a screen reader. Where annotations are
    // answered, each control's name is the one it was given; Wine's service
    // is a stub, so there the buttons answer their visible texts and the test
    // shows that each control is reachable through the accessibility layer.
    const bool annotated = annotationsAnswered();
    for (const auto& [id, name] : names) {
        if (id == kStatusLabel) continue;
        const std::string answer = accessibleNameOf(p.control(id));
        if (annotated) {
            EXPECT_EQ(answer, name) << id;
        } else if (id != kTargetField && id != kBackupList) {
            EXPECT_EQ(answer, p.text(id)) << id;
        }
    }
    // The status label reads its text, whatever it says now.
    EXPECT_EQ(accessibleNameOf(p.control(kStatusLabel)), p.text(kStatusLabel));
}

// A screen reader reads the status label out when it changes: the window
// raises the live-region event for it.
TEST_F(AccessibilityE2E, AChangeOfTheStatusIsAnnounced) {
    InstallerProcess p;
    launch(p);
    static HWND label = nullptr;
    static int announced = 0;
    label = p.control(kStatusLabel);
    announced = 0;
    HWINEVENTHOOK hook = SetWinEventHook(
        EVENT_OBJECT_LIVEREGIONCHANGED, EVENT_OBJECT_LIVEREGIONCHANGED, nullptr,
        [](HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
            if (hwnd == label && object == OBJID_CLIENT) ++announced;
        },
        p.pid(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    p.click(kRefreshButton);
    // Out-of-context events come through this thread's messages.
    for (int waited = 0; announced < 2 && waited < 10000; waited += 20) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(20);
    }
    UnhookWinEvent(hook);
    // "백업 목록 검사 중..." and then "백업 0개 확인".
    EXPECT_GE(announced, 2);
    EXPECT_EQ(p.waitLeadIs("백업 0개 확인"), "백업 0개 확인");
}

}  // namespace
}  // namespace qm::e2e
