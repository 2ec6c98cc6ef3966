// Test helper: a DLL that a test loads into the running installer. In that
// process, where the window's fonts are, it writes down for every visible
// control of the installer window the characters of its text (a combo box's
// lines too) that the control's font has no glyph for, as GDI draws them
// (with the system's font links), and the same for the stock GUI font.
// The report is "<its own path>.txt", UTF-8, one line a control:
//   id <TAB> face <TAB> the font's height (lfHeight) <TAB> missing characters <TAB> text
// with the stock font's line under the id "stock". It is written whole under
// another name first, so that the test never reads half of it.
#include <windows.h>

#include <string>
#include <vector>

#include "main_windows/window/shell_constants.h"
#include "support/process_window.h"

namespace {

std::string utf8(const std::wstring& s) {
    if (s.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Line breaks and tabs are not drawn as glyphs; shown as \n and \t they keep one line a control.
std::wstring oneLine(const std::wstring& s) {
    std::wstring out;
    for (wchar_t c : s) {
        if (c == L'\n') out += L"\\n";
        else if (c == L'\r') out += L"\\r";
        else if (c == L'\t') out += L"\\t";
        else out += c;
    }
    return out;
}

// The face the DC's font draws with, its height and the characters of text it has no glyph for.
void glyphsIn(HDC dc, const std::wstring& text, std::wstring& face, std::wstring& height, std::wstring& missing) {
    wchar_t name[LF_FACESIZE] = {};
    face = GetTextFaceW(dc, LF_FACESIZE, name) > 0 ? name : L"?";
    LOGFONTW font{};
    const bool read = GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font) == sizeof font;
    height = read ? std::to_wstring(font.lfHeight) : L"?";
    if (text.empty()) return;
    std::vector<WORD> glyphs(text.size());
    if (GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) ==
        GDI_ERROR) {
        missing = L"(GetGlyphIndicesW failed)";
        return;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (glyphs[i] == 0xFFFF && text[i] >= L' ' && missing.find(text[i]) == std::wstring::npos) missing += text[i];
    }
}

// What a control shows: its text, and each line of a combo box.
std::wstring shownText(HWND control) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    wchar_t cls[32] = {};
    GetClassNameW(control, cls, 32);
    if (lstrcmpiW(cls, L"ComboBox") == 0) {
        const LRESULT count = SendMessageW(control, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            const LRESULT length = SendMessageW(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
            if (length == CB_ERR) continue;
            std::wstring line(static_cast<size_t>(length) + 1, L'\0');
            const LRESULT got = SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()));
            if (got == CB_ERR) continue;
            line.resize(static_cast<size_t>(got));
            text += L"\n" + line;
        }
    }
    return text;
}

std::string reportLine(const std::wstring& id, const std::wstring& face, const std::wstring& height,
                       const std::wstring& missing, const std::wstring& text) {
    return utf8(id + L"\t" + face + L"\t" + height + L"\t" + missing + L"\t" + oneLine(text)) + "\n";
}

std::string controlLine(HWND control) {
    const std::wstring text = shownText(control);
    const std::wstring id = std::to_wstring(GetDlgCtrlID(control));
    std::wstring face, height, missing;
    HDC dc = GetDC(control);
    if (dc == nullptr) return reportLine(id, L"(no DC)", L"", L"", text);
    // Without a font of its own a control draws with its DC's.
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    if (font == nullptr || previous != nullptr) glyphsIn(dc, text, face, height, missing);
    else face = L"(font not selectable)";
    if (previous != nullptr) SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return reportLine(id, face, height, missing, text);
}

std::string stockLine() {
    const std::wstring sample = L"가한글";
    std::wstring face, height, missing;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return reportLine(L"stock", L"(no DC)", L"", L"", sample);
    HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    glyphsIn(dc, sample, face, height, missing);
    if (previous != nullptr) SelectObject(dc, previous);
    DeleteDC(dc);
    return reportLine(L"stock", face, height, missing, sample);
}

HWND installerWindow() { return qm::test::processWindow(GetCurrentProcessId(), qm::shell::kWindowClass, false); }

std::string report() {
    std::string out = stockLine();
    HWND window = installerWindow();
    if (window == nullptr) return out;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child)) out += controlLine(child);
    }
    return out;
}

bool writeWhole(const std::wstring& path, const std::string& text) {
    const std::wstring part = path + L".part";
    HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(file);
    return ok && MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Runs once the loader has let go of its lock: the controls answer from the window's thread.
DWORD WINAPI probe(LPVOID self) {
    std::wstring path(1024, L'\0');
    const DWORD n = GetModuleFileNameW(static_cast<HMODULE>(self), path.data(), static_cast<DWORD>(path.size()));
    if (n != 0 && n < path.size()) {
        path.resize(n);
        writeWhole(path + L".txt", report());
    }
    FreeLibraryAndExitThread(static_cast<HMODULE>(self), 0);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    DisableThreadLibraryCalls(self);
    // The load that brought the DLL here is the thread's to let go.
    HANDLE thread = CreateThread(nullptr, 0, probe, self, 0, nullptr);
    if (thread != nullptr) CloseHandle(thread);
    return TRUE;
}
