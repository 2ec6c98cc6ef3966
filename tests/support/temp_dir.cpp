#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace qm::test {

namespace {

fs::path u8path(std::string_view s) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

std::string text(const fs::path& p) {
    const std::u8string u = p.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

}  // namespace

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = fs::current_path();
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("qm-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        if (fs::create_directories(candidate, ec)) {
            // Resolve 8.3 names and links of the temp folder itself, so that
            // tests compare against the long form the system reports.
            fs::path canonical = fs::canonical(candidate, ec);
            path_ = text(ec ? candidate : canonical);
            return;
        }
    }
    ADD_FAILURE() << "cannot create a temporary folder under " << text(base);
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // Make read-only leftovers removable first.
    for (auto it = fs::recursive_directory_iterator(u8path(path_), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(u8path(path_), ec);
}

std::string TempDir::operator/(std::string_view rel) const {
    fs::path p = u8path(path_) / u8path(rel);
    return text(p.make_preferred());
}

void writeFile(const std::string& path, std::string_view data) {
    std::error_code ec;
    fs::create_directories(u8path(path).parent_path(), ec);
    std::ofstream out(u8path(path), std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out) << "cannot write fixture " << path;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << "cannot write fixture " << path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(u8path(path), std::ios::binary);
    if (!in) return "<unreadable>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(u8path(path), ec));
}

void makeDirs(const std::string& path) {
    std::error_code ec;
    fs::create_directories(u8path(path), ec);
    ASSERT_FALSE(ec) << "cannot create " << path << ": " << ec.message();
}

bool makeDirLink(const std::string& target, const std::string& link) {
    std::error_code ec;
    fs::create_directory_symlink(u8path(target), u8path(link), ec);
    return !ec;
}

}  // namespace qm::test
