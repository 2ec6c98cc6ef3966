// The window's Korean in a Wine prefix where no Korean font is linked to the
// system's fonts, as a Steam Deck or Linux player's fresh prefix has it: every
// character of every control's text has a glyph in the font it is drawn with.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/installer_fixture.h"
#include "main_windows/window/window_layout.h"
#include "support/build_path.h"

namespace qm::e2e {
namespace {

constexpr wchar_t kSystemLinkKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink";

// While it lives, the prefix links no font to another: every value of
// SystemLink (the Korean ones cmake/wine-run adds among them) is gone, and
// comes back afterwards. A fresh prefix links only Windows' own fonts,
// which Wine does not have, so that none of its links draws Hangul either.
// The installers started meanwhile read the links when they start; this
// process keeps those it read.
class NoFontLinks {
public:
    NoFontLinks() {
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSystemLinkKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key_) != ERROR_SUCCESS) {
            key_ = nullptr;
            return;
        }
        DWORD count = 0, longestName = 0, longestData = 0;
        if (RegQueryInfoKeyW(key_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                             &longestData, nullptr, nullptr) != ERROR_SUCCESS) {
            return;
        }
        for (DWORD i = 0; i < count; ++i) {
            Value v;
            std::wstring name(longestName + 1, L'\0');
            DWORD nameLength = longestName + 1, dataLength = longestData;
            v.data.resize(longestData);
            if (RegEnumValueW(key_, i, name.data(), &nameLength, nullptr, &v.type, v.data.data(), &dataLength) !=
                ERROR_SUCCESS) {
                return;
            }
            v.name.assign(name.c_str(), nameLength);
            v.data.resize(dataLength);
            saved_.push_back(std::move(v));
        }
        for (const Value& v : saved_) {
            if (RegDeleteValueW(key_, v.name.c_str()) != ERROR_SUCCESS) return;
        }
        removed_ = true;
    }
    ~NoFontLinks() {
        if (key_ == nullptr) return;
        for (const Value& v : saved_) {
            RegSetValueExW(key_, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
        }
        RegCloseKey(key_);
    }
    NoFontLinks(const NoFontLinks&) = delete;
    NoFontLinks& operator=(const NoFontLinks&) = delete;

    bool removed() const { return removed_; }

private:
    struct Value {
        std::wstring name;
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    HKEY key_ = nullptr;
    std::vector<Value> saved_;
    bool removed_ = false;
};

// One line of the probe's report (tests/support/glyph_probe.cpp).
struct DrawnText {
    std::string id, face, height, missing, text;
};

std::vector<std::string> splitOn(const std::string& s, char c) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t next; (next = s.find(c, at)) != std::string::npos; at = next + 1) out.push_back(s.substr(at, next - at));
    out.push_back(s.substr(at));
    return out;
}

// The glyphs the installer's controls are drawn with, as a copy of the probe
// DLL at dll reports them from inside its process; empty when it reports nothing.
std::vector<DrawnText> drawnTexts(const InstallerProcess& p, const std::string& dll) {
    test::writeFile(dll, test::readFile(test::buildPath(QM_GLYPH_PROBE_DLL)));
    const std::string report = dll + ".txt";
    std::vector<DrawnText> out;
    if (!p.loadLibrary(dll)) return out;
    for (int waited = 0; !test::exists(report) && waited < 10000; waited += 50) Sleep(50);
    for (const std::string& line : splitOn(test::readFile(report), '\n')) {
        const std::vector<std::string> fields = splitOn(line, '\t');
        if (fields.size() == 5) out.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    return out;
}

bool hasHangul(const std::string& text) {
    for (wchar_t c : wideText(text)) {
        if (c >= 0xAC00 && c <= 0xD7A3) return true;
    }
    return false;
}

size_t visibleControls(HWND window) {
    size_t n = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child)) ++n;
    }
    return n;
}

// Every visible control reported, none with a character its font cannot
// draw, each font at the stock font's height for the window's DPI; the stock
// GUI font is reported first and, in this prefix, draws no Hangul.
void expectEveryGlyphDrawn(const InstallerProcess& p, const std::vector<DrawnText>& drawn, const char* when) {
    ASSERT_FALSE(drawn.empty()) << when << ": the probe reported nothing";
    ASSERT_EQ(drawn[0].id, "stock") << when;
    ASSERT_FALSE(drawn[0].missing.empty())
        << when << ": the stock font (" << drawn[0].face << ") draws Hangul here; a Korean font is still linked to it";
    EXPECT_EQ(drawn.size() - 1, visibleControls(p.window())) << when;
    const std::string height = std::to_string(
        shell::scaledFontHeight(std::atoi(drawn[0].height.c_str()), GetDpiForWindow(p.window()), GetDpiForSystem()));
    size_t korean = 0;
    for (size_t i = 1; i < drawn.size(); ++i) {
        const DrawnText& d = drawn[i];
        EXPECT_EQ(d.missing, "") << when << ": control " << d.id << " in " << d.face << ": " << d.text;
        EXPECT_EQ(d.height, height) << when << ": control " << d.id << " in " << d.face;
        if (hasHangul(d.text)) ++korean;
    }
    EXPECT_GT(korean, 0u) << when;
    std::printf("%s: %zu controls, %zu with Korean, drawn in %s at lfHeight %s; the stock font %s lacks %s\n", when,
                drawn.size() - 1, korean, drawn.size() > 1 ? drawn[1].face.c_str() : "-", height.c_str(),
                drawn[0].face.c_str(), drawn[0].missing.c_str());
}

// Also run by scripts/hidpi-check at 144 DPI.
TEST_F(InstallerE2E, KoreanTextHasItsGlyphsInAPrefixWithoutFontLinks) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const NoFontLinks unlinked;
    ASSERT_TRUE(unlinked.removed());
    InstallerProcess p;
    launch(p);
    expectEveryGlyphDrawn(p, drawnTexts(p, dir / "glyph_probe_start.dll"), "at start");
    EXPECT_TRUE(p.screenshot("korean_without_font_links_" + std::to_string(GetDpiForWindow(p.window())) + "dpi"));

    // The status after an inspection: its outcome and the notes under it.
    inspectOk(p);
    expectEveryGlyphDrawn(p, drawnTexts(p, dir / "glyph_probe_inspected.dll"), "inspected");
    p.postClose();
    EXPECT_EQ(p.waitForExit(), 0);
}

}  // namespace
}  // namespace qm::e2e
