/*
 * Makes and checks the user's private folders and works out where they live. InspectPrivateFolder
 * and PreparePrivateFolder both classify an lstat result through Judge, so a link is judged as
 * itself and never as its target. StagingFolder and XdgUserFolder only build paths from the
 * environment and the password database; they create and change nothing.
 */
#include "PrivateFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace zk {

namespace {

// The link test has to come first: S_ISDIR is false for a link, so without it a link would be
// reported as kNotFolder.
FolderRefusal Judge(const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return FolderRefusal::kLink;
  if (!S_ISDIR(st.st_mode)) return FolderRefusal::kNotFolder;
  if (st.st_uid != getuid()) return FolderRefusal::kOtherOwner;
  return FolderRefusal::kNone;
}

std::string UserFolderName() { return "kivora-" + std::to_string(getuid()); }

}  // namespace

FolderRefusal InspectPrivateFolder(const std::string& path) {
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0) return FolderRefusal::kCannotMake;
  return Judge(st);
}

FolderRefusal PreparePrivateFolder(const std::string& path, bool withParents) {
  if (path.empty()) return FolderRefusal::kCannotMake;
  if (withParents && path[0] == '/') {
    // Tries every prefix that ends before a '/': for /a/b/c it makes /a and then /a/b. The results
    // are ignored, because an existing parent fails with EEXIST and the final mkdir and lstat
    // decide.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
      mkdir(path.substr(0, at).c_str(), 0700);
  }
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return FolderRefusal::kCannotMake;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return FolderRefusal::kCannotMake;
  FolderRefusal why = Judge(st);
  if (why != FolderRefusal::kNone) return why;
  // chmod runs only when a group or other bit is set, so a folder that is already 0700 is left
  // untouched.
  if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return FolderRefusal::kCannotClose;
  return FolderRefusal::kNone;
}

std::string StagingFolder() {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  struct stat st;
  // stat follows links here, so a link to a folder the user owns is accepted as the runtime base.
  if (!base || base[0] != '/' || stat(base, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
    base = std::getenv("TMPDIR");
  if (!base || base[0] != '/') base = "/tmp";
  return std::string(base) + "/" + UserFolderName();
}

std::string XdgUserFolder(const char* variable, const char* homeRelative) {
  const char* base = std::getenv(variable);
  if (base && base[0] == '/') return std::string(base) + "/kivora";
  std::string home;
  const char* env = std::getenv("HOME");
  if (env && env[0] == '/') {
    home = env;
  } else {
    const passwd* pw = getpwuid(getuid());
    if (pw && pw->pw_dir && pw->pw_dir[0] == '/') home = pw->pw_dir;
  }
  if (home.empty()) return std::string();
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + homeRelative + "/kivora";
}

}  // namespace zk
