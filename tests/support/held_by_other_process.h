#pragma once
// Another process holding a file open, as a game, an editor or a virus
// scanner does, until the test lets it go. Windows only: the hold is what
// the Windows sharing rules make of it.

#include <windows.h>

#include <string>
#include <thread>

namespace qm::test {

class HeldFile {
public:
    // What the holder lets others do with the file meanwhile.
    enum class Sharing { Nothing, Reading, ReadingAndDeleting };

    // The holder is the test helper, or a copy of it under another name
    // (copied from helperExe()), to stand in for a program by its name.
    explicit HeldFile(const std::string& path, Sharing sharing = Sharing::Nothing, const std::string& holderExe = "");
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    static std::string helperExe();

    // The holder has the file open.
    bool held() const { return held_; }
    // The holder has let go of the file and ended by itself.
    bool endedWell();
    // Lets go and waits until the holder has ended.
    void release();
    // Lets go ms milliseconds from now, from a thread of its own.
    void releaseAfter(DWORD ms);

private:
    HANDLE process_ = nullptr, ready_ = nullptr, release_ = nullptr;
    bool held_ = false;
    std::thread releaser_;
};

}  // namespace qm::test
