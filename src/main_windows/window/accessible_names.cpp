/*
 * Gives the window's controls names for screen readers through the system's annotation service,
 * and makes the status label a live region. nameControls sets the annotations and
 * forgetControlNames clears them, both walking the list from annotatedControls. announceStatus
 * raises the event that tells listeners the label changed.
 */
#include "app/control_labels.h"
#include "main_windows/system/deferred_libraries.h"
#include "main_windows/window/accessible_names.h"

#include <windows.h>
#include <oleacc.h>

#include "core/payload/catalogue.h"
#include "main_windows/window/controls.h"
#include "main_windows/window/shell_constants.h"

namespace qm::shell {

namespace {

// oleacc.h declares these; defined here so that no import library is needed.
constexpr CLSID kAccPropServices = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID kIAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr MSAAPROPID kNameProperty = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
// UI Automation's LiveSetting: a change of the label's name is read out.
constexpr MSAAPROPID kLiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
// Polite lets a screen reader finish what it is saying before it reads the change.
constexpr LONG kPolite = 1;

// Every control that is annotated, with the status label for its live setting.
std::vector<int> annotatedControls() {
    // A control missing from this list is neither named nor cleared. The status label has no name
    // in accessibleName, but it must be here so that its live setting is cleared.
    std::vector<int> ids{kTargetField, kBrowseButton, kFirstInstallBox, kInspectButton, kBackupList, kStatusLabel};
    for (size_t i = 0; i < kShrineCount; ++i) {
        ids.push_back(captionBox(i));
        ids.push_back(bonusBox(i));
    }
    return ids;
}

// The system's annotation service, released when it goes.
class PropServices {
public:
    PropServices() {
        if (FAILED(comCreateInstance(kAccPropServices, nullptr, CLSCTX_INPROC_SERVER, kIAccPropServices,
                                    reinterpret_cast<void**>(&services_)))) {
            services_ = nullptr;
        }
    }
    ~PropServices() {
        if (services_ != nullptr) services_->Release();
    }
    // A copy would release the same interface twice.
    PropServices(const PropServices&) = delete;
    PropServices& operator=(const PropServices&) = delete;
    // Unchecked, so callers test the object as a bool first.
    IAccPropServices* operator->() const { return services_; }
    explicit operator bool() const { return services_ != nullptr; }

private:
    IAccPropServices* services_ = nullptr;
};

}  // namespace

std::string accessibleName(int id) {
    // The shrine boxes' ids are computed from an index, so they are searched for here instead of
    // being switch cases.
    for (size_t i = 0; i < kShrineCount; ++i) {
        if (id == captionBox(i)) return std::string(shrines[i].DisplayName) + " Quillmere 표시";
        if (id == bonusBox(i)) return std::string(shrines[i].DisplayName) + " 상승 수치 표시";
    }
    switch (id) {
        case kTargetField: return std::string(kTargetFolderText);
        case kBrowseButton: return "대상 폴더 찾기";
        case kFirstInstallBox: return "모드폴더 없음: 처음 설치";
        case kInspectButton: return "설치 원본 검사";
        case kBackupList: return std::string(kBackupListText);
        default: return {};
    }
}

// False when the service cannot be created or an annotation fails; names already set then stay in
// place.
bool nameControls() {
    PropServices services;
    if (!services) return false;
    bool all = true;
    for (int id : annotatedControls()) {
        HWND h = control(id);
        // A control that does not exist is skipped and does not count as a failure.
        if (h == nullptr) continue;
        const std::string name = accessibleName(id);
        if (!name.empty()) {
            const std::wstring wide = toWide(name);
            // The call stands left of "&& all" so that it still runs after an earlier failure; the
            // other way round, the first failure would leave the remaining controls unnamed.
            all = SUCCEEDED(services->SetHwndPropStr(h, OBJID_CLIENT, CHILDID_SELF, kNameProperty, wide.c_str())) && all;
        }
    }
    if (HWND status = control(kStatusLabel)) {
        // Filled by hand: VariantInit would import oleaut32.
        VARIANT live{};
        // A VT_I4 value owns no memory, so nothing has to be cleared afterwards.
        live.vt = VT_I4;
        live.lVal = kPolite;
        all = SUCCEEDED(services->SetHwndProp(status, OBJID_CLIENT, CHILDID_SELF, kLiveSettingProperty, live)) && all;
    }
    return all;
}

// Call while the controls still exist, since their annotations are found by window handle.
void forgetControlNames() {
    PropServices services;
    if (!services) return;
    // Must list the properties nameControls sets; the 2 passed below is this array's length.
    MSAAPROPID props[] = {kNameProperty, kLiveSettingProperty};
    for (int id : annotatedControls()) {
        if (HWND h = control(id)) (void)services->ClearHwndProps(h, OBJID_CLIENT, CHILDID_SELF, props, 2);
    }
}

// Call after the label's text has changed: the event carries no text, so a listener reads the
// label as it then stands.
void announceStatus() {
    if (HWND status = control(kStatusLabel)) {
        NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, status, OBJID_CLIENT, CHILDID_SELF);
    }
}

}  // namespace qm::shell
