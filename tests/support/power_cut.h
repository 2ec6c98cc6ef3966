#pragma once
// A power cut, simulated through the seam: every change made below the
// watched folders is recorded until the disk is known to hold it, and cut()
// takes back all that was not, as a machine that loses power does.
//
// Each watched folder is a disk of its own, kept as NTFS keeps one: a file's
// bytes reach the disk when that file is flushed; the entries of the disk
// (files made, renamed, removed; folders made) are logged in order, and a
// flush of any file or folder on it writes the log out, with every entry
// made before. Nothing orders two disks: what one has flushed says nothing
// of the other.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/seam_watch.h"

namespace qm::test {

// What a cut took back, by kind.
struct PowerCutFigures {
    uint64_t writes = 0;    // files whose bytes were not flushed
    uint64_t made = 0;      // files made or truncated
    uint64_t renames = 0;
    uint64_t removals = 0;
    uint64_t folders = 0;   // folders made
    PowerCutFigures& operator+=(const PowerCutFigures& o);
    uint64_t total() const { return writes + made + renames + removals + folders; }
};

class PowerCut : public os::watch::Observer {
public:
    // Starts watching; each folder is one disk.
    explicit PowerCut(std::vector<std::string> disks);
    ~PowerCut() override;
    PowerCut(const PowerCut&) = delete;
    PowerCut& operator=(const PowerCut&) = delete;

    // Stops watching and takes back everything the disks do not hold yet.
    // Call it only once no seam call is under way.
    PowerCutFigures cut();

    // Changes recorded since watching began, durable or not.
    uint64_t recorded() const { return recorded_; }

    void before(const os::watch::Event& event) override;
    void after(const os::watch::Event& event) override;

private:
    // What a path held before a change, to put back.
    struct Prior {
        std::string path;
        bool exists = false;
        bool isDir = false;
        std::string bytes;
    };
    // FolderMove: a folder renamed with all it holds, taken back by renaming it back.
    enum class Kind { Bytes, Made, Rename, Removal, Folder, FolderMove };
    struct Entry {
        int disk = -1;
        Kind kind = Kind::Made;
        intptr_t file = -1;           // Bytes: the open file, while it is open
        std::string path;             // Bytes: where the file is now
        std::string durable;          // Bytes: what the disk holds of it
        std::vector<Prior> priors;    // the others: what each path held before (FolderMove: from, then to)
    };
    struct OpenFile {
        std::string path;
        int disk = -1;
        std::string durable, written;
        bool pending = false;
    };

    int diskOf(std::string_view path) const;
    Prior priorOf(const std::string& path) const;
    void commitEntries(int disk);

    std::vector<std::string> disks_;
    bool watching_ = true;
    std::mutex mutex_;
    std::vector<Entry> entries_;  // in the order made, gone once durable
    uint64_t recorded_ = 0;
    std::map<intptr_t, OpenFile> open_;
    std::map<std::thread::id, std::vector<Prior>> taken_;
};

}  // namespace qm::test
