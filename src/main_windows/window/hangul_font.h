#pragma once
// The window's texts are Korean: a font for them that draws Hangul.

#include <windows.h>

namespace qm::shell {

// The font asked for, when it draws Hangul (its own glyphs or a font the
// system links to it); otherwise the same font (height, weight, quality) in
// the face of an installed font that does: Malgun Gothic on Windows, a Noto
// CJK or Nanum font in a Wine prefix that links none. The font asked for
// when no installed font draws Hangul.
LOGFONTW withHangul(const LOGFONTW& asked);

}  // namespace qm::shell
