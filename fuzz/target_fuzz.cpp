// The target folder a player types: resolution may refuse it, but whatever it
// accepts is a folder named data directly inside a .mpq folder, at or below
// the folder typed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/path_lexical.h"
#include "base/text.h"
#include "core/files/file_write.h"
#include "core/game/target_resolution.h"
#include "platform/platform.h"

namespace {

void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(input.size()), input.data());
    std::abort();
}

std::string base;

void removeBase() {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
}

}  // namespace

// Relative inputs resolve against a small game folder with every kind of mod layout.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    base = "/tmp/qm-target-fuzz-" + std::to_string(getpid());
    std::atexit(removeBase);
    for (const char* dir : {"mods/M/M.mpq/data", "mods/Two/a.mpq/data", "mods/Two/b.mpq", "mods/One/x.MPQ/Data",
                            "mods/Talvrin", "plain"}) {
        if (qm::os::makeDirs(base + "/" + dir)) fail("cannot prepare the game folder", dir);
    }
    if (qm::writeNewFile(base, base + "/mods/file.mpq", "")) fail("cannot prepare the game folder", "file.mpq");
    if (chdir(base.c_str()) != 0) fail("cannot enter the game folder", base);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool firstInstall = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    // A NUL cannot reach a path from the window; a backslash is a separator
    // only on Windows, whose tests cover it.
    if (text.find_first_of(std::string_view("\0\\", 2)) != std::string_view::npos) return 0;
    auto r = qm::ResolveTarget(text, firstInstall);
    if (r.error()) return 0;

    const qm::PathStyle style = qm::kNativeStyle;
    const std::string& p = r.value();
    if (qm::cleanPath(p, style) != p || p.empty() || p[0] != '/') fail("not a clean absolute path", text);
    const auto lastElement = [](std::string_view path) { return path.substr(path.find_last_of('/') + 1); };
    const std::string parent = qm::parentPath(p, style);
    const std::string_view name = lastElement(p);
    const std::string_view mpq = lastElement(parent);
    if (qm::lowerText(name) != "data") fail("the result is not a data folder", text);
    if (mpq.size() < 4 || qm::lowerText(mpq.substr(mpq.size() - 4)) != ".mpq") fail("data is not inside a .mpq folder", text);
    auto typed = qm::os::fullPath(qm::trimSpace(text));
    if (typed.error()) fail("the result lies outside the typed folder", text);
    auto rel = qm::relativePath(typed.value(), p, style);
    if (rel.error() || qm::leavesBase(rel.value(), style)) fail("the result lies outside the typed folder", text);
    return 0;
}
