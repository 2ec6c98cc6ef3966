#pragma once
// Putting bytes on disk so that no reader ever sees a half-written file and
// every result is proven by its fingerprint.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/files/held_path.h"

namespace qm {

// Names formed beside a target by appending to its whole file name.
inline constexpr std::string_view kInstallerTmpSuffix = ".tlv_installer_tmp";
inline constexpr std::string_view kInstallerOldSuffix = ".tlv_installer_old";
inline constexpr std::string_view kCopyTmpSuffix = ".tlv_copy_tmp";
// A second name for another program's file while it is replaced.
inline constexpr std::string_view kReplacedSuffix = ".tlv_installer_replaced";

// Every file below is named by a root and a path below it, and reached from
// the root through held folders, never through a link; missing folders
// below the root are made.

// Writes data to target through a temporary file beside it; the previous
// target waits under the fallback name until the new one is verified and is
// put back when anything fails. A leftover temporary or fallback file blocks
// the write until someone removes it. fingerprint, when not empty, is that
// of data as the caller already took it: the file is held against it without
// hashing data once more.
Error atomicWrite(std::string_view root, std::string_view target, std::string_view data,
                  std::string_view fingerprint = {});

// Replaces target, a file another program owns and reads at any moment,
// with data, durably and without ever leaving its name empty: the bytes go
// to a temporary file beside it, flushed and verified, which one rename puts
// in its place; the new file is verified and its folder flushed before this
// returns. previous is what the caller read from target: a target that no
// longer holds it is left alone, and a failure once the rename is done puts
// it back the same way. A write another program makes into target in place
// before the rename is kept too: its file goes back and the replace fails.
// The temporary file and the second name an earlier replace that was cut
// off left beside target are ours, and are removed first.
Error replaceFileDurably(std::string_view root, std::string_view target, std::string_view data,
                         std::string_view previous);

// Creates or replaces path and writes data, flushed to disk. Only for files
// that are new or whose old content does not matter (markers, manifests, logs).
Error writeNewFile(std::string_view root, std::string_view path, std::string_view data);
// The same, for name in a folder already held.
Error writeNewFileIn(const os::Folder& folder, const std::string& name, std::string_view data);

// Copies source to dest through a temporary file, renamed into place only
// when source and copy have the same fingerprint, which it returns: the
// rename does not change the bytes, so callers need not read dest again.
Result<std::string> copyFileVerified(std::string_view sourceRoot, std::string_view source, std::string_view destRoot,
                                     std::string_view dest);
// The same, from a source already held.
Result<std::string> copyFileVerified(const HeldPath& source, std::string_view destRoot, std::string_view dest);

// Removes the file at path and forces its folder's entries to the disk, so
// that the removal survives a power cut once it returns.
Error removeFlushed(std::string_view root, std::string_view path);

// Forces to the disk the entries of every folder on the way from root to
// each of rels (paths below root, "/"-separated): the files renamed, made
// and removed there survive a power cut once it returns. A folder that is
// gone is skipped; nothing in it needs keeping.
Error flushFoldersOf(std::string_view root, const std::vector<std::string>& rels);

}  // namespace qm
