/*
 * Keeps a safe as an in-memory tree of folders and files behind the engine's safe interface, so
 * tests can drive the desktop's safe view and then inspect the tree. Paths use backslashes; a path
 * without a leading backslash is taken from the current folder. Names compare without regard to
 * case, and an exact spelling is preferred. Each changing call is logged in calls before any
 * scripted failure from fail or failName is returned. Dump lists the whole tree and Changes lists
 * the logged changes. Every insertion goes through InsertInOrder, so each list stays in
 * case-insensitive name order.
 */
#include "desktop/testing/FakeSafeTree.h"

#include <sys/stat.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>

#include "zk5main.h"

namespace desktoptest {

namespace {

int Compare(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()); }

template <class T>
void InsertInOrder(std::vector<T>& v, T item) {
  // The item goes before the first entry that sorts after it, so the order stays ascending and an
  // equal name lands after those already there. Adding "b" to a, C gives a, b, C.
  auto at = std::find_if(v.begin(), v.end(), [&](const T& e) { return Compare(e.name, item.name) > 0; });
  v.insert(at, std::move(item));
}

template <class T>
T* FindName(std::vector<T>& v, const std::string& name, size_t* index = nullptr) {
  // An exact match wins over a case-insensitive one, so when "Doc" and "doc" both exist, each name
  // finds itself.
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].name == name) {
      if (index) *index = i;
      return &v[i];
    }
  for (size_t i = 0; i < v.size(); ++i)
    if (Compare(v[i].name, name) == 0) {
      if (index) *index = i;
      return &v[i];
    }
  return nullptr;
}

// A null argument is logged as <null> and is never dereferenced.
std::string S(const char* s) { return s ? s : "<null>"; }

StatusCode Give(const std::string& s, char** out) {
  // The string already in *out is freed first, so *out must be null or come from the engine's
  // allocator.
  zk_free(*out);
  *out = zk_DupString(s.c_str());
  return zk::kOk;
}

void Fill(const FakeSafeTree::File& f, zk::SafeFileInfo* info) {
  if (!info) return;
  *info = {};
  info->size = uint32_t(f.data.size());
  // Flag bit 1 halves the stored size: 10 bytes with flags 1 report storedSize 5, and 10
  // otherwise.
  info->storedSize = (f.flags & 1) ? uint32_t(f.data.size() / 2) : uint32_t(f.data.size());
  info->flags = f.flags;
  // Every file reports this same time as both modified and created.
  info->modified = {126, 0, 2, 10, 24, 5};
  info->created = info->modified;
}

void Stats(const FakeSafeTree::Folder& f, uint32_t& folders, uint32_t& files, uint32_t& size,
           uint32_t& stored) {
  // Adds up the files and sizes of the whole subtree. The folder count covers the folders below f,
  // not f itself.
  for (const auto& file : f.files) {
    zk::SafeFileInfo i{};
    Fill(file, &i);
    ++files;
    size += i.size;
    stored += i.storedSize;
  }
  for (const auto& sub : f.folders) {
    ++folders;
    Stats(sub, folders, files, size, stored);
  }
}

// The left-out entries of a tree, as the engine's second interface.
class RefusedList : public Counted<zk::ISafeRefused> {
 public:
  // Holds a reference on the tree until the list is destroyed, so the tree outlives this
  // interface.
  explicit RefusedList(FakeSafeTree* tree) : tree_(tree) { tree_->AddRef(); }
  const char* InterfaceId() const override { return zk::id::KivISafeRefused; }
  uint32_t GetRefusedCount() override { return uint32_t(tree_->refused.size()); }
  StatusCode GetRefusedAt(uint32_t index, char** folderPathOut, char** nameOut, uint32_t* nameLengthOut,
                          int32_t* isFolderOut, int32_t* reasonOut) override {
    if (index >= tree_->refused.size()) return zk::kInvalidArg;
    const FakeSafeTree::Refused& r = tree_->refused[index];
    if (folderPathOut) Give(r.folder, folderPathOut);
    if (nameOut) {
      zk_free(*nameOut);
      *nameOut = static_cast<char*>(zk_malloc(int32_t(r.name.size() + 1)));
      std::memcpy(*nameOut, r.name.data(), r.name.size());
      (*nameOut)[r.name.size()] = 0;
    }
    if (nameLengthOut) *nameLengthOut = uint32_t(r.name.size());
    if (isFolderOut) *isFolderOut = r.isFolder ? 1 : 0;
    if (reasonOut) *reasonOut = r.reason;
    return zk::kOk;
  }

 protected:
  ~RefusedList() override { tree_->Release(); }

 private:
  FakeSafeTree* tree_;
};

}  // namespace

StatusCode FakeSafeTree::QueryInterface(const char* id, void** out) {
  // The second interface is given only while answersRefused is set; any other id goes to the base
  // class.
  if (id && out && answersRefused && std::strcmp(id, zk::id::KivISafeRefused) == 0) {
    *out = static_cast<zk::ISafeRefused*>(new RefusedList(this));
    return zk::kOk;
  }
  return Counted<zk::ISafe>::QueryInterface(id, out);
}

bool FakeSafeTree::Failing(const std::string& op, StatusCode& rc) const {
  auto it = fail.find(op);
  if (it == fail.end()) return false;
  rc = it->second;
  return true;
}

std::string FakeSafeTree::Full(const char* path) const {
  // An empty current folder means the root.
  const std::string cur = current.empty() ? "\\" : current;
  if (!path || !*path) return cur;
  if (path[0] == '\\') return path;
  // Example: current "\\A" and path "B" give "\\A\\B", current "\\" gives "\\B", and "\\C" is kept
  // as given.
  return cur + (cur.back() == '\\' ? "" : "\\") + path;
}

FakeSafeTree::Folder* FakeSafeTree::Resolve(const char* path, Folder** parent, size_t* index) {
  std::string full = Full(path);
  if (parent) *parent = nullptr;
  // A full path of one character is the root. Its parent stays null, which the delete, move and
  // rename calls use to refuse the root.
  if (full.size() <= 1) return &root;
  full = full.substr(1);
  if (!full.empty() && full.back() == '\\') full.pop_back();
  Folder* f = &root;
  size_t start = 0;
  // Walks one name per backslash, and parent and index end up as those of the last step. Example:
  // "\\A\\B\\" becomes "A\\B"; A is found in the root, then B in A, with parent A.
  while (start <= full.size()) {
    const size_t end = std::min(full.find('\\', start), full.size());
    const std::string part = full.substr(start, end - start);
    size_t i = 0;
    Folder* next = FindName(f->folders, part, &i);
    if (!next) return nullptr;
    if (parent) *parent = f;
    if (index) *index = i;
    f = next;
    start = end + 1;
  }
  return f;
}

StatusCode FakeSafeTree::FindFile(const char* path, Folder** folder, size_t* index) {
  const std::string p = S(path);
  const size_t slash = p.find_last_of('\\');
  std::string part, name = p;
  // Splits at the last backslash: "\\A\\f.txt" looks up f.txt in "\\A", and a name with no
  // backslash is looked up in the current folder.
  if (slash != std::string::npos && slash > 0) {
    part = p.substr(0, slash);
    name = p.substr(slash + 1);
  } else if (slash == 0) {
    name = p.substr(1);
  }
  Folder* f = Resolve(part.c_str());
  if (!f) return zk::kNotFound;
  if (!FindName(f->files, name, index)) return zk::kNotFound;
  *folder = f;
  return zk::kOk;
}

StatusCode FakeSafeTree::AddFile(const char* folderPath, const char* diskPath, uint32_t flags,
                                 zk::IProgress* progress) {
  // The call is logged before the failure check, so a scripted failure still shows in calls and in
  // Changes.
  calls.push_back("AddFile(" + S(folderPath) + "," + S(diskPath) + ")");
  StatusCode rc = 0;
  if (Failing("AddFile", rc)) return rc;
  Folder* f = Resolve(folderPath);
  if (!f) return zk::kNotFound;
  if (!diskPath) return zk::kInvalidArg;
  std::string name = diskPath;
  // The name is the text after the last slash, or the whole path when it has none.
  name = name.substr(name.find_last_of('/') + 1);
  // A scripted failure for this file name is returned before the name checks run.
  if (auto it = failName.find(name); it != failName.end()) return it->second;
  if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos)
    return zk::kInvalidArg;
  // The clash check ignores case, so adding "A.txt" beside "a.txt" gives kAlreadyExists.
  if (FindName(f->files, name)) return zk::kAlreadyExists;
  std::ifstream in(diskPath, std::ios::binary);
  if (!in) return zk::kCannotOpen;
  if (progress) progress->OnProgress(0);
  std::string data{std::istreambuf_iterator<char>(in), {}};
  // A nonzero answer to the final progress report ends the add with that code, before the file is
  // inserted. The answer to the first report is not checked.
  if (progress && (rc = progress->OnProgress(100)) != 0) return rc;
  InsertInOrder(f->files, File{name, data, flags});
  return zk::kOk;
}

uint32_t FakeSafeTree::GetFileCount(const char* folderPath) {
  Folder* f = Resolve(folderPath);
  // An unknown folder counts as empty and is not reported as an error.
  return f ? uint32_t(f->files.size()) : 0;
}

uint32_t FakeSafeTree::GetFolderCount(const char* folderPath) {
  Folder* f = Resolve(folderPath);
  return f ? uint32_t(f->folders.size()) : 0;
}

StatusCode FakeSafeTree::CreateFolder(const char* parentPath, const char* name) {
  calls.push_back("CreateFolder(" + S(parentPath) + "," + S(name) + ")");
  StatusCode rc = 0;
  if (Failing("CreateFolder", rc)) return rc;
  if (!name || !*name) return zk::kInvalidArg;
  Folder* f = Resolve(parentPath);
  if (!f) return zk::kNotFound;
  if (FindName(f->folders, name)) return zk::kAlreadyExists;
  // The new folder starts with no files and no subfolders.
  InsertInOrder(f->folders, Folder{name, {}, {}});
  return zk::kOk;
}

StatusCode FakeSafeTree::DeleteFile(const char* filePath) {
  calls.push_back("DeleteFile(" + S(filePath) + ")");
  StatusCode rc = 0;
  if (Failing("DeleteFile", rc)) return rc;
  Folder* f = nullptr;
  size_t i = 0;
  if ((rc = FindFile(filePath, &f, &i)) != 0) return rc;
  f->files.erase(f->files.begin() + long(i));
  return zk::kOk;
}

StatusCode FakeSafeTree::DeleteFolder(const char* folderPath) {
  calls.push_back("DeleteFolder(" + S(folderPath) + ")");
  StatusCode rc = 0;
  if (Failing("DeleteFolder", rc)) return rc;
  if (!folderPath) return zk::kInvalidArg;
  Folder* parent = nullptr;
  size_t i = 0;
  Folder* f = Resolve(folderPath, &parent, &i);
  if (!f) return zk::kNotFound;
  // The root has no parent, so it cannot be deleted.
  if (!parent) return zk::kInvalidArg;
  parent->folders.erase(parent->folders.begin() + long(i));
  return zk::kOk;
}

StatusCode FakeSafeTree::GetCurrentFolder(char** pathOut) {
  if (!pathOut) return zk::kInvalidArg;
  // When the root is kept as an empty string, *pathOut is left as it was.
  if (current.empty()) return zk::kOk;
  return Give(current, pathOut);
}

StatusCode FakeSafeTree::GetFileAt(const char* folderPath, uint32_t index, char** nameOut,
                                   zk::SafeFileInfo* info) {
  Folder* f = Resolve(folderPath);
  if (!f) return zk::kNotFound;
  // Info is filled before the name, and a null info is skipped by Fill.
  if (index >= f->files.size() || !nameOut) return zk::kInvalidArg;
  Fill(f->files[index], info);
  return Give(f->files[index].name, nameOut);
}

StatusCode FakeSafeTree::GetFolderAt(const char* folderPath, uint32_t index, char** nameOut) {
  Folder* f = Resolve(folderPath);
  if (!f) return zk::kNotFound;
  if (index >= f->folders.size() || !nameOut) return zk::kInvalidArg;
  return Give(f->folders[index].name, nameOut);
}

StatusCode FakeSafeTree::ExtractFile(const char* filePath, const char* diskPath,
                                     zk::IProgress* progress) {
  calls.push_back("ExtractFile(" + S(filePath) + "," + S(diskPath) + ")");
  StatusCode rc = 0;
  if (Failing("ExtractFile", rc)) return rc;
  Folder* f = nullptr;
  size_t i = 0;
  if ((rc = FindFile(filePath, &f, &i)) != 0) return rc;
  // A scripted failure for the stored name comes before any file on disk is touched.
  if (auto it = failName.find(f->files[i].name); it != failName.end()) return it->second;
  if (!diskPath) return zk::kInvalidArg;
  // Like the engine: written beside, then renamed over whatever stands at
  // the name (a link is replaced, never written through).
  std::string part = diskPath;
  // The data is written first to .fake-part in the target's folder. With no slash in diskPath,
  // that file is made in the working folder.
  part = part.substr(0, part.find_last_of('/') + 1) + ".fake-part";
  std::ofstream out(part, std::ios::binary | std::ios::trunc);
  if (!out) return zk::kCannotOpen;
  if (progress) progress->OnProgress(0);
  out << f->files[i].data;
  out.close();
  if (progress) progress->OnProgress(100);
  // A failed write or rename removes the part file and reports kWriteError.
  if (!out || std::rename(part.c_str(), diskPath) != 0) {
    std::remove(part.c_str());
    return zk::kWriteError;
  }
  return zk::kOk;
}

StatusCode FakeSafeTree::MoveFile(const char* filePath, const char* folderPath) {
  calls.push_back("MoveFile(" + S(filePath) + "," + S(folderPath) + ")");
  StatusCode rc = 0;
  if (Failing("MoveFile", rc)) return rc;
  Folder* f = nullptr;
  size_t i = 0;
  if ((rc = FindFile(filePath, &f, &i)) != 0) return rc;
  Folder* target = Resolve(folderPath);
  if (!target) return zk::kNotFound;
  // The target must not already hold a file with this name, case ignored.
  if (FindName(target->files, f->files[i].name)) return zk::kAlreadyExists;
  File moved = f->files[i];
  f->files.erase(f->files.begin() + long(i));
  InsertInOrder(target->files, moved);
  return zk::kOk;
}

StatusCode FakeSafeTree::MoveFolder(const char* folderPath, const char* targetPath) {
  calls.push_back("MoveFolder(" + S(folderPath) + "," + S(targetPath) + ")");
  StatusCode rc = 0;
  if (Failing("MoveFolder", rc)) return rc;
  if (!folderPath || !targetPath) return zk::kInvalidArg;
  Folder* parent = nullptr;
  size_t i = 0;
  Folder* f = Resolve(folderPath, &parent, &i);
  if (!f || !Resolve(targetPath)) return zk::kNotFound;
  // The root cannot be moved, and a folder cannot be moved into itself.
  if (!parent || f == Resolve(targetPath)) return zk::kInvalidArg;
  Folder moved = *f;
  // The target is kept as a full path because erasing from the parent's list shifts its elements,
  // which leaves earlier pointers into it unusable. It is looked up again after the erase.
  const std::string target = Full(targetPath);
  parent->folders.erase(parent->folders.begin() + long(i));
  Folder* t = Resolve(target.c_str());
  if (!t) return zk::kNotFound;  // was inside the moved folder: never sent by the view
  if (FindName(t->folders, moved.name)) return zk::kAlreadyExists;
  InsertInOrder(t->folders, moved);
  return zk::kOk;
}

StatusCode FakeSafeTree::RenameFile(const char* filePath, const char* newName) {
  calls.push_back("RenameFile(" + S(filePath) + "," + S(newName) + ")");
  StatusCode rc = 0;
  if (Failing("RenameFile", rc)) return rc;
  if (!newName) return zk::kInvalidArg;
  Folder* f = nullptr;
  size_t i = 0;
  if ((rc = FindFile(filePath, &f, &i)) != 0) return rc;
  // The clash check ignores case, so renaming "a" to "A" finds the file itself and returns
  // kAlreadyExists.
  if (FindName(f->files, newName)) return zk::kAlreadyExists;
  File file = f->files[i];
  // The file is erased and inserted again so the list stays in name order under its new name.
  f->files.erase(f->files.begin() + long(i));
  file.name = newName;
  InsertInOrder(f->files, file);
  return zk::kOk;
}

StatusCode FakeSafeTree::RenameFolder(const char* folderPath, const char* newName) {
  calls.push_back("RenameFolder(" + S(folderPath) + "," + S(newName) + ")");
  StatusCode rc = 0;
  if (Failing("RenameFolder", rc)) return rc;
  if (!newName) return zk::kInvalidArg;
  Folder* parent = nullptr;
  size_t i = 0;
  Folder* f = Resolve(folderPath, &parent, &i);
  if (!f) return zk::kNotFound;
  if (!parent) return zk::kInvalidArg;
  // The clash is checked among the folder's siblings, case ignored.
  if (FindName(parent->folders, newName)) return zk::kAlreadyExists;
  Folder folder = *f;
  parent->folders.erase(parent->folders.begin() + long(i));
  folder.name = newName;
  InsertInOrder(parent->folders, folder);
  return zk::kOk;
}

StatusCode FakeSafeTree::Commit() {
  // The commit is counted even when a scripted failure is returned; commits are not logged in
  // calls.
  ++commits;
  StatusCode rc = 0;
  return Failing("Commit", rc) ? rc : zk::kOk;
}

StatusCode FakeSafeTree::ChangeFolder(const char* path) {
  calls.push_back("ChangeFolder(" + S(path) + ")");
  if (!Resolve(path)) return zk::kNotFound;
  std::string full = Full(path);
  if (full.size() > 1 && full.back() == '\\') full.pop_back();
  // The path is kept without a trailing backslash: "\\A\\" becomes "\\A", and the root stays "\\".
  current = full == "\\" ? "\\" : full;
  return zk::kOk;
}

StatusCode FakeSafeTree::FolderUp() {
  calls.push_back("FolderUp()");
  if (current.empty() || current == "\\") return zk::kOk;
  std::string c = current;
  if (c.back() == '\\') c.pop_back();
  const size_t cut = c.find_last_of('\\');
  // Example: "\\A\\B" becomes "\\A", and "\\A" becomes empty, which is the root.
  current = cut == 0 || cut == std::string::npos ? std::string() : c.substr(0, cut);
  return zk::kOk;
}

StatusCode FakeSafeTree::GetFileInfo(const char* folderPath, const char* fileName,
                                     zk::SafeFileInfo* info) {
  if (!fileName) return zk::kInvalidArg;
  Folder* f = Resolve(folderPath);
  if (!f) return zk::kNotFound;
  File* file = FindName(f->files, fileName);
  if (!file) return zk::kNotFound;
  Fill(*file, info);
  return zk::kOk;
}

StatusCode FakeSafeTree::GetFolderStats(const char* folderPath, uint32_t* folders,
                                        uint32_t* files, uint32_t* totalSize,
                                        uint32_t* totalStored) {
  calls.push_back("GetFolderStats(" + S(folderPath) + ")");
  *folders = *files = *totalSize = *totalStored = 0;
  Folder* f = Resolve(folderPath);
  if (!f) return zk::kNotFound;
  Stats(*f, *folders, *files, *totalSize, *totalStored);
  return zk::kOk;
}

StatusCode FakeSafeTree::ReadFile(const char* filePath, char** dataOut, zk::IProgress*) {
  calls.push_back("ReadFile(" + S(filePath) + ")");
  if (!filePath || !dataOut) return zk::kInvalidArg;
  // Any earlier buffer is freed and *dataOut is set to null, so it is null after a failed lookup.
  zk_free(*dataOut);
  *dataOut = nullptr;
  Folder* f = nullptr;
  size_t i = 0;
  StatusCode rc = FindFile(filePath, &f, &i);
  if (rc != 0) return rc;
  const std::string& d = f->files[i].data;
  *dataOut = static_cast<char*>(zk_malloc(int32_t(d.size() + 1)));
  std::memcpy(*dataOut, d.data(), d.size());
  (*dataOut)[d.size()] = 0;
  return zk::kOk;
}

void FakeSafeTree::MakeFolders(const std::string& path) {
  Folder* f = &root;
  // Starts after the leading backslash. Empty parts from doubled backslashes are skipped, and
  // missing folders are created along the way.
  size_t start = 1;
  while (start < path.size()) {
    size_t end = std::min(path.find('\\', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (!part.empty()) {
      if (!FindName(f->folders, part)) InsertInOrder(f->folders, Folder{part, {}, {}});
      f = FindName(f->folders, part);
    }
    start = end + 1;
  }
}

void FakeSafeTree::PutFile(const std::string& folder, const std::string& name,
                           const std::string& data, uint32_t flags) {
  MakeFolders(folder);
  Folder* f = Resolve(folder.c_str());
  // The file is inserted without checking for a duplicate name.
  InsertInOrder(f->files, File{name, data, flags});
}

std::vector<std::string> FakeSafeTree::Dump() const {
  std::vector<std::string> out;
  std::function<void(const Folder&, const std::string&)> walk = [&](const Folder& f,
                                                                     const std::string& path) {
    // Lists files before subfolders, depth first. A root file a="x" and a folder B holding c="y"
    // give "\\a=x", "\\B\\", "\\B\\c=y".
    for (const File& file : f.files) out.push_back(path + file.name + "=" + file.data);
    for (const Folder& sub : f.folders) {
      out.push_back(path + sub.name + "\\");
      walk(sub, path + sub.name + "\\");
    }
  };
  walk(root, "\\");
  return out;
}

std::vector<std::string> FakeSafeTree::Changes() const {
  std::vector<std::string> out;
  // Drops the calls that only read or move the current folder (Get..., ChangeFolder, FolderUp,
  // ReadFile), which leaves the ones that change the tree.
  for (const std::string& c : calls)
    if (c.rfind("Get", 0) != 0 && c.rfind("ChangeFolder", 0) != 0 && c.rfind("FolderUp", 0) != 0 &&
        c.rfind("ReadFile", 0) != 0)
      out.push_back(c);
  return out;
}

}  // namespace desktoptest
