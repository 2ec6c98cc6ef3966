/*
 * Gives a test its own scratch folder, created by the TempDir constructor and deleted by its
 * destructor, along with free functions that write, read, link, capture and restore what lies in
 * it. Paths travel as UTF-8 strings and turn into fs::path just before use, through u8path and
 * text. On Windows, operations that need a Unix program under Wine go through runUnixTool, which
 * judges success by polling a condition; elsewhere std::filesystem and mkfifo do the work. Fixture
 * writers report errors to gtest, while the link and FIFO makers return false and leave the
 * reaction to the caller.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#ifdef _WIN32
#include "platform/wide.h"
#include "support/wine_paths.h"
#include <windows.h>
#include <winioctl.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace qm::test {

namespace {

// The char8_t copy marks the bytes as UTF-8; built from plain char, fs::path on Windows would read
// them in the active code page.
fs::path u8path(std::string_view s) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

std::string text(const fs::path& p) {
    const std::u8string u = p.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

}  // namespace

TempDir::TempDir() {
    // Shared by all instances in the process, so two folders differ in name even if the random
    // part repeats.
    static std::atomic<int> counter{0};
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = fs::current_path();
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("qm-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        // True only if a folder was really created. A name that already exists leads to another
        // attempt, so a test never inherits old contents.
        if (fs::create_directories(candidate, ec)) {
            // Resolve 8.3 names and links of the temp folder itself, so that
            // tests compare against the long form the system reports.
            fs::path canonical = fs::canonical(candidate, ec);
            path_ = text(ec ? candidate : canonical);
            return;
        }
    }
    // path_ stays empty here, which tells the destructor that there is nothing to remove.
    ADD_FAILURE() << "cannot create a temporary folder under " << text(base);
}

#ifdef _WIN32
namespace {

std::wstring wide(const std::string& s) { return os::widen(s); }

// A junction (mount point), made the way mklink /J makes it; needs no privilege.
bool makeJunction(const std::string& target, const std::string& link) {
    const std::wstring wlink = wide(link);
    if (!CreateDirectoryW(wlink.c_str(), nullptr)) return false;
    // Opening a folder requires the backup flag; the reparse flag opens the link folder itself
    // instead of following it.
    HANDLE h = CreateFileW(wlink.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        RemoveDirectoryW(wlink.c_str());
        return false;
    }
    const std::wstring print = wide(target);
    const std::wstring substitute = L"\\??\\" + print;
    struct {
        DWORD tag;
        WORD dataLength, reserved;
        WORD subOffset, subLength, printOffset, printLength;
        WCHAR buffer[2048];
    } rp{};
    rp.tag = IO_REPARSE_TAG_MOUNT_POINT;
    // Lengths are in bytes and leave out the terminating null, which the offsets must still skip.
    // For the target C:\t, print has 4 characters and substitute 8, so subLength is 16,
    // printOffset 18 and printLength 8.
    rp.subLength = static_cast<WORD>(substitute.size() * sizeof(WCHAR));
    rp.printOffset = static_cast<WORD>(rp.subLength + sizeof(WCHAR));
    rp.printLength = static_cast<WORD>(print.size() * sizeof(WCHAR));
    memcpy(rp.buffer, substitute.c_str(), rp.subLength + sizeof(WCHAR));
    memcpy(reinterpret_cast<char*>(rp.buffer) + rp.printOffset, print.c_str(), rp.printLength + sizeof(WCHAR));
    // The 8 covers the four WORDs from subOffset to printLength. In the example this gives 8 + 18
    // + 8 + 2 = 36; the call below adds another 8 for tag, dataLength and reserved, 44 in all.
    rp.dataLength = static_cast<WORD>(8 + rp.printOffset + rp.printLength + sizeof(WCHAR));
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &rp, 8 + rp.dataLength, nullptr, 0, &returned, nullptr);
    CloseHandle(h);
    // Leaves no empty folder behind, so that makeDirLink can try the next method under the same
    // name.
    if (!ok) RemoveDirectoryW(wlink.c_str());
    return ok != 0;
}

// Runs a Unix tool on the Unix names of the given Windows paths, under Wine
// only, and waits until done() holds: Wine neither waits for a Unix child nor
// passes on its exit code.
template <class Done>
bool runUnixTool(const wchar_t* tool, const std::vector<std::string>& paths, Done done) {
    std::wstring cmd = tool;
    for (const std::string& p : paths) {
        const std::string name = unixPathOf(p);
        // Outside Wine the name is empty, so the function returns before starting anything and
        // callers fall through to their other method.
        if (name.empty()) return false;
        cmd += L" \"" + u8path(name).wstring() + L"\"";
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, hence the mutable buffer from data().
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // Polls for up to 200 * 25 ms, about 5 seconds, and checks once before the first sleep.
    for (int i = 0; i < 200; ++i) {
        if (done()) return true;
        Sleep(25);
    }
    return false;
}

bool isReparse(const std::string& path) {
    const DWORD attrs = GetFileAttributesW(wide(path).c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // pass as a reparse point.
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Under Wine a Unix symbolic link is what the program sees as a reparse point.
bool makeWineLink(const std::string& target, const std::string& link) {
    return runUnixTool(L"Z:\\bin\\ln -s", {target, link}, [&] { return isReparse(link); });
}

}  // namespace
#endif

#ifdef _WIN32
namespace {

// Removes a tree without following links or junctions: the library's
// remove_all loops forever on a dangling link under Wine.
void removeTreeW(const std::wstring& path, DWORD attrs) {
    // Windows refuses to delete an entry that is marked read-only.
    if (attrs & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    // A folder that is a reparse point is not entered; only the link itself goes, and its target
    // keeps its contents.
    if (!(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name != L"." && name != L"..") removeTreeW(path + L"\\" + name, data.dwFileAttributes);
            } while (FindNextFileW(find, &data));
            FindClose(find);
        }
    }
    if (!RemoveDirectoryW(path.c_str())) DeleteFileW(path.c_str());
}

}  // namespace
#endif

TempDir::~TempDir() {
    if (!path_.empty()) removeTree(path_);
}

void removeTree(const std::string& path) {
#ifdef _WIN32
    const std::wstring root = u8path(path).wstring();
    // Asks both ways because an entry can be listed in its folder and yet have no attributes, as a
    // FIFO does under Wine.
    const auto gone = [&] {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(root.c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) FindClose(find);
        return find == INVALID_HANDLE_VALUE && GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES;
    };
    // Nothing to remove: starting rm anyway would let it run late and
    // delete what the test creates next.
    if (gone()) return;
    // Wine cannot remove a Unix link to a folder through the Windows calls,
    // so under Wine the Unix rm takes the whole tree.
    if (runUnixTool(L"Z:\\bin\\rm -rf", {path}, gone)) return;
    // Reached outside Wine, or when rm did not finish the job within the polling time.
    const DWORD attrs = GetFileAttributesW(root.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) removeTreeW(root, attrs);
#else
    std::error_code ec;
    // Make read-only leftovers removable first.
    for (auto it = fs::recursive_directory_iterator(u8path(path), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Runs before increment descends, so a locked folder can be opened. An error here does not
        // end the loop, since increment overwrites ec before it is tested.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(u8path(path), ec);
#endif
}

std::string TempDir::operator/(std::string_view rel) const {
    // rel must not be absolute: joining an absolute path would discard path_.
    fs::path p = u8path(path_) / u8path(rel);
    return text(p.make_preferred());
}

void writeFile(const std::string& path, std::string_view data) {
    std::error_code ec;
    fs::create_directories(u8path(path).parent_path(), ec);
    std::ofstream out(u8path(path), std::ios::binary | std::ios::trunc);
    // A failed ASSERT returns from this function only; the calling test goes on unless it checks
    // for the failure.
    ASSERT_TRUE(out) << "cannot write fixture " << path;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << "cannot write fixture " << path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(u8path(path), std::ios::binary);
    // A marker instead of an empty string, so that a missing file does not compare equal to an
    // empty one.
    if (!in) return "<unreadable>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    std::error_code ec;
    // Looks at the link itself, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(u8path(path), ec));
}

FolderImage captureFolder(const std::string& root) {
    FolderImage image;
    std::error_code ec;
    const fs::path base = u8path(root);
    for (fs::recursive_directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string rel = text(it->path().lexically_relative(base));
        // Must precede the folder check, because is_directory follows links.
        if (it->is_symlink(ec)) {
            ADD_FAILURE() << "a folder image holds no link: " << rel;
        } else if (it->is_directory(ec)) {
            image.folders.push_back(rel);
        } else {
            image.files.emplace_back(rel, readFile(text(it->path())));
        }
    }
    // The loop also ends on an error, so this keeps a partial image from passing unnoticed.
    EXPECT_FALSE(ec) << "cannot read " << root << ": " << ec.message();
    return image;
}

void restoreFolder(const std::string& root, const FolderImage& image) {
    // Comes first so that files added since the capture disappear too.
    removeTree(root);
    makeDirs(root);
    const fs::path base = u8path(root);
    // Recreates the empty folders as well, which writing the files alone would lose.
    for (const std::string& rel : image.folders) makeDirs(text(base / u8path(rel)));
    for (const auto& [rel, bytes] : image.files) writeFile(text(base / u8path(rel)), bytes);
}

void makeDirs(const std::string& path) {
    std::error_code ec;
    fs::create_directories(u8path(path), ec);
    // A folder that already exists is no error.
    ASSERT_FALSE(ec) << "cannot create " << path << ": " << ec.message();
}


// On Windows outside Wine this returns false, as runUnixTool finds no Unix name.
bool makeFileLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
    // Wine may show a Unix link to a file as the file itself; it is there once it has attributes.
    return runUnixTool(L"Z:\\bin\\ln -s", {target, link},
                       [&] { return GetFileAttributesW(wide(link).c_str()) != INVALID_FILE_ATTRIBUTES; });
#else
    std::error_code ec;
    fs::create_symlink(u8path(target), u8path(link), ec);
    return !ec;
#endif
}

bool makeDirLink(const std::string& target, const std::string& link) {
#ifdef _WIN32
    // Tries the junction first, then ln under Wine; if both fail, the standard library call below
    // gets its turn.
    if (makeJunction(target, link) || makeWineLink(target, link)) return true;
#endif
    std::error_code ec;
    fs::create_directory_symlink(u8path(target), u8path(link), ec);
    // Checks the result on disk too, so a call that reports success without leaving a link yields
    // false.
    return !ec && fs::is_symlink(fs::symlink_status(u8path(link), ec));
}

bool makeFifo(const std::string& path) {
#ifdef _WIN32
    // A FIFO has no attributes under Wine, but the folder lists it.
    return runUnixTool(L"Z:\\usr\\bin\\mkfifo", {path}, [&] {
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(wide(path).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return false;
        FindClose(find);
        return true;
    });
#else
    return ::mkfifo(path.c_str(), 0644) == 0;
#endif
}

// Works in two steps without rollback: if the link cannot be made, the folder stays at aside.
bool swapForLink(const std::string& folder, const std::string& aside, const std::string& target) {
#ifdef _WIN32
    // aside must not exist beforehand, or the condition would hold before mv has moved anything.
    if (!runUnixTool(L"Z:\\bin\\mv", {folder, aside}, [&] { return exists(aside); })) return false;
    return makeWineLink(target, folder);
#else
    std::error_code ec;
    fs::rename(u8path(folder), u8path(aside), ec);
    if (ec) return false;
    fs::create_directory_symlink(u8path(target), u8path(folder), ec);
    return !ec;
#endif
}

}  // namespace qm::test
