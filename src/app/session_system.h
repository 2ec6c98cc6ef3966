#pragma once
// What reading the player's session asks of the system it runs on: the
// window fills it from Windows (and Wine), a test with its own folders.

#include <functional>
#include <string>
#include <vector>

namespace qm::shell {

struct SessionSystem {
    std::string installerFolder;  // where the record of an interrupted operation lies
    std::string appData;          // %APPDATA%, which holds Battle.net's settings; empty when unknown
    // The Steam roots this system knows of (its registry, default folders,
    // a Linux Steam seen from Wine), asked only for a game in a Steam library.
    std::function<std::vector<std::string>()> steamRoots;
};

}  // namespace qm::shell
