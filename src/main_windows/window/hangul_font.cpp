#include "main_windows/window/hangul_font.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace qm::shell {

namespace {

// A few syllables stand for all of them: a font either has Hangul or has none.
constexpr wchar_t kSample[] = L"가한글";
constexpr int kSampleLength = static_cast<int>(std::size(kSample) - 1);

// The faces made for a Korean screen, tried before any other with Hangul:
// Windows' own, those Linux distributions ship, and the Mac's under Wine there.
constexpr const wchar_t* kPreferredFaces[] = {
    L"Malgun Gothic", L"Gulim", L"Dotum",
    L"Noto Sans CJK KR", L"Noto Sans KR", L"Source Han Sans K", L"Source Han Sans KR",
    L"NanumGothic", L"NanumBarunGothic", L"UnDotum", L"Baekmuk Gulim",
    L"Apple SD Gothic Neo",
};

// Whether a font made from font draws every syllable of the sample in dc.
// The font is made, selected and freed here.
bool drawsHangul(HDC dc, const LOGFONTW& font) {
    HFONT made = CreateFontIndirectW(&font);
    if (made == nullptr) return false;
    bool all = false;
    if (HGDIOBJ previous = SelectObject(dc, made)) {
        WORD glyphs[kSampleLength] = {};
        all = GetGlyphIndicesW(dc, kSample, kSampleLength, glyphs, GGI_MARK_NONEXISTING_GLYPHS) ==
                  static_cast<DWORD>(kSampleLength) &&
              std::none_of(std::begin(glyphs), std::end(glyphs), [](WORD g) { return g == 0xFFFF; });
        SelectObject(dc, previous);
    }
    DeleteObject(made);
    return all;
}

// The font asked for in another face; the face's name cut to what a LOGFONT holds.
LOGFONTW inFace(const LOGFONTW& asked, const wchar_t* face) {
    LOGFONTW font = asked;
    // The face decides, not the stock font's character set.
    font.lfCharSet = DEFAULT_CHARSET;
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0');
    wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

int CALLBACK addFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list) {
    auto* faces = reinterpret_cast<std::vector<std::wstring>*>(list);
    // '@' names a face turned for vertical text.
    if (font->lfFaceName[0] != L'@' && std::find(faces->begin(), faces->end(), font->lfFaceName) == faces->end()) {
        faces->emplace_back(font->lfFaceName);
    }
    return 1;
}

// The faces of the installed fonts that say they have Korean, in the order the system lists them.
std::vector<std::wstring> hangulFaces(HDC dc) {
    std::vector<std::wstring> faces;
    LOGFONTW query{};
    query.lfCharSet = HANGUL_CHARSET;
    EnumFontFamiliesExW(dc, &query, addFace, reinterpret_cast<LPARAM>(&faces), 0);
    return faces;
}

LOGFONTW chosenIn(HDC dc, const LOGFONTW& asked) {
    if (drawsHangul(dc, asked)) return asked;
    for (const wchar_t* face : kPreferredFaces) {
        const LOGFONTW font = inFace(asked, face);
        if (drawsHangul(dc, font)) return font;
    }
    for (const std::wstring& face : hangulFaces(dc)) {
        const LOGFONTW font = inFace(asked, face.c_str());
        if (drawsHangul(dc, font)) return font;
    }
    return asked;
}

}  // namespace

LOGFONTW withHangul(const LOGFONTW& asked) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return asked;
    const LOGFONTW font = chosenIn(dc, asked);
    DeleteDC(dc);
    return font;
}

}  // namespace qm::shell
