// Whole trees in and out of an open safe, without Qt: disk files and folders
// added to a safe folder, safe files and folders extracted to a disk folder.
// The walk goes by path (the safe's current folder never moves), keeps every
// name as the bytes the engine gave, and accounts for every file: written,
// kept by the user's "No", refused (a name that cannot be a file here),
// failed (with the path and the reason) or not reached after a stop. A
// folder that fails skips only its own subtree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kvSafeDriver.h"

namespace kiv {

// Why an entry was not written.
enum class TreeReason : int32_t {
  kReservedName = 1,   // empty, "." or ".."
  kBadCharacter = 2,   // holds "/", "\" or NUL
  kDuplicate = 3,      // the same bytes as an entry before it in its folder
  kNameTooLong = 4,    // longer than the target's file system takes
  kLinkInPlace = 5,    // a symbolic link stands where a folder would go
  kNotAFolder = 6,     // something else than a folder stands there
  kFolderInPlace = 7,  // a folder stands where a file would go
  kTooLarge = 8,       // the file there is 4 GiB or more: never replaced
  kCaseTwin = 9,       // the batch itself added a name that differs only in letter case
  kSystem = 10,        // the file system's answer: code is errno
  kEngine = 11,        // the safe's answer: code is its status code
};

struct TreeIssue {
  std::string path;  // the safe path (extraction) or the disk path (add), as bytes
  TreeReason reason;
  int32_t code = 0;   // errno (kSystem) or the status code (kEngine)
  bool folder = false;
  uint32_t files = 0;  // for a folder: the files in it that were not written
};

struct SafeTreeResult {
  std::vector<std::string> written;   // files written
  std::vector<std::string> declined;  // files kept because the user answered No
  std::vector<TreeIssue> refused;     // names that cannot be written here
  std::vector<TreeIssue> failed;      // what the disk or the safe refused
  std::vector<std::string> notReached;  // files left when the batch was stopped
  bool changed = false;  // the safe changed (an add)
  bool stopped = false;  // the user ended the batch

  // Every file of the batch was written.
  bool Complete() const {
    return declined.empty() && refused.empty() && failed.empty() && notReached.empty();
  }
  // How many files the batch met, and how many of them were not written.
  uint32_t Total() const;
  uint32_t NotWritten() const;
};

enum class ReplaceAnswer { kYes, kNo, kCancel };

// What the walk asks of the windows around it.
class SafeTreeUser {
 public:
  virtual ~SafeTreeUser() = default;
  // Before each file: the path it works on (the safe's when extracting, the
  // disk's when adding).
  virtual void Working(const std::string& path) { (void)path; }
  // True once the user has stopped the batch.
  virtual bool Cancelled() { return false; }
  // Extracting: may the safe file replace what stands at diskPath (a file,
  // a link of any kind)?
  virtual ReplaceAnswer ReplaceOnDisk(const std::string& safePath, const zk::SafeFileInfo& entry,
                                      const std::string& diskPath) = 0;
  // Adding: may the disk file replace the safe file at safePath?
  virtual ReplaceAnswer ReplaceInSafe(const std::string& diskPath, const std::string& safePath,
                                      const zk::SafeFileInfo& entry) = 0;
};

// One entry of the safe folder a batch starts in.
struct SafeTreeItem {
  std::string name;  // the engine's bytes
  bool folder = false;
};

// Extracts items of the safe folder folder (absolute; the safe's current
// folder, as the engine resolves a root file's path against it) into the
// disk folder target, subfolders with everything in them. Nothing is
// written outside target: names are checked, links in the target are never
// followed, and a folder that cannot be made or entered is skipped with its
// subtree. What was made under new names is flushed before it returns.
SafeTreeResult ExtractTree(zk::ISafe* safe, const std::string& folder,
                           const std::vector<SafeTreeItem>& items, const std::string& target,
                           SafeTreeUser& user, zk::IProgress* progress);

// Adds disk files and folders (recursively; a link to a folder is never
// followed) to the safe folder folder (absolute). A folder of the same name
// takes the contents; a file of the same name is replaced only when the user
// agrees, and stays when the add fails. Files whose upper-cased extension is
// in compressed are stored compressed.
SafeTreeResult AddTree(zk::ISafe* safe, const std::string& folder,
                       const std::vector<std::string>& diskPaths,
                       const std::vector<std::string>& compressed, SafeTreeUser& user,
                       zk::IProgress* progress);

// True (with the reason) when a safe name cannot be a file in a disk folder
// whose file system takes names of at most nameMax bytes.
bool DiskNameRefused(const std::string& name, long nameMax, TreeReason& reason);
// The longest name the file system of the disk folder takes.
long DiskNameMax(const std::string& folder);

// The entries an open safe left out of its tree (kiv.ISafeRefused): each
// with its full path and the reason; none when the safe has no such list.
std::vector<TreeIssue> SafeRefusedEntries(zk::IBase* safe);

}  // namespace kiv
