// A relative path from outside (a manifest entry, an overlay name): whatever
// cleanRel and safeJoin accept must lie inside its root, by POSIX and by
// Windows rules alike.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/path_lexical.h"
#include "core/files/paths.h"

namespace {

void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(input.size()), input.data());
    std::abort();
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view rel(reinterpret_cast<const char*>(data), size);
    auto clean = qm::cleanRel(rel);
    if (!clean.error()) {
        const std::string& c = clean.value();
        if (c.empty() || c[0] == '/' || c.find('\\') != std::string::npos) fail("cleanRel kept a root or a backslash", rel);
        if (c == ".." || startsWith(c, "../") || c.find("/../") != std::string::npos ||
            (c.size() >= 3 && c.compare(c.size() - 3, 3, "/..") == 0)) {
            fail("cleanRel kept a step up", rel);
        }
        // Joined by Windows rules, the path stays below a drive root's folder.
        const std::string windows = qm::joinPath("C:\\root\\data", c, qm::PathStyle::Windows);
        if (windows != "C:\\root\\data" && !startsWith(windows, "C:\\root\\data\\")) {
            fail("a clean path leaves its root by Windows rules", rel);
        }
    }
    auto joined = qm::safeJoin("/root/data", rel);
    if (!joined.error() && joined.value() != "/root/data" && !startsWith(joined.value(), "/root/data/")) {
        fail("safeJoin accepted a path outside its root", rel);
    }
    if (joined.error() && !clean.error()) fail("safeJoin refused a path cleanRel accepts", rel);
    return 0;
}
