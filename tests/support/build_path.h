#pragma once
// A path the build wrote down (a source or build folder), as the tests' own
// system sees it: under Wine the Linux tree is drive Z:.

#include <string>

#include "base/path_lexical.h"

namespace qm::test {

inline std::string buildPath(std::string path) {
#ifdef _WIN32
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
    return cleanPath(path, kNativeStyle);
}

}  // namespace qm::test
