#include "e2e/installer_driver.h"

#include <cstdio>
#include <vector>

#include "main_windows/window/shell_constants.h"
#include "platform/wide.h"
#include "support/build_path.h"
#include "support/process_window.h"

namespace qm::e2e {

std::string installerExe() { return test::buildPath(QM_INSTALLER_EXE); }
std::string samplePayload() { return test::buildPath(QM_SOURCE_DIR "/payload"); }
std::string artifactsFolder() { return test::buildPath(QM_ARTIFACTS_DIR); }

std::string narrowText(const std::wstring& s) { return os::narrow(s); }

std::wstring wideText(std::string_view s) { return os::widen(s); }

// TerminateProcess returns before the process is gone, so the wait comes before the handles are
// closed. After adoptWindow hThread is null, because only a process handle was opened.
InstallerProcess::~InstallerProcess() {
    if (info_.hProcess != nullptr) {
        if (running()) TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, 10000);
        CloseHandle(info_.hProcess);
        if (info_.hThread != nullptr) CloseHandle(info_.hThread);
    }
}

namespace {

// This process's environment with TMP and TEMP set to folder, as a block for CreateProcessW.
std::wstring environmentWithTemporaryFolder(const std::wstring& folder) {
    std::wstring block;
    wchar_t* env = GetEnvironmentStringsW();
    // The block is a run of NUL-terminated strings ended by an empty one, so length plus one leads
    // to the next entry.
    for (const wchar_t* p = env; p != nullptr && *p != L'\0'; p += wcslen(p) + 1) {
        // Names are compared without case, as Windows treats them, and with the equals sign, so
        // that an entry such as TMPDIR= is kept.
        if (_wcsnicmp(p, L"TMP=", 4) == 0 || _wcsnicmp(p, L"TEMP=", 5) == 0) continue;
        block.append(p);
        block.push_back(L'\0');
    }
    if (env != nullptr) FreeEnvironmentStringsW(env);
    for (const wchar_t* name : {L"TMP=", L"TEMP="}) {
        block += name + folder;
        block.push_back(L'\0');
    }
    // This second NUL in a row ends the block.
    block.push_back(L'\0');
    return block;
}

std::wstring defaultTemporaryFolder() {
    wchar_t buf[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
    // GetTempPathW ends its result with a backslash, so the name can follow directly. When the
    // folder already exists, CreateDirectoryW fails and the folder is used as it is.
    const std::wstring folder = std::wstring(buf, n) + L"qm-e2e-installer-temp";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

}  // namespace

// The first call gives the size with the terminating NUL, the second the length without it: for
// "C:\T" 5, then 4. An unset variable leaves value untouched.
bool readVariable(const wchar_t* name, std::wstring& value) {
    const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return false;
    value.resize(n);
    value.resize(GetEnvironmentVariableW(name, value.data(), n));
    return true;
}

InstallerTemporaryFolder::InstallerTemporaryFolder() {
    hadTmp_ = readVariable(L"TMP", tmp_);
    hadTemp_ = readVariable(L"TEMP", temp_);
    // Worked out before TMP changes, because GetTempPathW looks at TMP first.
    const std::wstring folder = defaultTemporaryFolder();
    SetEnvironmentVariableW(L"TMP", folder.c_str());
    SetEnvironmentVariableW(L"TEMP", folder.c_str());
}

InstallerTemporaryFolder::~InstallerTemporaryFolder() {
    // A null value removes the variable, so one that was unset does not come back as an empty one.
    SetEnvironmentVariableW(L"TMP", hadTmp_ ? tmp_.c_str() : nullptr);
    SetEnvironmentVariableW(L"TEMP", hadTemp_ ? temp_.c_str() : nullptr);
}

bool InstallerProcess::start(const std::string& exe, const std::string& arguments, const std::string& temporaryFolder) {
    std::wstring cmd = L"\"" + wideText(exe) + L"\"";
    if (!arguments.empty()) cmd += L" " + wideText(arguments);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring env =
        environmentWithTemporaryFolder(temporaryFolder.empty() ? defaultTemporaryFolder() : wideText(temporaryFolder));
    if (CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, env.data(), nullptr, &si,
                       &info_) != 0) {
        return true;
    }
    // What the system said, for the log of a run that failed here.
    std::fprintf(stderr, "CreateProcess %ls failed: error %lu\n", cmd.c_str(), GetLastError());
    return false;
}

bool InstallerProcess::adoptWindow(int timeoutMs) {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        HWND h = FindWindowExW(nullptr, nullptr, L"TalvrinQuillmereInstallerWindow", nullptr);
        DWORD owner = 0;
        // The refresh button must exist too, so a window whose controls are still being made is
        // passed over until a later round.
        if (h != nullptr && GetDlgItem(h, shell::kRefreshButton) != nullptr && GetWindowThreadProcessId(h, &owner) != 0) {
            // The rights match later uses: waiting for the end, reading the exit code, and
            // terminating in kill or the destructor.
            HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, owner);
            if (process == nullptr) return false;
            info_.hProcess = process;
            info_.dwProcessId = owner;
            main_ = h;
            return true;
        }
        Sleep(50);
    }
    return false;
}

bool InstallerProcess::loadLibrary(const std::string& dll) const {
    const std::wstring path = wideText(dll);
    const SIZE_T bytes = (path.size() + 1) * sizeof(wchar_t);
    void* remote = VirtualAllocEx(info_.hProcess, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (remote == nullptr) return false;
    bool returned = false;
    // kernel32 lies at the same address in every process of the session.
    auto* loader = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    if (loader != nullptr && WriteProcessMemory(info_.hProcess, remote, path.c_str(), bytes, nullptr)) {
        if (HANDLE thread = CreateRemoteThread(info_.hProcess, nullptr, 0, loader, remote, 0, nullptr)) {
            returned = WaitForSingleObject(thread, 30000) == WAIT_OBJECT_0;
            CloseHandle(thread);
        }
    }
    // Freed only once the call is over: it reads the path from there.
    if (returned) VirtualFreeEx(info_.hProcess, remote, 0, MEM_RELEASE);
    return returned;
}

bool InstallerProcess::running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

// Goes through every window of the class, since one of another installer process may come first,
// and keeps the one whose owner is this process.
bool InstallerProcess::waitForWindow(int timeoutMs) {
    // A timeout of 100 looks at 0, 50 and 100; a timeout of 0 still looks once.
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        HWND h = nullptr;
        while ((h = FindWindowExW(nullptr, h, L"TalvrinQuillmereInstallerWindow", nullptr)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner == info_.dwProcessId && GetDlgItem(h, shell::kRefreshButton) != nullptr) {
                main_ = h;
                return true;
            }
        }
        // A process that has ended will show no window, so the wait stops early.
        if (!running()) return false;
        Sleep(50);
    }
    return false;
}

int InstallerProcess::waitForExit(int timeoutMs) {
    if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<int>(code);
}

// Posted because a handler that opens a modal box returns only after the answer, and a sent
// message would block the caller until then. The command goes to the main window, so it arrives
// even when the button is disabled.
void InstallerProcess::click(int id) const {
    PostMessageW(main_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control(id)));
}

std::string InstallerProcess::text(int id) const {
    HWND h = control(id);
    // The window may set a new text between the two messages: a text cut to
    // the old length is read again until the length agrees with what was read.
    for (;;) {
        const auto n = SendMessageW(h, WM_GETTEXTLENGTH, 0, 0);
        std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
        const auto got = SendMessageW(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
        buf.resize(static_cast<size_t>(got));
        // If the text grew from 5 to 9 characters in between, 5 were read and the length is now 9,
        // so the loop goes round again.
        if (SendMessageW(h, WM_GETTEXTLENGTH, 0, 0) == got) return narrowText(buf);
    }
}

void InstallerProcess::chooseComboItem(int id, int index) const {
    // CB_SETCURSEL sends the parent no notification, so the next line sends it, after the
    // selection it refers to.
    SendMessageW(control(id), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(main_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control(id)));
}

void InstallerProcess::setText(int id, std::string_view text) const {
    const std::wstring t = wideText(text);
    SendMessageW(control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
}

bool InstallerProcess::isChecked(int id) const { return SendMessageW(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void InstallerProcess::setChecked(int id, bool on) const {
    // BM_SETCHECK changes only the mark: the parent gets no BN_CLICKED, so no click handler runs.
    SendMessageW(control(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool InstallerProcess::isEnabled(int id) const { return IsWindowEnabled(control(id)) != 0; }

int InstallerProcess::comboCount(int id) const { return static_cast<int>(SendMessageW(control(id), CB_GETCOUNT, 0, 0)); }

std::string InstallerProcess::comboItem(int id, int index) const {
    const auto n = SendMessageW(control(id), CB_GETLBTEXTLEN, index, 0);
    // An index outside the list gives CB_ERR, which is negative, and so an empty string.
    if (n < 0) return {};
    std::wstring buf(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(control(id), CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(n));
    return narrowText(buf);
}

int InstallerProcess::comboSelection(int id) const { return static_cast<int>(SendMessageW(control(id), CB_GETCURSEL, 0, 0)); }

namespace {

// A dialog window of the process: only one on screen, or any at all.
HWND dialogOf(DWORD pid, bool shownOnly) { return test::processWindow(pid, L"#32770", shownOnly); }

}  // namespace

HWND findBox(DWORD pid) { return dialogOf(pid, true); }

bool InstallerProcess::dialogOpenOnceSettled() const {
    // A message sent from another thread is handled only where the window's
    // thread takes messages: after its handler, or in the loop of a box.
    DWORD_PTR ignored = 0;
    // The limit of 30 seconds keeps a hung window from blocking the test for good.
    SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored);
    return dialogOf(info_.dwProcessId, false) != nullptr;
}

bool InstallerProcess::bringToFront() const {
    for (int waited = 0; waited <= 10000; waited += 50) {
        // Windows may refuse this request, so success is judged by which window is in front
        // afterwards.
        SetForegroundWindow(main_);
        if (GetForegroundWindow() == main_) return true;
        Sleep(50);
    }
    return false;
}

namespace {

// Flags of 0 press the key and KEYEVENTF_KEYUP releases it. The input goes to whatever window has
// the focus, so call bringToFront first.
void sendKey(WORD vk, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = flags;
    SendInput(1, &in, sizeof in);
}

}  // namespace

void InstallerProcess::pressKey(WORD vk, bool shift) {
    if (shift) sendKey(VK_SHIFT, 0);
    sendKey(vk, 0);
    sendKey(vk, KEYEVENTF_KEYUP);
    if (shift) sendKey(VK_SHIFT, KEYEVENTF_KEYUP);
}

void InstallerProcess::typeText(std::string_view text) {
    for (wchar_t c : wideText(text)) {
        INPUT in[2]{};
        for (INPUT& i : in) {
            i.type = INPUT_KEYBOARD;
            i.ki.wScan = c;
            // With this flag wScan carries a UTF-16 unit instead of a scan code, so text needs no
            // matching keyboard layout. A character outside the basic plane goes as two units in
            // turn.
            i.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        in[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof in[0]);
    }
}

void InstallerProcess::keyDown(WORD vk) { sendKey(vk, 0); }

void InstallerProcess::keyUp(WORD vk) { sendKey(vk, KEYEVENTF_KEYUP); }

HWND InstallerProcess::focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    // GetFocus would answer only for the calling thread, so the window's own thread is asked
    // about.
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(main_, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

HWND InstallerProcess::waitFocusOn(HWND on, int timeoutMs) const {
    HWND f = focus();
    for (int waited = 0; f != on && waited < timeoutMs; waited += 20) {
        Sleep(20);
        f = focus();
    }
    return f;
}

HWND InstallerProcess::waitFocusLeaves(HWND from, int timeoutMs) const {
    HWND f = focus();
    // A focus of null also counts as having left from.
    for (int waited = 0; f == from && waited < timeoutMs; waited += 20) {
        Sleep(20);
        f = focus();
    }
    return f;
}

HWND InstallerProcess::waitForBox(int timeoutMs) const {
    for (int waited = 0; waited <= timeoutMs; waited += 50) {
        if (HWND box = findBox(info_.dwProcessId)) {
            // Let the box finish laying out its text.
            Sleep(100);
            return box;
        }
        Sleep(50);
    }
    return nullptr;
}

std::string InstallerProcess::boxText(HWND box) {
    wchar_t buf[4096] = {};
    // 0xFFFF is the id that a message box gives its text control.
    GetDlgItemTextW(box, 0xFFFF, buf, 4096);
    return narrowText(buf);
}

std::string InstallerProcess::boxCaption(HWND box) {
    wchar_t buf[512] = {};
    GetWindowTextW(box, buf, 512);
    return narrowText(buf);
}

void InstallerProcess::answer(HWND box, int button) {
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    // Gives the box at most 200 times 25 ms, five seconds, to close.
    for (int i = 0; i < 200 && IsWindow(box); ++i) Sleep(25);
}

bool InstallerProcess::screenshot(const std::string& folder, const std::string& name) const {
    RECT r{};
    return GetWindowRect(main_, &r) && screenshotOf(r, folder, name);
}

bool screenshotOf(const RECT& wanted, const std::string& folder, const std::string& name) {
    // A maximised window's frame lies beyond the screen, and Wine copies
    // nothing at all from a rectangle that reaches past it.
    const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    RECT r{};
    // A window from -8,-8 to 1928,1088 on a 1920 x 1080 screen is cut to 0,0 to 1920,1080. One
    // wholly off the screen leaves nothing to save.
    if (!IntersectRect(&r, &wanted, &screen)) return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screenDc = GetDC(nullptr);
    if (screenDc == nullptr) return false;
    HDC memory = CreateCompatibleDC(screenDc);
    // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and one compatible
    // with it would lose the colours.
    HBITMAP bitmap = memory != nullptr ? CreateCompatibleBitmap(screenDc, width, height) : nullptr;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<size_t>(stride) * height);
    bool copied = false;
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        copied = BitBlt(memory, 0, 0, width, height, screenDc, r.left, r.top, SRCCOPY) != 0;
        // GetDIBits requires that the bitmap is not selected into a DC, so the old one goes back
        // first.
        SelectObject(memory, old);
        copied = copied && GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&header),
                                     DIB_RGB_COLORS) == height;
        DeleteObject(bitmap);
    }
    if (memory != nullptr) DeleteDC(memory);
    ReleaseDC(nullptr, screenDc);
    if (!copied) return false;

    CreateDirectoryW(wideText(folder).c_str(), nullptr);
    FILE* f = _wfopen(wideText(folder + "\\" + name + ".bmp").c_str(), L"wb");
    if (f == nullptr) return false;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // The pixels start after both headers, at 14 + 40 = 54.
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    const bool written = fwrite(&file, sizeof file, 1, f) == 1 && fwrite(&header, sizeof header, 1, f) == 1 &&
                         fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    // fclose stands first so that it runs even after a failed write; it can itself fail when the
    // last buffered bytes are flushed.
    return fclose(f) == 0 && written;
}

}  // namespace qm::e2e
