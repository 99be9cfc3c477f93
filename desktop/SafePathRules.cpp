/*
 * Applies string rules to safe paths, which use the backslash separator. SafeFolderPath normalises
 * a folder to exactly one trailing separator, and joining, comparing and the subtree test all work
 * on that form. The rest checks names before they are written to disk and matches extensions
 * against a list.
 */
#include "desktop/SafePathRules.h"

#include <algorithm>
#include <cctype>

namespace kiv {

namespace {

std::string TrimTrailing(std::string p) {
  while (!p.empty() && p.back() == kSafeSeparator) p.pop_back();
  return p;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// ".EXT" of the last name of a disk path, upper-cased; empty when none.
std::string UpperExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder name, so "/d.x/file" has no extension, while
  // "a.tar.gz" gives ".GZ".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Upper(path.substr(dot));
}

}  // namespace

std::string SafeJoin(const std::string& folder, const std::string& name) {
  size_t start = 0;
  while (start < name.size() && name[start] == kSafeSeparator) ++start;
  // Leading separators of name are dropped, so joining "\A" with "\b" gives "\A\b".
  return SafeFolderPath(folder) + name.substr(start);
}

std::string SafeFolderPath(const std::string& path) {
  return TrimTrailing(path) + kSafeSeparator;
}

bool SameSafeFolder(const std::string& a, const std::string& b) {
  return SafeFolderPath(a) == SafeFolderPath(b);
}

bool SafeFolderWithin(const std::string& folder, const std::string& ancestor) {
  const std::string f = SafeFolderPath(folder), a = SafeFolderPath(ancestor);
  // The trailing separator makes the prefix test match whole names: "\A\B" is within "\A", but
  // "\AB" is not, because "\AB\" does not start with "\A\". The test is case-sensitive.
  return f.compare(0, a.size(), a) == 0;
}

bool ValidDiskName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 3 keeps the NUL in the set; a set built from a plain C string would end before it.
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool CompressedExtension(const std::string& path, const std::vector<std::string>& extensions) {
  const std::string ext = UpperExtension(path);
  if (ext.empty()) return false;
  // ext keeps its dot, so an entry matches only when it is written with the dot, in either case.
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const std::string& e) { return Upper(e) == ext; });
}

}  // namespace kiv
