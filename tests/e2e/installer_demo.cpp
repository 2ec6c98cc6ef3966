// A short scripted demo of the installer for scripts/run on a machine
// without a display: inspect, first install into the demo game, list the
// backups, remove the mod again, with screenshots. Prints what happened.
// Usage: installer_demo <QuillmereInstaller.exe> <game mods folder> <screenshot folder>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "e2e/installer_driver.h"
#include "main_windows/window/shell_constants.h"

using qm::e2e::InstallerProcess;
using qm::e2e::narrowText;

namespace {

std::string arg(int i) {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::string out = (argv != nullptr && i < argc) ? narrowText(argv[i]) : std::string();
    LocalFree(argv);
    return out;
}

// Answers the next message box and prints its text.
bool answerBox(const InstallerProcess& p, int button, const char* step) {
    HWND box = p.waitForBox();
    if (box == nullptr) {
        std::printf("%s: no message box appeared\n", step);
        return false;
    }
    std::printf("%s: [%s]\n%s\n\n", step, InstallerProcess::boxCaption(box).c_str(), InstallerProcess::boxText(box).c_str());
    InstallerProcess::answer(box, button);
    return true;
}

}  // namespace

int main() {
    const std::string exe = arg(1), mods = arg(2), shots = arg(3);
    if (exe.empty() || mods.empty() || shots.empty()) {
        std::printf("usage: installer_demo <exe> <mods folder> <screenshot folder>\n");
        return 2;
    }
    InstallerProcess p;
    const ULONGLONG started = GetTickCount64();
    if (!p.start(exe) || !p.waitForWindow()) {
        std::printf("the installer did not open its window\n");
        return 1;
    }
    std::printf("window open %llu ms after start\n", static_cast<unsigned long long>(GetTickCount64() - started));
    p.waitLead([](const std::string& t) { return t.find("개 확인") != std::string::npos; });
    std::printf("started: status \"%s\"\n\n", p.text(qm::shell::kStatusLabel).c_str());
    p.screenshot(shots, "01_start");

    p.click(qm::shell::kInspectButton);
    if (!answerBox(p, IDOK, "inspect")) return 1;
    std::printf("status: %s\n\n", p.text(qm::shell::kStatusLabel).c_str());

    p.setChecked(qm::shell::kFirstInstallBox, true);
    p.setText(qm::shell::kTargetField, mods);
    p.click(qm::shell::kInstallButton);
    if (!answerBox(p, IDYES, "install confirmation")) return 1;
    if (!answerBox(p, IDOK, "install result")) return 1;
    p.waitLeadIs("백업 1개 확인");
    std::printf("backups (%d):\n", p.comboCount(qm::shell::kBackupList));
    for (int i = 0; i < p.comboCount(qm::shell::kBackupList); ++i) std::printf("  %s\n", p.comboItem(qm::shell::kBackupList, i).c_str());
    p.screenshot(shots, "02_installed");
    std::printf("status: %s\n\n", p.text(qm::shell::kStatusLabel).c_str());

    // The mod taken out again: the field names the mod folder the first install made.
    p.click(qm::shell::kRemoveButton);
    if (!answerBox(p, IDYES, "remove confirmation")) return 1;
    if (!answerBox(p, IDOK, "remove result")) return 1;
    p.waitLeadIs("백업 2개 확인");
    std::printf("backups (%d):\n", p.comboCount(qm::shell::kBackupList));
    for (int i = 0; i < p.comboCount(qm::shell::kBackupList); ++i) std::printf("  %s\n", p.comboItem(qm::shell::kBackupList, i).c_str());
    p.screenshot(shots, "03_removed");

    p.postClose();
    const int code = p.waitForExit();
    std::printf("\nclosed with exit status %d\n", code);
    return code == 0 ? 0 : 1;
}
