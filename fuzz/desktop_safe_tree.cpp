// The safe's tree walk (desktop/SafeTreeUnit) extracting an in-memory safe
// whose names are arbitrary bytes into a fresh folder that already holds
// files, dangling links, links to a folder elsewhere and folders of names
// from the input: nothing is ever made outside the target (the folder
// around it keeps exactly what it had), every file written lies inside the
// target under its own bytes, and when no name holds a "\" every file of
// the safe is accounted for once.
//
// Input: records of one operation byte, then a length byte and that many
// name bytes (a NUL byte, which the engine never hands out, taken as 0x01):
//   op % 6 == 0  a folder, entered;   1  back to the parent folder;
//             2  a file of the current folder (its bytes: its name);
//             3  a file at the target's top, 4 a dangling link there,
//             5  a link there to the folder beside the target.
// Each replace question takes its answer (yes, no, cancel) from the next
// byte of the input, from the start again once used up.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "desktop/SafeTreeUnit.h"
#include "desktop/testing/FakeSafeTree.h"
#include "zk5main.h"

namespace kiv {
// The program's runtime binding, here the runtime linked in.
void ToolkitFree(void* pointer) { zk_free(pointer); }
}  // namespace kiv

namespace {

namespace fs = std::filesystem;

struct Answers : kiv::SafeTreeUser {
  const uint8_t* data;
  size_t size;
  size_t next = 0;
  kiv::ReplaceAnswer Next() {
    const uint8_t b = size ? data[next++ % size] : 0;
    return b % 3 == 0 ? kiv::ReplaceAnswer::kYes : b % 3 == 1 ? kiv::ReplaceAnswer::kNo : kiv::ReplaceAnswer::kCancel;
  }
  kiv::ReplaceAnswer ReplaceOnDisk(const std::string&, const zk::SafeFileInfo&, const std::string&) override {
    return Next();
  }
  kiv::ReplaceAnswer ReplaceInSafe(const std::string&, const std::string&, const zk::SafeFileInfo&) override {
    return Next();
  }
};

using Folder = desktoptest::FakeSafeTree::Folder;

// The files of a folder's subtree; ambiguous is set when a path cannot
// name each entry alone (a name holding "\\", an empty folder name, the
// same bytes twice in a folder), which an engine's tree never holds.
void Count(const Folder& f, uint32_t& files, bool& ambiguous) {
  std::set<std::string> seen;
  for (const auto& file : f.files) {
    ++files;
    if (file.name.find('\\') != std::string::npos || !seen.insert(file.name).second) ambiguous = true;
  }
  seen.clear();
  for (const auto& sub : f.folders) {
    if (sub.name.empty() || sub.name.find('\\') != std::string::npos || !seen.insert(sub.name).second)
      ambiguous = true;
    Count(sub, files, ambiguous);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* safe = new desktoptest::FakeSafeTree();
  char tmpl[] = "/tmp/kivfuzz-tree.XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  const fs::path around = tmpl, target = around / "target", beside = around / "beside";
  fs::create_directory(target);
  fs::create_directory(beside);

  std::vector<Folder*> stack{&safe->root};
  size_t at = 0, records = 0;
  while (at + 2 <= size && records++ < 64) {
    const uint8_t op = data[at] % 6;
    const size_t n = std::min<size_t>(data[at + 1], size - at - 2);
    std::string name(reinterpret_cast<const char*>(data + at + 2), n);
    for (char& c : name)
      if (c == 0) c = 1;
    at += 2 + n;
    switch (op) {
      case 0:
        if (stack.size() < 8) {
          stack.back()->folders.push_back({name, {}, {}});
          stack.push_back(&stack.back()->folders.back());
        }
        break;
      case 1:
        if (stack.size() > 1) stack.pop_back();
        break;
      case 2:
        stack.back()->files.push_back({name, name, 0});
        break;
      default: {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) break;
        const fs::path p = target / name;
        std::error_code ec;
        if (fs::exists(fs::symlink_status(p, ec))) break;  // never through a link made before
        if (op == 3) std::ofstream(p, std::ios::binary) << "there before";
        else if (op == 4) fs::create_symlink(around / "nothing", p, ec);
        else fs::create_directory_symlink(beside, p, ec);
      }
    }
  }
  uint32_t files = 0;
  bool ambiguous = false;
  Count(safe->root, files, ambiguous);
  std::vector<kiv::SafeTreeItem> items;
  for (const auto& f : safe->root.folders) items.push_back({f.name, true});
  for (const auto& f : safe->root.files) items.push_back({f.name, false});
  std::vector<std::string> aroundBefore;
  for (const auto& e : fs::directory_iterator(around)) aroundBefore.push_back(e.path().string());
  std::sort(aroundBefore.begin(), aroundBefore.end());
  if (aroundBefore.size() != 2) std::abort();

  Answers answers;
  answers.data = data;
  answers.size = size;
  const kiv::SafeTreeResult r = kiv::ExtractTree(safe, "\\", items, target.string(), answers, nullptr);

  // Outside the target: the same entries, the folder beside still empty.
  std::vector<std::string> aroundAfter;
  for (const auto& e : fs::directory_iterator(around)) aroundAfter.push_back(e.path().string());
  std::sort(aroundAfter.begin(), aroundAfter.end());
  if (aroundAfter != aroundBefore || !fs::is_empty(beside)) std::abort();
  // Every file written is a regular file inside the target.
  for (const std::string& w : r.written) {
    std::string rel = w.substr(1);
    for (char& c : rel)
      if (c == '\\') c = '/';
    struct stat st {};
    if (::lstat((target / rel).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
  }
  if (!ambiguous && r.Total() != files) std::abort();
  if (r.Total() < r.written.size()) std::abort();

  fs::remove_all(around);
  safe->Release();
  return 0;
}
