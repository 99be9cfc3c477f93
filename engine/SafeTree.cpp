/*
 * Implements the in-memory folder tree's name order, its sorted lookups and inserts, the name
 * checks, and the walk from a path to a folder. Every `files` and `subfolders` array is kept
 * sorted by NameOrder: the inserts place each entry with upper_bound, and the lookups rely on that
 * order for equal_range. ResolveFolder first builds an absolute path with FullPath, then descends
 * one component at a time using exact-byte lookups.
 */
#include "SafeTree.h"

#include <algorithm>
#include <cstring>

#include "kvSafeDriver.h"

namespace zk::engine {

namespace {

// Lowers only ASCII 'A'-'Z'; every other byte, including those at 0x80 and above, is returned
// unchanged. For example, 'Q' (0x51) becomes 0x71.
inline unsigned Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Each overload takes the key and the element in one of the two argument orders, because
// equal_range calls the comparator both ways round.
struct ByName {
  bool operator()(std::string_view a, const std::unique_ptr<FileEntry>& b) const { return NameOrder(a, b->name) < 0; }
  bool operator()(const std::unique_ptr<FileEntry>& a, std::string_view b) const { return NameOrder(a->name, b) < 0; }
  bool operator()(std::string_view a, const std::unique_ptr<FolderNode>& b) const {
    return NameOrder(a, b->name) < 0;
  }
  bool operator()(const std::unique_ptr<FolderNode>& a, std::string_view b) const {
    return NameOrder(a->name, b) < 0;
  }
};

}  // namespace

// Example: "abc" against "ABD" folds to "abc" and "abd", and 'c' < 'd' gives -1. "ab" against
// "abc" matches on every shared byte, so the shorter name comes first and gives -1.
int NameOrder(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned x = Fold(static_cast<unsigned char>(a[i]));
    unsigned y = Fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

namespace {

// The range of elements equal to `name` under the fold, then the one of
// exactly its bytes (or, folded, the range's first).
template <class Array>
size_t FindIn(const Array& array, std::string_view name, bool exact) {
  // The range holds every name equal under the fold, such as "Readme" and "readme". The exact case
  // then scans that range for an entry with the same bytes.
  auto [first, last] = std::equal_range(array.begin(), array.end(), name, ByName{});
  if (!exact) return first != last ? size_t(first - array.begin()) : array.size();
  for (auto it = first; it != last; ++it)
    if ((*it)->name == name) return size_t(it - array.begin());
  return array.size();
}

}  // namespace

size_t FindFileIndex(const FolderNode& folder, std::string_view name) { return FindIn(folder.files, name, true); }

size_t FindFolderIndex(const FolderNode& folder, std::string_view name) {
  return FindIn(folder.subfolders, name, true);
}

size_t FindFileFolded(const FolderNode& folder, std::string_view name) { return FindIn(folder.files, name, false); }

size_t FindFolderFolded(const FolderNode& folder, std::string_view name) {
  return FindIn(folder.subfolders, name, false);
}

size_t InsertFile(FolderNode& folder, std::unique_ptr<FileEntry>&& entry) {
  // upper_bound places the new entry after every name equal to it under the fold, so such names
  // keep the order in which they were inserted.
  auto it = std::upper_bound(folder.files.begin(), folder.files.end(), std::string_view(entry->name), ByName{});
  // The new position is taken after the insertion, which may move the array.
  const auto at = folder.files.insert(it, std::move(entry));
  return size_t(at - folder.files.begin());
}

size_t InsertFile(FolderNode& folder, FileEntry&& entry) {
  auto node = std::make_unique<FileEntry>(std::move(entry));
  return InsertFile(folder, std::move(node));
}

size_t InsertFolder(FolderNode& folder, std::unique_ptr<FolderNode>&& node) {
  auto it = std::upper_bound(folder.subfolders.begin(), folder.subfolders.end(), std::string_view(node->name),
                             ByName{});
  const auto at = folder.subfolders.insert(it, std::move(node));
  return size_t(at - folder.subfolders.begin());
}

StatusCode CheckNewName(const char* name) {
  if (!name || !*name) return zk::kInvalidArg;
  size_t n = std::strlen(name);
  // The bad-character and reserved-name checks run before the length check, so a name that is too
  // long and also holds "/" gets kInvalidArg rather than kTooMuch.
  if (std::strpbrk(name, "\\/")) return zk::kInvalidArg;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return zk::kInvalidArg;
  if (n > kMaxName) return zk::kTooMuch;
  return zk::kOk;
}

int32_t StoredNameRefusal(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return zk::kRefusedReservedName;
  // The view is built with an explicit length of 3 so that the NUL byte is part of the searched
  // set instead of ending it.
  if (name.find_first_of(std::string_view("\\/\0", 3)) != std::string_view::npos) return zk::kRefusedBadCharacter;
  return 0;
}

// Example: a root with one subfolder, which itself has one subfolder, has height 2.
uint32_t SubtreeHeight(const FolderNode& folder) {
  uint32_t h = 0;
  for (const auto& sub : folder.subfolders) h = std::max(h, SubtreeHeight(*sub) + 1);
  for (const auto& r : folder.refusedFolders) h = std::max(h, SubtreeHeight(*r.node) + 1);
  return h;
}

std::string FullPath(const char* path, const std::string* current) {
  if (!path || !*path) return current ? *current : std::string();
  if (path[0] == '\\') return path;
  // Example: current "\a" and path "b" become "\a\b". With no current path, "b" becomes "\b".
  std::string full = current && !current->empty() ? *current : std::string("\\");
  if (full.back() != '\\') full += '\\';
  full += path;
  return full;
}

StatusCode ResolveFolder(FolderNode& root, const char* path, const std::string* current, Resolved& out,
                             bool wantChain) {
  out = Resolved{};
  out.node = &root;
  const std::string full = FullPath(path, current);
  if (full.size() < 2) return zk::kOk;  // empty or "\" alone: the root
  std::string_view rest(full);
  rest.remove_prefix(1);  // the leading "\" (or whatever byte stands first)
  // A single trailing backslash is dropped, so "\a\" resolves the same as "\a".
  if (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  if (rest.empty()) return zk::kOk;  // "\\": the root with its trailing backslash
  FolderNode* node = &root;
  FolderNode* parent = nullptr;
  size_t index = 0;
  uint32_t depth = 0;
  for (;;) {
    size_t cut = rest.find('\\');
    std::string_view part = rest.substr(0, cut);
    size_t i = FindFolderIndex(*node, part);
    if (i == node->subfolders.size()) return zk::kNotFound;
    // The chain records each folder before the walk descends into it, so it ends at the node's
    // parent. Example: for "\a\b" the chain is root, then a, and the depth is 2.
    if (wantChain) out.chain.push_back(node);
    parent = node;
    index = i;
    node = node->subfolders[i].get();
    ++depth;
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  out.node = node;
  out.parent = parent;
  out.index = index;
  out.depth = depth;
  return zk::kOk;
}

SplitResult SplitPath(const char* path) {
  SplitResult r;
  if (!path) return r;
  // Example: "\x" gives folder "\" and name "x", while "a\b" gives folder "a" and name "b". A path
  // ending in "\" gives an empty name.
  const char* slash = std::strrchr(path, '\\');
  if (!slash) {
    r.name = path;
  } else {
    r.name = slash + 1;
    r.folder = slash == path ? std::string("\\") : std::string(path, size_t(slash - path));
  }
  return r;
}

std::string DiskName(const char* diskPath) {
  const char* slash = std::strrchr(diskPath, '/');
  return slash ? std::string(slash + 1) : std::string(diskPath);
}

}  // namespace zk::engine
