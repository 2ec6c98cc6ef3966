#pragma once
// Names, control ids and private messages of the installer window.

#include <windows.h>

namespace qm::shell {

inline constexpr wchar_t kWindowClass[] = L"TalvrinQuillmereInstallerWindow";
inline constexpr char kTitleFormat[] = "[%s] 자동 인스톨러 %s";

enum ControlId : int {
    kTargetField = 100,
    kBrowseButton = 101,
    kFirstInstallBox = 102,
    kInspectButton = 103,
    kInstallButton = 104,
    kStatusLabel = 105,
    kBackupList = 106,
    kRefreshButton = 107,
    kRestoreButton = 108,
    kRemoveButton = 110,
    kPlayButton = 111,
    kLaunchOptionButton = 112,
    // The status label's lead (the latest result or refusal) without the
    // notes under it: never shown, for a program that watches the window.
    kStatusLead = 113,
    kTidyButton = 114,
    kFirstShrineBox = 200,  // 200 + 2i caption, 201 + 2i bonus value, for catalogue row i
};

// The labels, which nothing changes once made.
enum LabelId : int {
    kSourceLabel = 300,
    kTargetLabel = 301,
    kCaptionHeader = 302,
    kBonusHeader = 303,
    kInspectNote = 304,
    kStatusCaption = 305,
    kBackupListLabel = 306,
    kRestoreNote = 307,
};

inline constexpr int captionBox(size_t row) { return kFirstShrineBox + 2 * static_cast<int>(row); }
inline constexpr int bonusBox(size_t row) { return kFirstShrineBox + 2 * static_cast<int>(row) + 1; }

enum PrivateMessage : UINT {
    kInspectionDone = WM_APP + 1,
    kBackupListDone = WM_APP + 2,
    kPlanReady = WM_APP + 3,
    kInstallDone = WM_APP + 4,
    kRestoreDone = WM_APP + 5,
    kBrowseStartReady = WM_APP + 6,
    kInterruptedFound = WM_APP + 7,
    kRecoveryDone = WM_APP + 8,
    kInstalledRead = WM_APP + 9,
    kRemoveDone = WM_APP + 10,
    kLaunchOptionDone = WM_APP + 11,
    kJobFailed = WM_APP + 12,  // a job threw; uiState().failedJobs says what
    kTidyDone = WM_APP + 13,
    kBackupListProgress = WM_APP + 14,
};

// Ends the wait for the folder picker's start folder.
inline constexpr UINT_PTR kBrowseTimer = 1;

}  // namespace qm::shell
