/*
 * Turns the file changes reported by the seam into a list of undo entries and, on cut(), plays
 * back those that no flush has dropped. before() reads what a path holds while the old state is
 * still there and leaves it in taken_ under the calling thread; after() picks it up and, if the
 * call succeeded, appends an entry. Writes go by open_ instead, which keeps per open file the
 * bytes written and the bytes flushed. Flush events erase entries, so what is left in entries_ is
 * what the disks do not hold yet. mutex_ guards these collections, as calls may come from several
 * threads.
 */
#include "support/power_cut.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/path_lexical.h"

namespace qm::test {

namespace fs = std::filesystem;
using os::watch::Change;

namespace {

// Going through char8_t makes fs::path read the bytes as UTF-8 and not in the system's narrow
// encoding.
fs::path pathOf(std::string_view s) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

// The comparable form of a path: clean, and on Windows without letter case.
std::string comparable(std::string_view path) {
    std::string out = cleanPath(path, kNativeStyle);
#ifdef _WIN32
    // Only A to Z are folded, so names that differ in the case of other letters stay different.
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
#endif
    return out;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

PowerCutFigures& PowerCutFigures::operator+=(const PowerCutFigures& o) {
    writes += o.writes;
    made += o.made;
    renames += o.renames;
    removals += o.removals;
    folders += o.folders;
    return *this;
}

PowerCut::PowerCut(std::vector<std::string> disks) {
    for (const std::string& d : disks) disks_.push_back(comparable(d));
    // Comes last, so that disks_ is complete before the first event reads it without a lock.
    os::watch::setObserver(this);
}

PowerCut::~PowerCut() {
    // After cut() the observer is already unset, and one set since then must not be cleared here.
    if (watching_) os::watch::setObserver(nullptr);
}

int PowerCut::diskOf(std::string_view path) const {
    const std::string p = comparable(path);
    for (size_t i = 0; i < disks_.size(); ++i) {
        const std::string& d = disks_[i];
        // The separator check keeps a sibling out: with the disk "/t/mods", "/t/mods/a" is on it
        // and "/t/mods2/a" is not.
        if (p == d || (p.size() > d.size() && p.compare(0, d.size(), d) == 0 && isSeparator(p[d.size()], kNativeStyle))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

PowerCut::Prior PowerCut::priorOf(const std::string& path) const {
    Prior prior;
    prior.path = path;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(pathOf(path), ec);
    prior.exists = !ec && fs::exists(st);
    prior.isDir = prior.exists && fs::is_directory(st);
    if (prior.exists && !prior.isDir) prior.bytes = readAll(pathOf(path));
    return prior;
}

void PowerCut::commitEntries(int disk) {
    // Bytes entries stay, because a durable name says nothing of the contents. A file made,
    // written with "abc" and followed only by a folder flush loses its Made entry but keeps its
    // Bytes entry, so the cut leaves it there, empty.
    std::erase_if(entries_, [&](const Entry& e) { return e.disk == disk && e.kind != Kind::Bytes; });
}

void PowerCut::before(const os::watch::Event& ev) {
    if (ev.change == Change::Close) {
        std::lock_guard lock(mutex_);
        open_.erase(ev.file);
        // The handle's number may be given to the next file opened.
        for (Entry& e : entries_) {
            if (e.file == ev.file) e.file = -1;
        }
        return;
    }
    const std::string path(ev.path);
    if (diskOf(path) < 0) return;
    std::vector<Prior> priors;
    switch (ev.change) {
        case Change::OpenForWrite:
        case Change::Remove: priors.push_back(priorOf(path)); break;
        case Change::Rename: {
            Prior from = priorOf(path);
            // A folder is moved back whole; its bytes are the files' own entries.
            if (from.isDir) {
                priors = {from, Prior{std::string(ev.to), false, true, {}}};
            } else {
                // The target comes first, then the source. With a flushed a.tmp holding "new"
                // renamed over a holding "old", the cut writes "old" to a and "new" to a.tmp.
                priors = {priorOf(std::string(ev.to)), from};
            }
            break;
        }
        // A second name is undone as a made file: no bytes are ever written through it.
        case Change::Link: priors.push_back(priorOf(std::string(ev.to))); break;
        case Change::MakeFolder: {
            // The topmost folder the call will make, on this disk.
            std::string top;
            // Climbs while the folder is missing: for mods/x/y with only mods there, top ends as
            // mods/x, and removing that takes y too. If the folder already exists, top stays empty
            // and after() records nothing.
            for (std::string p = path; diskOf(p) >= 0 && !priorOf(p).exists; p = parentPath(p, kNativeStyle)) {
                top = p;
                if (parentPath(p, kNativeStyle) == p) break;
            }
            if (!top.empty()) priors.push_back(Prior{top, false, false, {}});
            break;
        }
        default: return;
    }
    std::lock_guard lock(mutex_);
    taken_[std::this_thread::get_id()] = std::move(priors);
}

void PowerCut::after(const os::watch::Event& ev) {
    std::lock_guard lock(mutex_);
    std::vector<Prior> priors;
    // Taken out even when the call failed, so that stale priors are not matched to this thread's
    // next change.
    if (auto it = taken_.find(std::this_thread::get_id()); it != taken_.end()) {
        priors = std::move(it->second);
        taken_.erase(it);
    }
    switch (ev.change) {
        case Change::Write: {
            auto it = open_.find(ev.file);
            if (it == open_.end()) return;
            OpenFile& f = it->second;
            // One entry covers all writes since the last flush, and it holds the bytes of that
            // flush. After writing "ab", flushing and writing "cd", the entry's durable is "ab",
            // which is what the cut leaves.
            if (!f.pending) {
                ++recorded_;
                entries_.push_back(Entry{f.disk, Kind::Bytes, ev.file, f.path, f.durable, {}});
                f.pending = true;
            }
            f.written.append(static_cast<const char*>(ev.data), ev.size);
            return;
        }
        case Change::FlushFile: {
            auto it = open_.find(ev.file);
            // A failed flush proves nothing durable, so the entries stay.
            if (it == open_.end() || !ev.done) return;
            OpenFile& f = it->second;
            f.durable = f.written;
            f.pending = false;
            std::erase_if(entries_, [&](const Entry& e) { return e.kind == Kind::Bytes && e.file == ev.file; });
            commitEntries(f.disk);
            return;
        }
        case Change::FlushFolder:
            if (ev.done && diskOf(ev.path) >= 0) commitEntries(diskOf(ev.path));
            return;
        default: break;
    }
    if (!ev.done || priors.empty()) return;
    const int disk = diskOf(ev.path);
    ++recorded_;
    switch (ev.change) {
        case Change::OpenForWrite:
            open_[ev.file] = OpenFile{std::string(ev.path), disk, {}, {}, false};
            entries_.push_back(Entry{disk, Kind::Made, -1, {}, {}, std::move(priors)});
            break;
        case Change::Rename: {
            const std::string from(ev.path), to(ev.to);
            const bool folder = priors.front().isDir && priors.front().exists;
            // What lies below a moved folder moves with it.
            const auto moved = [&](std::string& p) {
                if (p == from) {
                    p = to;
                } else if (folder && p.size() > from.size() && p.compare(0, from.size(), from) == 0 &&
                           isSeparator(p[from.size()], kNativeStyle)) {
                    p = to + p.substr(from.size());
                }
            };
            // The paths must follow the rename, as it may become durable before the bytes do. If
            // a.tmp is written unflushed, renamed to a and the folder flushed, the cut has to
            // empty a, not a.tmp.
            for (auto& [h, f] : open_) moved(f.path);
            for (Entry& e : entries_) {
                if (e.kind == Kind::Bytes) moved(e.path);
            }
            entries_.push_back(Entry{disk, folder ? Kind::FolderMove : Kind::Rename, -1, {}, {}, std::move(priors)});
            break;
        }
        case Change::Link: entries_.push_back(Entry{disk, Kind::Made, -1, {}, {}, std::move(priors)}); break;
        case Change::Remove: entries_.push_back(Entry{disk, Kind::Removal, -1, {}, {}, std::move(priors)}); break;
        case Change::MakeFolder: entries_.push_back(Entry{disk, Kind::Folder, -1, {}, {}, std::move(priors)}); break;
        default: break;
    }
}

PowerCutFigures PowerCut::cut() {
    os::watch::setObserver(nullptr);
    watching_ = false;
    PowerCutFigures figures;
    // Newest first, since each prior describes the state just before its own change. If a holding
    // "old" is removed and then made again, the new file is deleted first and "old" written after;
    // the other way round, a would end up missing.
    for (auto e = entries_.rbegin(); e != entries_.rend(); ++e) {
        switch (e->kind) {
            case Kind::Bytes: ++figures.writes; break;
            case Kind::Made: ++figures.made; break;
            case Kind::Rename:
            case Kind::FolderMove: ++figures.renames; break;
            case Kind::Removal: ++figures.removals; break;
            case Kind::Folder: ++figures.folders; break;
        }
        std::error_code ec;
        if (e->kind == Kind::Bytes) {
            // Bytes of a file that is gone for good are gone with it.
            if (fs::is_regular_file(pathOf(e->path), ec)) writeAll(pathOf(e->path), e->durable);
            continue;
        }
        if (e->kind == Kind::FolderMove) {
            fs::rename(pathOf(e->priors[1].path), pathOf(e->priors[0].path), ec);
            continue;
        }
        for (const Prior& p : e->priors) {
            const fs::path where = pathOf(p.path);
            if (!p.exists) {
                fs::remove_all(where, ec);
            } else if (p.isDir) {
                // Brings back the folder alone; files removed from it earlier return through their
                // own entries, which come later in this walk.
                fs::create_directories(where, ec);
            } else {
                writeAll(where, p.bytes);
            }
        }
    }
    entries_.clear();
    open_.clear();
    return figures;
}

}  // namespace qm::test
