#pragma once
// Drives QuillmereInstaller.exe from another process as a player would:
// starts it, finds its window by class, presses buttons, reads controls,
// finds message boxes and answers them, takes screenshots.

#include <windows.h>

#include <string>
#include <string_view>

namespace qm::e2e {

// Where the built installer and the sample payload are, and where artifacts go.
std::string installerExe();
std::string samplePayload();
std::string artifactsFolder();

class InstallerProcess {
public:
    InstallerProcess() = default;
    ~InstallerProcess();
    InstallerProcess(const InstallerProcess&) = delete;
    InstallerProcess& operator=(const InstallerProcess&) = delete;

    // Starts the exe, with arguments when given (already quoted); false when
    // it cannot be started. Its temporary folder (TMP and TEMP) is
    // temporaryFolder, or by default one beside the test folders: these lie
    // in the driver's own temporary folder, and an installer started from
    // there takes itself for one opened inside a zip.
    bool start(const std::string& exe, const std::string& arguments = "", const std::string& temporaryFolder = "");
    // Takes over the installer window of a process this driver did not start
    // (a copy that another started); false when none appears in time.
    bool adoptWindow(int timeoutMs = 30000);
    // Waits for the main window of this process.
    bool waitForWindow(int timeoutMs = 30000);
    // Waits for the process to end; its exit code, or -1 on timeout.
    int waitForExit(int timeoutMs = 30000);
    bool running() const;

    HWND window() const { return main_; }
    HWND control(int id) const { return GetDlgItem(main_, id); }
    void click(int id) const;
    std::string text(int id) const;
    void setText(int id, std::string_view text) const;
    bool isChecked(int id) const;
    void setChecked(int id, bool on) const;
    bool isEnabled(int id) const;
    int comboCount(int id) const;
    std::string comboItem(int id, int index) const;
    int comboSelection(int id) const;
    // Selects an item as a player's click would: the selection, then the
    // notification the window acts on; returns when the window has handled it.
    void chooseComboItem(int id, int index) const;

    // Waits until the whole status label, the lead with the notes about the
    // target under it, satisfies pred; the last text either way. The notes
    // come whenever the target's read ends: for a note, never for a lead.
    template <class Pred>
    std::string waitStatus(Pred pred, int timeoutMs = 60000) const {
        return waitText(105, pred, timeoutMs);
    }
    // The status's lead, the result or refusal the window wrote last,
    // without the notes that follow it, and a wait for it as above.
    std::string statusLead() const { return text(113); }
    template <class Pred>
    std::string waitLead(Pred pred, int timeoutMs = 60000) const {
        return waitText(113, pred, timeoutMs);
    }
    // Waits until the lead is want; the last lead either way.
    std::string waitLeadIs(const std::string& want, int timeoutMs = 60000) const {
        return waitLead([&](const std::string& t) { return t == want; }, timeoutMs);
    }

    // A visible message box of this process, or null after the timeout.
    HWND waitForBox(int timeoutMs = 60000) const;
    static std::string boxText(HWND box);
    static std::string boxCaption(HWND box);
    // Presses a button of the box (IDOK, IDYES, IDNO) and waits until it is gone.
    static void answer(HWND box, int button);
    // Whether a dialog of this process exists, shown or still being made,
    // once the window's thread has handled what reached it before this call:
    // a box that a handler which already ran opened is there by then, so no
    // wait can be too short to see it. What a handler posts to run later
    // may still come: call this once the window shows the last handler's text.
    bool dialogOpenOnceSettled() const;

    // Brings the window to the front, as a player's click on its title
    // would, so that keys pressed reach it; false when it stays behind.
    bool bringToFront() const;
    // Presses and releases a key through the system's input, with Shift
    // held when asked, as a player's keyboard does.
    static void pressKey(WORD vk, bool shift = false);
    // Types text through the system's input, one character at a time.
    static void typeText(std::string_view text);
    // Holds a key down (pressed again while down, it repeats) or lets it go.
    static void keyDown(WORD vk);
    static void keyUp(WORD vk);
    // The window of the installer's thread that has the keyboard focus, or null.
    HWND focus() const;
    // Waits until the focus is on `on`, or moves away from `from`; the focus
    // at the end either way.
    HWND waitFocusOn(HWND on, int timeoutMs = 10000) const;
    HWND waitFocusLeaves(HWND from, int timeoutMs = 10000) const;

    void postClose() const { PostMessageW(main_, WM_CLOSE, 0, 0); }
    // Ends the process at once, as a crash or a power loss would.
    void kill() const {
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, 30000);
    }
    DWORD pid() const { return info_.dwProcessId; }
    // Loads a DLL into the installer's process, as a tool that looks inside
    // a running program does: a thread of that process calls LoadLibraryW.
    // True once that call has returned; the DLL's own work may go on.
    bool loadLibrary(const std::string& dll) const;

    // Saves the window as a 24-bit BMP under the artifacts folder, or under folder.
    bool screenshot(const std::string& name) const { return screenshot(artifactsFolder(), name); }
    bool screenshot(const std::string& folder, const std::string& name) const;

private:
    template <class Pred>
    std::string waitText(int id, Pred pred, int timeoutMs) const {
        std::string t;
        for (int waited = 0; waited <= timeoutMs; waited += 50) {
            t = text(id);
            if (pred(t)) return t;
            Sleep(50);
        }
        return t;
    }

    PROCESS_INFORMATION info_{};
    HWND main_ = nullptr;
};

// While it lives, this process's own TMP and TEMP name the folder that start
// gives the installer by default: for an installer that another program
// starts from here (a restart as administrator) and that inherits them.
class InstallerTemporaryFolder {
public:
    InstallerTemporaryFolder();
    ~InstallerTemporaryFolder();
    InstallerTemporaryFolder(const InstallerTemporaryFolder&) = delete;
    InstallerTemporaryFolder& operator=(const InstallerTemporaryFolder&) = delete;

private:
    std::wstring tmp_, temp_;
    bool hadTmp_ = false, hadTemp_ = false;
};

// Saves what the screen shows in a rectangle (the part of it on the screen)
// as a 24-bit BMP named name in folder: a window with a list that drops past
// its edges, a maximised window.
bool screenshotOf(const RECT& onScreen, const std::string& folder, const std::string& name);

// A variable of this process's environment, and whether it is set at all.
bool readVariable(const wchar_t* name, std::wstring& value);

// Finds a message box of any process with the given pid.
HWND findBox(DWORD pid);

std::string narrowText(const std::wstring& s);
std::wstring wideText(std::string_view s);

}  // namespace qm::e2e
