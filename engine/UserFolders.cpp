/*
 * Finds the per-user config and data folders through XdgUserFolder and keeps saved files readable
 * by their owner alone. PrivateFileModeBeforeSave strips group, other and special bits from an
 * existing file and returns its owner bits, which SetPrivateFileMode puts back on the file that
 * replaced it.
 */
#include "UserFolders.h"

#include "PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zk::engine {

std::string UserConfigFolder() { return zk::XdgUserFolder("XDG_CONFIG_HOME", "/.config"); }

std::string UserDataFolder() { return zk::XdgUserFolder("XDG_DATA_HOME", "/.local/share"); }

StatusCode MakePrivateFolder(const std::string& path) {
  if (path.empty() || path[0] != '/') return kCannotOpen;
  return PreparePrivateFolder(path, true) == FolderRefusal::kNone ? kOk : kCannotOpen;
}

unsigned PrivateFileModeBeforeSave(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0600;
  // 0644 gives 0600 and 04755 gives 0700; a missing or non-regular file gets 0600.
  const unsigned own = st.st_mode & 0700;
  if ((st.st_mode & 07777) != own) chmod(path.c_str(), own);
  return own;
}

void SetPrivateFileMode(const std::string& path, unsigned mode) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != mode)
    chmod(path.c_str(), mode);
}

}  // namespace zk::engine
