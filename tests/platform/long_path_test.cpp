// The long form that path-based calls get past MAX_PATH.
#include <gtest/gtest.h>

#include "platform/long_path.h"

namespace qm::os {
namespace {

// Runs a table of paths through widePath and compares each result, narrowed back, with the
// expected text. The prefix starts at 248 characters: "C:\" plus 244 stays plain, plus 245 gains
// it.
TEST(LongPathForm, OnlyLongAbsolutePathsTakeIt) {
    // Past the limit by itself, so a path holding it that comes back unchanged does so for its
    // form, not its length.
    const std::string deep(260, 'x');
    // Windows does not normalise prefixed paths, so slashes, "." and ".." must be resolved before
    // the prefix goes on.
    struct Case {
        const char* name;
        std::string path;
        std::string wide;
    } cases[] = {
        {"short", "C:\\Games\\mods", "C:\\Games\\mods"},
        {"247 characters", "C:\\" + std::string(244, 'x'), "C:\\" + std::string(244, 'x')},
        {"248 characters", "C:\\" + std::string(245, 'x'), "\\\\?\\C:\\" + std::string(245, 'x')},
        {"deep, cleaned first", "d:/Games/./" + deep + "/a/../mods", "\\\\?\\d:\\Games\\" + deep + "\\mods"},
        {"share", "\\\\server\\share\\" + deep, "\\\\?\\UNC\\server\\share\\" + deep},
        {"already long", "\\\\?\\C:\\" + deep, "\\\\?\\C:\\" + deep},
        {"relative stays as given", "mods\\" + deep, "mods\\" + deep},
    };
    for (const Case& c : cases) EXPECT_EQ(narrow(widePath(c.path)), c.wide) << c.name;
}

}  // namespace
}  // namespace qm::os
