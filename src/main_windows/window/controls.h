#pragma once
// The window's identity and the small operations through which the shell
// touches controls. All run on the window thread, except post.

#include <windows.h>

#include <string>
#include <string_view>

#include "main_windows/system/app_window.h"

namespace qm::shell {

// UTF-16 for a Windows call; empty when the text holds a NUL (passed as a null pointer).
std::wstring toWide(std::string_view text, bool* ok = nullptr);

// A child control with the given font, or the stock GUI font when none is given.
HWND makeCtrl(const wchar_t* cls, std::string_view text, DWORD style, int x, int y, int width, int height, int id,
              HFONT font = nullptr);
HWND control(int id);
void setText(int id, std::string_view text);
std::string getText(int id);
void comboAdd(int id, std::string_view text);
void comboReset(int id);
int msgbox(std::string_view text, std::string_view caption, UINT flags);
void setChecked(int id, bool on);
bool checked(int id);
void setEnabled(int id, bool on);
int comboSel(int id);
void comboSet(int id, int index);
void post(UINT message);
inline unsigned loword(WPARAM wp) { return static_cast<unsigned>(wp & 0xFFFF); }

}  // namespace qm::shell
