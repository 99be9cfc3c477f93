// Whether two paths name one file: the same device and inode, with symbolic
// links followed, so a link or a hard link to a file counts as that file.
#pragma once
#include <sys/stat.h>

namespace zk {

// False when either path names nothing (yet).
inline bool SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  if (!a || !b || stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace zk
