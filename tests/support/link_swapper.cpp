/*
 * Keeps exchanging a folder with a link to a bait folder while other code runs, and counts how
 * often the link took the folder's name. Under Wine a Perl script on the Unix side does it,
 * steered by files in the control folder; elsewhere a thread does it, steered by atomic flags.
 * pause() and resume() wait for the swapper's answer, and stop(), which the destructor also calls,
 * ends the swapping and fetches the count.
 */
#include "support/link_swapper.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>

#include "support/wine_paths.h"
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace qm::test {

namespace {

namespace fs = std::filesystem;

void sleepBriefly() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

#ifdef _WIN32
// The Unix side: a link to the bait beside the folder, exchanged with the
// folder in one step (renameat2 with RENAME_EXCHANGE, so the name is never
// missing) again and again; control files ask it to pause and to stop.
constexpr const char* kSwapScript = R"(
my ($dir, $bait, $ctl) = @ARGV;
my $link = "$dir.swap_link";
unlink $link;
symlink $bait, $link or die;
my ($swaps, $in) = (0, 0);
sub exchange { my ($a, $b) = ($dir, $link); return syscall(316, -100, $a, -100, $b, 2) == 0; }
sub back { $in = 0 if $in && exchange(); }
for (my $i = 0;; ++$i) {
    if ($i % 64 == 0) {
        last if -e "$ctl/stop";
        if (-e "$ctl/pause") {
            back();
            open(my $f, '>', "$ctl/paused"); close $f;
            select(undef, undef, undef, 0.001) while -e "$ctl/pause" && !-e "$ctl/stop";
            unlink "$ctl/paused";
            next;
        }
    }
    if (exchange()) {
        $in = !$in;
        ++$swaps if $in;
    }
}
back();
unlink $link;
open(my $f, '>', "$ctl/count.tmp"); print $f $swaps; close $f;
rename "$ctl/count.tmp", "$ctl/count";
)";

// Gives up after 30000 rounds of at least a millisecond each, so a helper that died cannot hang
// the test.
bool waitFor(const std::string& path, bool present) {
    for (int i = 0; i < 30000; ++i) {
        if (exists(path) == present) return true;
        sleepBriefly();
    }
    return false;
}
#endif

}  // namespace

LinkSwapper::LinkSwapper(std::string folder, std::string bait, std::string controlFolder)
    : folder_(std::move(folder)), bait_(std::move(bait)), control_(std::move(controlFolder)) {
    makeDirs(control_);
#ifdef _WIN32
    const std::string script = control_ + "\\swap.pl";
    writeFile(script, kSwapScript);
    std::wstring cmd = L"Z:\\usr\\bin\\perl";
    // Perl runs outside Wine and needs Unix names. After the script itself, the order must match
    // its @ARGV: folder, bait, control folder. A name without a Unix form ends the constructor
    // with started_ false, and then pause(), resume() and stop() do nothing.
    for (const std::string& p : {script, folder_, bait_, control_}) {
        const std::string name = unixPathOf(p);
        if (name.empty()) return;
        cmd += L" \"" + fs::u8path(name).wstring() + L"\"";
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    CloseHandle(pi.hThread);
    // No handle is kept, since from here on the helper is reached only through the control files.
    CloseHandle(pi.hProcess);
    started_ = true;
#else
    // The same as the Unix helper under Wine: an atomic exchange of the folder
    // and a link to the bait, so the name is never missing.
    const std::string link = folder_ + ".swap_link";
    std::error_code ec;
    fs::create_directory_symlink(fs::u8path(bait_), fs::u8path(link), ec);
    if (ec) return;
    worker_ = std::thread([this, link] {
        // True while the folder's name leads to the bait. It flips only after a successful
        // exchange, so back() knows whether one more is needed; the same call swaps and undoes.
        bool in = false;
        const auto exchange = [&] {
            return ::syscall(SYS_renameat2, AT_FDCWD, folder_.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0;
        };
        const auto back = [&] {
            if (in && exchange()) in = false;
        };
        while (!stopWanted_) {
            if (pauseWanted_) {
                back();
                // Set only after back(), because pause() returns as soon as it sees this flag and
                // its caller expects the real folder.
                paused_ = true;
                while (pauseWanted_ && !stopWanted_) sleepBriefly();
                paused_ = false;
                continue;
            }
            if (exchange()) {
                in = !in;
                // Only the way in counts: four exchanges in a row make two swaps.
                if (in) ++count_;
            }
        }
        // Must come before the removal: after an odd number of exchanges the real folder sits
        // under the link's name.
        back();
        std::error_code removed;
        fs::remove(fs::u8path(link), removed);
    });
    started_ = true;
#endif
}

LinkSwapper::~LinkSwapper() { (void)stop(); }

void LinkSwapper::pause() {
    if (!started_ || stopped_) return;
#ifdef _WIN32
    writeFile(control_ + "\\pause", "");
    (void)waitFor(control_ + "\\paused", true);
#else
    pauseWanted_ = true;
    while (!paused_) sleepBriefly();
#endif
}

void LinkSwapper::resume() {
    if (!started_ || stopped_) return;
#ifdef _WIN32
    removeTree(control_ + "\\pause");
    (void)waitFor(control_ + "\\paused", false);
#else
    // Waiting for paused_ to clear keeps a pause() that follows at once from taking the old flag
    // for a new answer.
    pauseWanted_ = false;
    while (paused_) sleepBriefly();
#endif
}

// A repeated call returns the count kept from the first, which lets the destructor call it after a
// test already has.
uint64_t LinkSwapper::stop() {
    if (!started_ || stopped_) return swaps_;
    stopped_ = true;
#ifdef _WIN32
    writeFile(control_ + "\\stop", "");
    // The script renames its finished count into place, so the file is never seen half written.
    // The leading "0" makes an empty text read as 0 where std::stoull would throw.
    if (waitFor(control_ + "\\count", true)) swaps_ = std::stoull("0" + readFile(control_ + "\\count"));
#else
    stopWanted_ = true;
    // The count is read after the join, when the thread can no longer add to it.
    worker_.join();
    swaps_ = count_;
#endif
    return swaps_;
}

}  // namespace qm::test
