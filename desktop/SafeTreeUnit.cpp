#include "desktop/SafeTreeUnit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <set>

#include "desktop/SafePathRules.h"
#include "zk5Status.h"

namespace kiv {

// The runtime's free, through the program's binding (zk5Base).
void ToolkitFree(void* pointer);

namespace {

namespace fs = std::filesystem;

std::string Take(char* p) {
  std::string s = p ? p : "";
  if (p) ToolkitFree(p);
  return s;
}

// The names of a safe folder's subfolders or files, in the safe's order;
// an entry the safe does not hand out is noted as failed.
std::vector<std::string> Names(zk::ISafe* safe, const std::string& folder, bool folders,
                               SafeTreeResult& r) {
  std::vector<std::string> out;
  const uint32_t n = folders ? safe->GetFolderCount(folder.c_str()) : safe->GetFileCount(folder.c_str());
  for (uint32_t i = 0; i < n; ++i) {
    char* p = nullptr;
    const StatusCode rc = folders ? safe->GetFolderAt(folder.c_str(), i, &p)
                                  : safe->GetFileAt(folder.c_str(), i, &p, nullptr);
    std::string name = Take(p);
    if (rc == zk::kOk) out.push_back(std::move(name));
    else r.failed.push_back({SafeFolderPath(folder), TreeReason::kEngine, rc, true, 0});
  }
  return out;
}

// The files under a safe folder (for a folder skipped whole).
uint32_t FilesUnder(zk::ISafe* safe, const std::string& folder) {
  uint32_t folders = 0, files = 0, size = 0, stored = 0;
  if (safe->GetFolderStats(folder.c_str(), &folders, &files, &size, &stored) != zk::kOk) return 0;
  return files;
}

bool Folded(char a, char b) {
  auto f = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return f(a) == f(b);
}
bool SameFolded(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), Folded);
}

// Flushes the files and folders a batch made: one syncfs per file system,
// then the folders that name them. False when a flush failed.
bool SyncMade(const std::vector<std::string>& paths) {
  bool ok = true;
  std::vector<dev_t> synced;
  std::vector<std::string> folders;
  for (const std::string& path : paths) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (std::find(synced.begin(), synced.end(), st.st_dev) == synced.end()) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0 || ::syncfs(fd) != 0) ok = false;
      if (fd >= 0) ::close(fd);
      synced.push_back(st.st_dev);
    }
    const std::string folder = fs::path(path).parent_path().string();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      if (::fsync(fd) != 0) ok = false;
      ::close(fd);
    }
  }
  return ok;
}

constexpr uint64_t kNeverReplaced = uint64_t(1) << 32;

struct Walk {
  zk::ISafe* safe;
  SafeTreeUser& user;
  zk::IProgress* progress;
  SafeTreeResult r;

  bool Ended() {
    if (!r.stopped && user.Cancelled()) r.stopped = true;
    return r.stopped;
  }
  // A non-zero answer of the engine: a cancel the user asked for leaves the
  // entry not reached; anything else is a failure.
  void Answer(const std::string& path, StatusCode rc) {
    if (rc == zk::kNegative && user.Cancelled()) {
      r.stopped = true;
      r.notReached.push_back(path);
    } else {
      r.failed.push_back({path, TreeReason::kEngine, rc, false, 0});
    }
  }
};

struct ExtractWalk : Walk {
  // Files and folders made under new names: flushed together at the end.
  std::vector<std::string> fresh;

  // Every file under a safe folder the batch no longer reaches.
  void NotReached(const std::string& folder) {
    for (const std::string& n : Names(safe, folder, true, r)) {
      // A name that is no path component cannot be walked into: it is
      // named itself.
      if (n.empty() || n.find(kSafeSeparator) != std::string::npos) r.notReached.push_back(SafeJoin(folder, n));
      else NotReached(SafeJoin(folder, n));
    }
    for (const std::string& n : Names(safe, folder, false, r)) r.notReached.push_back(SafeJoin(folder, n));
  }

  bool Refused(const std::string& path, const std::string& name, long nameMax, bool folder) {
    TreeReason why{};
    if (!DiskNameRefused(name, nameMax, why)) return false;
    // A name that is no path component has no subtree to count.
    const bool counted = folder && !name.empty() && name.find(kSafeSeparator) == std::string::npos;
    r.refused.push_back({path, why, 0, folder, counted ? FilesUnder(safe, path) : 0});
    return true;
  }

  void Fail(const std::string& path, TreeReason why, int32_t code, bool folder) {
    r.failed.push_back({path, why, code, folder, folder ? FilesUnder(safe, path) : 0});
  }

  void File(const std::string& folder, const std::string& name, const std::string& disk, long nameMax) {
    const std::string path = SafeJoin(folder, name);
    if (Ended()) {
      r.notReached.push_back(path);
      return;
    }
    if (Refused(path, name, nameMax, false)) return;
    const std::string target = disk + name;
    user.Working(path);
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return Fail(path, TreeReason::kSystem, errno, false);
      // A new name has no original to keep: the safe writes beside it and
      // renames without a flush, and the batch flushes it at the end.
      const StatusCode rc = safe->ExtractFile(path.c_str(), target.c_str(), progress);
      if (rc != zk::kOk) return Answer(path, rc);
      fresh.push_back(target);
      r.written.push_back(path);
      return;
    }
    if (S_ISDIR(st.st_mode)) return Fail(path, TreeReason::kFolderInPlace, 0, false);
    struct stat named {};
    if ((::stat(target.c_str(), &named) == 0 ? uint64_t(named.st_size) : uint64_t(st.st_size)) >=
        kNeverReplaced)
      return Fail(path, TreeReason::kTooLarge, 0, false);
    // A file, a read-only one, a link (dangling or not): the user decides,
    // and the safe's write beside replaces the link itself, never what it
    // names.
    zk::SafeFileInfo entry{};
    StatusCode rc = safe->GetFileInfo(folder.c_str(), name.c_str(), &entry);
    if (rc != zk::kOk) return Answer(path, rc);
    switch (user.ReplaceOnDisk(path, entry, target)) {
      case ReplaceAnswer::kCancel:
        r.stopped = true;
        [[fallthrough]];
      case ReplaceAnswer::kNo:
        r.declined.push_back(path);
        return;
      case ReplaceAnswer::kYes:
        break;
    }
    rc = safe->ExtractFile(path.c_str(), target.c_str(), progress);
    if (rc != zk::kOk) return Answer(path, rc);
    r.written.push_back(path);
  }

  void Folder(const std::string& folder, const std::string& name, const std::string& disk, long nameMax) {
    const std::string path = SafeJoin(folder, name);
    if (Ended()) return NotReached(path);
    if (Refused(path, name, nameMax, true)) return;
    const std::string target = disk + name;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno != ENOENT) return Fail(path, TreeReason::kSystem, errno, true);
      if (::mkdir(target.c_str(), 0777) != 0) return Fail(path, TreeReason::kSystem, errno, true);
      fresh.push_back(target);
    } else if (S_ISLNK(st.st_mode)) {
      // Never followed: the subtree would land outside the chosen folder.
      return Fail(path, TreeReason::kLinkInPlace, 0, true);
    } else if (!S_ISDIR(st.st_mode)) {
      return Fail(path, TreeReason::kNotAFolder, 0, true);
    }
    Inside(path, target + "/");
  }

  // Everything of a safe folder into a disk folder (ending in "/").
  void Inside(const std::string& folder, const std::string& disk) {
    const long nameMax = DiskNameMax(disk);
    for (const std::string& n : Names(safe, folder, true, r)) Folder(folder, n, disk, nameMax);
    for (const std::string& n : Names(safe, folder, false, r)) File(folder, n, disk, nameMax);
  }
};

struct AddWalk : Walk {
  const std::vector<std::string>& compressed;
  // The safe paths this batch added, to tell a letter-case twin on disk
  // from a file that was in the safe before.
  std::set<std::string> added;

  void Path(const std::string& folder, const fs::path& path) {
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(path, ec);
    if (ec || !fs::exists(link)) return;  // gone since it was chosen
    if (Ended()) {
      r.notReached.push_back(path.string());
      return;
    }
    // A link is taken for the file it names, never for a folder: a link
    // back up the tree would make the walk endless.
    if (fs::is_symlink(link)) {
      const fs::file_status target = fs::status(path, ec);
      if (!ec && fs::is_regular_file(target)) File(folder, path);
    } else if (fs::is_directory(link)) {
      Folder(folder, path);
    } else if (fs::is_regular_file(link)) {
      File(folder, path);
    }
  }

  // The stored spelling of a name in a safe folder: the exact bytes when
  // present, else the first that differs only in letter case.
  std::string Stored(const std::string& folder, const std::string& name, bool folders) {
    std::string twin;
    SafeTreeResult ignored;
    for (const std::string& n : Names(safe, folder, folders, ignored)) {
      if (n == name) return n;
      if (twin.empty() && SameFolded(n, name)) twin = n;
    }
    return twin.empty() ? name : twin;
  }

  bool BadName(const std::string& name, const std::string& disk, bool folder) {
    if (name.find(kSafeSeparator) == std::string::npos) return false;
    r.refused.push_back({disk, TreeReason::kBadCharacter, 0, folder, 0});
    return true;
  }

  void Folder(const std::string& folder, const fs::path& path) {
    const std::string name = path.filename().string();
    if (name.empty() || BadName(name, path.string(), true)) return;
    const StatusCode rc = safe->CreateFolder(folder.c_str(), name.c_str());
    if (rc == zk::kOk) {
      r.changed = true;
    } else if (rc != zk::kAlreadyExists) {  // an existing folder takes the contents
      r.failed.push_back({path.string(), TreeReason::kEngine, rc, true, 0});
      return;
    }
    const std::string inner = SafeJoin(folder, rc == zk::kOk ? name : Stored(folder, name, true));
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(it->path());
    if (ec) r.failed.push_back({path.string(), TreeReason::kSystem, ec.value(), true, 0});
    std::sort(entries.begin(), entries.end());
    for (const fs::path& e : entries) Path(inner, e);
  }

  void File(const std::string& folder, const fs::path& path) {
    const std::string disk = path.string();
    const std::string name = path.filename().string();
    if (BadName(name, disk, false)) return;
    user.Working(disk);
    // The entry being replaced stands aside under a spare name until the
    // new one is in: an add that fails or is cancelled gives it back.
    // The safe's lookups are exact, while its names are unique only up to
    // letter case: an entry spelled otherwise is the one to replace.
    std::string aside;
    const std::string stored = Stored(folder, name, false);
    zk::SafeFileInfo existing{};
    if (safe->GetFileInfo(folder.c_str(), stored.c_str(), &existing) == zk::kOk) {
      if (stored != name && added.count(SafeJoin(folder, stored))) {
        r.failed.push_back({disk, TreeReason::kCaseTwin, 0, false, 0});
        return;
      }
      switch (user.ReplaceInSafe(disk, SafeJoin(folder, stored), existing)) {
        case ReplaceAnswer::kCancel:
          r.stopped = true;
          [[fallthrough]];
        case ReplaceAnswer::kNo:
          r.declined.push_back(disk);
          return;
        case ReplaceAnswer::kYes:
          break;
      }
      aside = SpareName(folder);
      const StatusCode rc = aside.empty() ? zk::kAlreadyExists
                                          : safe->RenameFile(SafeJoin(folder, stored).c_str(), aside.c_str());
      if (rc != zk::kOk) return Answer(disk, rc);
    }
    const uint32_t flags = CompressedExtension(disk, compressed) ? 1u : 0u;
    StatusCode rc = safe->AddFile(folder.c_str(), disk.c_str(), flags, progress);
    if (rc == zk::kOk) {
      r.changed = true;
      r.written.push_back(disk);
      added.insert(SafeJoin(folder, name));
      if (!aside.empty() && (rc = safe->DeleteFile(SafeJoin(folder, aside).c_str())) != zk::kOk)
        r.failed.push_back({SafeJoin(folder, aside), TreeReason::kEngine, rc, false, 0});
      return;
    }
    Answer(disk, rc);
    if (aside.empty()) return;
    if ((rc = safe->RenameFile(SafeJoin(folder, aside).c_str(), stored.c_str())) != zk::kOk) {
      // Kept under the spare name: the safe did change.
      r.changed = true;
      r.failed.push_back({SafeJoin(folder, aside), TreeReason::kEngine, rc, false, 0});
    }
  }

  // A name the safe folder has no file of.
  std::string SpareName(const std::string& folder) {
    for (int i = 0; i < 1000; ++i) {
      std::string n = "~kivora-replaced-" + std::to_string(i);
      zk::SafeFileInfo info{};
      if (safe->GetFileInfo(folder.c_str(), n.c_str(), &info) != zk::kOk) return n;
    }
    return {};
  }
};

}  // namespace

uint32_t SafeTreeResult::Total() const { return uint32_t(written.size()) + NotWritten(); }

uint32_t SafeTreeResult::NotWritten() const {
  uint32_t n = uint32_t(declined.size() + notReached.size());
  for (const auto* list : {&refused, &failed})
    for (const TreeIssue& i : *list) n += i.folder ? i.files : 1;
  return n;
}

bool DiskNameRefused(const std::string& name, long nameMax, TreeReason& reason) {
  if (name.empty() || name == "." || name == "..") reason = TreeReason::kReservedName;
  else if (!ValidDiskName(name)) reason = TreeReason::kBadCharacter;
  else if (nameMax > 0 && name.size() > size_t(nameMax)) reason = TreeReason::kNameTooLong;
  else return false;
  return true;
}

long DiskNameMax(const std::string& folder) {
  errno = 0;
  const long n = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return n > 0 ? n : NAME_MAX;
}

SafeTreeResult ExtractTree(zk::ISafe* safe, const std::string& folder,
                           const std::vector<SafeTreeItem>& items, const std::string& target,
                           SafeTreeUser& user, zk::IProgress* progress) {
  ExtractWalk w{{safe, user, progress, {}}, {}};
  std::string disk = target;
  if (disk.empty() || disk.back() != '/') disk += '/';
  const long nameMax = DiskNameMax(disk);
  for (const SafeTreeItem& i : items) {
    if (i.folder) w.Folder(folder, i.name, disk, nameMax);
    else w.File(folder, i.name, disk, nameMax);
  }
  // Before the batch reports: what it made under new names is flushed.
  if (!SyncMade(w.fresh)) w.r.failed.push_back({target, TreeReason::kEngine, zk::kWriteError, true, 0});
  return w.r;
}

SafeTreeResult AddTree(zk::ISafe* safe, const std::string& folder,
                       const std::vector<std::string>& diskPaths,
                       const std::vector<std::string>& compressed, SafeTreeUser& user,
                       zk::IProgress* progress) {
  AddWalk w{{safe, user, progress, {}}, compressed, {}};
  for (std::string path : diskPaths) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    w.Path(folder, fs::path(path));
  }
  return w.r;
}

std::vector<TreeIssue> SafeRefusedEntries(zk::IBase* safe) {
  std::vector<TreeIssue> out;
  void* p = nullptr;
  if (!safe || safe->QueryInterface(zk::id::KivISafeRefused, &p) != zk::kOk || !p) return out;
  auto* refused = static_cast<zk::ISafeRefused*>(p);
  const uint32_t n = refused->GetRefusedCount();
  for (uint32_t i = 0; i < n; ++i) {
    char* folder = nullptr;
    char* name = nullptr;
    uint32_t length = 0;
    int32_t isFolder = 0, reason = 0;
    const StatusCode rc = refused->GetRefusedAt(i, &folder, &name, &length, &isFolder, &reason);
    std::string bytes = name ? std::string(name, length) : std::string();
    if (name) ToolkitFree(name);
    const std::string where = Take(folder);
    if (rc != zk::kOk) continue;
    TreeReason why = TreeReason::kEngine;
    if (reason == zk::kRefusedReservedName) why = TreeReason::kReservedName;
    else if (reason == zk::kRefusedBadCharacter) why = TreeReason::kBadCharacter;
    else if (reason == zk::kRefusedDuplicate) why = TreeReason::kDuplicate;
    out.push_back({SafeFolderPath(where.empty() ? std::string(1, kSafeSeparator) : where) + bytes, why,
                   why == TreeReason::kEngine ? zk::kInvalidFormat : 0, isFolder != 0, 0});
  }
  refused->Release();
  return out;
}

}  // namespace kiv
