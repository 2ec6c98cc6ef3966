#pragma once
// A fresh folder per test, removed with everything in it afterwards, and
// small file helpers for fixtures. Paths are UTF-8 text in native form.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a relative path written with "/".
    std::string operator/(std::string_view rel) const;

private:
    std::string path_;
};

// Writes bytes, creating missing folders; fails the test on error.
void writeFile(const std::string& path, std::string_view data);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
void makeDirs(const std::string& path);
// Removes a file, a link or a whole folder without following links.
void removeTree(const std::string& path);
// Every folder and file below a folder, with the files' bytes: a state a
// test lays out once, at great cost, and puts back before each of many runs.
struct FolderImage {
    std::vector<std::string> folders;                        // relative to the folder imaged
    std::vector<std::pair<std::string, std::string>> files;  // relative path, bytes
};
FolderImage captureFolder(const std::string& root);
// Removes everything below root and lays the image out there again, byte for byte.
void restoreFolder(const std::string& root, const FolderImage& image);

// Creates a symbolic link to a folder; false when the system refuses.
bool makeDirLink(const std::string& target, const std::string& link);
// Creates a symbolic link to a file; false when the system refuses.
bool makeFileLink(const std::string& target, const std::string& link);
// Creates a FIFO, whose reader waits for a writer: with mkfifo, and under
// Wine with the Unix mkfifo (Wine opens it as a pipe). False when the system
// has none.
bool makeFifo(const std::string& path);
// Moves folder to aside and puts a link to target in its place, the way a
// Unix program would: under Wine the Windows sharing of a folder held open
// does not stop it. False when the system refuses.
bool swapForLink(const std::string& folder, const std::string& aside, const std::string& target);

}  // namespace qm::test
