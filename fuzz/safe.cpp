// A safe loaded from arbitrary catalogue bytes in flow 1: LoadCatalogue
// gives a status code or a tree on which every operation that follows
// runs without a crash, a hang or a leak; whatever the safe commits loads
// back as the same tree with the same refused entries (unless one was
// refused as a duplicate: once the entry it repeated is gone, it shows).
//
// Input: u16 length n of the catalogue, n catalogue bytes, then a script:
// each byte picks an operation, the bytes after it its arguments. Flows
// 2 to 5 hold a few bytes of the input too, so entries that name them
// have data to restore. Files are added from an in-memory file system:
// the real folder is not what is fuzzed here, and nothing is left on disk.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "ProgramFolder.h"
#include "Safe.h"
#include "kvSafeDriver.h"

namespace {

// Each call creates a new memory stream object through MustCreate; the caller holds that reference
// and must release it.
zk::IFileStrem* NewMem() { return zkfuzz::MustCreate<zk::IFileStrem>(zk::id::StorageMemStream, zk::id::StreamIFileStrem); }

// The one disk file the script adds, held in memory.
constexpr char kDiskName[] = "disk/small.txt";
// The file's content is the text without its terminating zero: OpenFile writes and GetFileSize
// reports sizeof kDiskText - 1 bytes, so a reader gets exactly the size it was told.
constexpr char kDiskText[] = "a small disk file for the safe";

// A file system that knows one path, kDiskName. Opening, timing or sizing any other path fails,
// and every other call answers kNotImplemented, so AddFile can reach only this file.
class MemFs final : public zk::ToolkitObject<MemFs, zk::IFileSystem> {
 public:
  static constexpr const char* kClassId = "fuzz.MemFs";
  static constexpr zk::InterfaceSlot kInterfaces[] = {{zk::id::StreamIFileSystem, 0}};
  // Each open fills a new stream with the text and seeks it back to 0, so the reader starts at the
  // first byte. A write or seek failure here aborts the run.
  StatusCode OpenFile(const char* path, int32_t, zk::IFileStrem** out) override {
    *out = nullptr;
    if (!path || std::strcmp(path, kDiskName) != 0) return zk::kCannotOpen;
    zk::IFileStrem* s = NewMem();
    if (s->Write(kDiskText, sizeof kDiskText - 1) != 0 || s->Seek(0, 0) != 0) std::abort();
    *out = s;
    return 0;
  }
  // Fixed times keep an added file's stored times the same on every run; a null out pointer is
  // skipped.
  StatusCode GetFileTimes(const char* path, uint32_t* created, uint32_t* modified) override {
    if (!path || std::strcmp(path, kDiskName) != 0) return zk::kInvalidArg;
    if (created) *created = 1000000000;
    if (modified) *modified = 1000000001;
    return 0;
  }
  StatusCode GetFileSize(const char* path, uint64_t* size) override {
    if (!path || std::strcmp(path, kDiskName) != 0) return zk::kInvalidArg;
    *size = sizeof kDiskText - 1;
    return 0;
  }
  // Making, deleting, listing or changing anything on this file system is refused.
  StatusCode MakeDir(const char*) override { return zk::kNotImplemented; }
  StatusCode CreateFile(const char*, int32_t, int32_t, zk::IFileStrem** out) override {
    *out = nullptr;
    return zk::kNotImplemented;
  }
  StatusCode RemoveDirTree(const char*) override { return zk::kNotImplemented; }
  StatusCode DeleteFile(const char*) override { return zk::kNotImplemented; }
  StatusCode SetFindMask(const char*) override { return zk::kNotImplemented; }
  StatusCode FindNextFile(char**, zk::FindRecord*) override { return zk::kNotImplemented; }
  StatusCode FindNextDir(char**) override { return zk::kNotImplemented; }
  StatusCode GetCurrentDir(char**) override { return zk::kNotImplemented; }
  StatusCode MakeTempName(char**) override { return zk::kNotImplemented; }
  StatusCode ChangeDir(const char*) override { return zk::kNotImplemented; }
  StatusCode GetDiskFree(uint64_t*) override { return zk::kNotImplemented; }
  StatusCode SetFileTimes(const char*, uint32_t, uint32_t) override { return zk::kNotImplemented; }
};

// Created once in LLVMFuzzerInitialize, then handed to every safe that Init makes, the reloaded
// ones included.
MemFs* g_fs = nullptr;

// Keeps the container the safe commits.
class Keeper final : public zk::ToolkitObject<Keeper, zk::IStreamProvider> {
 public:
  static constexpr const char* kClassId = "fuzz.Keeper";
  static constexpr zk::InterfaceSlot kInterfaces[] = {{zk::id::KivIStreamProvider, 0}};
  // The large flag is ignored: every stream the safe asks for lives in memory.
  StatusCode CreateStream(int32_t, zk::IFileStrem** out) override {
    *out = NewMem();
    return 0;
  }
  // Keeps only the content and ignores the extra block. It seeks to 0 first because Save stores
  // the content from its start. A short read aborts, since stored would then differ from what the
  // safe committed.
  StatusCode Save(zk::IFileStrem* content, zk::IProgress*, const void*, uint32_t) override {
    uint64_t size = 0;
    content->GetSize(&size);
    content->Seek(0, 0);
    stored.assign(size, 0);
    uint32_t got = 0;
    if (size) content->Read(stored.data(), uint32_t(size), &got);
    if (got != size) std::abort();
    return 0;
  }
  StatusCode Load(zk::IFileStrem*, uint64_t, zk::IProgress*) override { return zk::kNotImplemented; }
  StatusCode GetContentSize(uint32_t*) override { return zk::kNotImplemented; }
  // The last committed container; the commit case loads it into a second safe.
  std::vector<uint8_t> stored;
};

// Owns one safe together with the flow control and the two streams it uses. The destructor
// releases the safe first, then the flow control, then the streams.
struct Opened {
  zk::engine::Safe* safe = nullptr;
  zk::IFlowControl* flows = nullptr;
  zk::IFileStrem* container = nullptr;
  zk::IFileStrem* work = nullptr;
  ~Opened() {
    if (safe) safe->Release();
    if (flows) flows->Release();
    if (container) container->Release();
    if (work) work->Release();
  }
};

// Gives each Opened its own container stream, work stream, flow control and safe on the shared
// MemFs. The caller must still Create or Open the flows before it calls LoadCatalogue.
void Init(Opened& o) {
  o.container = NewMem();
  o.work = NewMem();
  o.flows = zkfuzz::MustCreate<zk::IFlowControl>(zk::id::StorageDynFlowCtrl, zk::id::StreamIFlowControl);
  o.safe = zk::engine::Safe::Create();
  if (!o.safe) std::abort();
  o.safe->UseFileSystem(g_fs);
}

// Every name and number of the tree, as one text.
void List(zk::ISafe* s, const std::string& path, std::string& out, int depth) {
  // A tree deeper than 2000 levels aborts instead of recursing without bound.
  if (depth > 2000) std::abort();
  // The empty path stands for the root "\\"; child paths are built as "\\name", so the root's
  // children get absolute paths.
  const char* p = path.empty() ? "\\" : path.c_str();
  uint32_t files = s->GetFileCount(p);
  for (uint32_t i = 0; i < files; ++i) {
    char* name = nullptr;
    zk::SafeFileInfo info{};
    if (s->GetFileAt(p, i, &name, nullptr) != 0 || !name) std::abort();
    out += "f:" + std::string(name) + ";";
    zk_free(name);
    (void)info;
  }
  uint32_t folders = s->GetFolderCount(p);
  for (uint32_t i = 0; i < folders; ++i) {
    char* name = nullptr;
    if (s->GetFolderAt(p, i, &name) != 0 || !name) std::abort();
    std::string n = name;
    zk_free(name);
    out += "d:" + n + "{";
    // Nested folders nest in the text: a root folder "Docs" holding a file "a" gives
    // "d:Docs{f:a;}".
    List(s, path + "\\" + n, out, depth + 1);
    out += "}";
  }
}

// The refused entries, as one text; whether one of them is a duplicate.
std::string ListRefused(zk::engine::Safe* s, bool* duplicate) {
  std::string out;
  const uint32_t n = s->GetRefusedCount();
  for (uint32_t i = 0; i < n; ++i) {
    char* folder = nullptr;
    char* name = nullptr;
    uint32_t length = 0;
    int32_t isFolder = 0, reason = 0;
    if (s->GetRefusedAt(i, &folder, &name, &length, &isFolder, &reason) != 0 || !folder || !name) std::abort();
    // The name is taken with its length so a stored NUL stays in the text. isFolder and reason are
    // written as single digits.
    out += std::string(folder) + "|" + std::string(name, length) + "|" + char('0' + isFolder) + char('0' + reason) + ";";
    if (reason == zk::kRefusedDuplicate) *duplicate = true;
    zk_free(folder);
    zk_free(name);
  }
  // One index past the count must give kInvalidArg, with every out pointer null.
  if (s->GetRefusedAt(n, nullptr, nullptr, nullptr, nullptr, nullptr) != zk::kInvalidArg) std::abort();
  return out;
}

// A cursor over the script bytes. After the end, Byte gives 0, so a pick that needs more bytes
// still completes; More tells the operation loop to stop.
class Script {
 public:
  Script(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool More() const { return i_ < n_; }
  uint8_t Byte() { return i_ < n_ ? p_[i_++] : 0; }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t i_ = 0;
};

// A folder path reached by walking down by the script's choices.
std::string PickFolder(zk::ISafe* s, Script& sc) {
  std::string path;
  // At most 8 levels down, each level consuming one script byte.
  for (int depth = 0; depth < 8; ++depth) {
    uint8_t b = sc.Byte();
    uint32_t count = s->GetFolderCount(path.empty() ? "\\" : path.c_str());
    // A byte below 64, or a folder without subfolders, stops the walk here. Otherwise b % count
    // picks the subfolder: b = 70 with 3 subfolders picks index 1.
    if (count == 0 || b < 64) break;
    char* name = nullptr;
    if (s->GetFolderAt(path.empty() ? "\\" : path.c_str(), b % count, &name) != 0) std::abort();
    path += "\\" + std::string(name);
    zk_free(name);
  }
  return path.empty() ? "\\" : path;
}

std::string PickFile(zk::ISafe* s, Script& sc) {
  std::string folder = PickFolder(s, sc);
  uint32_t count = s->GetFileCount(folder.c_str());
  // With no files in the folder, this path names no file of it, so the operation runs on a missing
  // file.
  if (count == 0) return folder + "\\none";
  char* name = nullptr;
  if (s->GetFileAt(folder.c_str(), sc.Byte() % count, &name, nullptr) != 0) std::abort();
  // At the root the folder part is dropped, so the result is "\\name" and not "\\\\name".
  std::string path = (folder == "\\" ? "" : folder) + "\\" + name;
  zk_free(name);
  return path;
}

std::string PickName(Script& sc) {
  // The list mixes valid names, names ISafe rejects (empty, ".", "..", names holding a separator)
  // and pairs that differ only in letter case, such as "a"/"A" and "Docs"/"docs".
  static const char* names[] = {"a", "A", "_b", "..", ".", "", "x\\y", "x/y", "Docs", "docs"};
  uint8_t b = sc.Byte();
  // Bytes 0 to 199 take a name from the table. Bytes 200 to 255 build a name of up to 5 raw bytes.
  if (b < 200) return names[b % std::size(names)];
  std::string n;
  for (uint8_t k = sc.Byte() % 6; k > 0; --k) n += char(sc.Byte());
  return n;
}


}  // namespace

// RTLD_NODELETE keeps the two libraries mapped for the whole run. The file system is made once
// here and shared by every input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string dir = zk::ProgramFolder();
  if (dir.empty()) std::abort();
  for (const char* lib : {"zk5storage.so", "zk5arc.so"}) {
    if (!dlopen((dir + lib).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) std::abort();
  }
  g_fs = MemFs::Create();
  if (!g_fs) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs shorter than the 2-byte length, or longer than 1 MiB, are skipped.
  if (size < 2 || size > (1 << 20)) return 0;
  // The catalogue length is little-endian and clamped to what follows it. With bytes 0x10 0x01 the
  // length is 272; in a 100-byte input it becomes 98.
  size_t catLen = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  const uint8_t* cat = data + 2;
  Script sc(cat + catLen, size - 2 - catLen);

  Opened o;
  Init(o);
  if (o.flows->Create(o.container, o.work, 0, 0, 1) != 0) std::abort();
  // Flow 1 holds the catalogue. Flows 2 to 5 each take 0 to 16 script bytes (Byte() % 17), which
  // fits bytes[16]. These bytes are consumed before any operation.
  for (uint32_t flow = 1; flow <= 5; ++flow) {
    zk::IFileStrem* s = nullptr;
    if (o.flows->CreateFlow(flow, &s) != 0 || !s) std::abort();
    if (flow == 1) {
      if (catLen) s->Write(cat, uint32_t(catLen));
    } else {
      uint8_t bytes[16];
      uint8_t n = sc.Byte() % 17;
      for (uint8_t i = 0; i < n; ++i) bytes[i] = sc.Byte();
      s->Write(bytes, n);
    }
    s->Release();
  }
  Keeper* keeper = Keeper::Create();
  StatusCode st = o.safe->LoadCatalogue(o.flows, o.container);
  o.safe->SetProvider(keeper);
  // A refused catalogue only has to fail without a crash. The keeper is released here, and the
  // Opened destructor releases the rest.
  if (st != 0) {
    keeper->Release();
    return 0;
  }
  zk::ISafe* s = o.safe;
  // A commit packs and reloads the whole container: a few per input are
  // enough to check what the operations before them did.
  int commits = 0;
  // At most 64 operations. Byte % 16 gives 0 to 13 for the operations, while 14 and 15 reach the
  // commit case.
  for (int ops = 0; sc.More() && ops < 64; ++ops) {
    switch (sc.Byte() % 16) {
      case 0: {
        std::string listing;
        List(s, "", listing, 0);
        break;
      }
      case 1: {
        char* bytes = nullptr;
        // A successful read must hand out a block, because ReadFile always ends it with a zero
        // byte.
        if (s->ReadFile(PickFile(s, sc).c_str(), &bytes, nullptr) == 0 && !bytes) std::abort();
        zk_free(bytes);
        break;
      }
      case 2: {
        // The source is picked in its own statement, so its script bytes are read before the
        // target's whatever order the compiler evaluates call arguments in.
        std::string from = PickFile(s, sc);
        s->CopyFile(from.c_str(), (PickFolder(s, sc) + "\\" + PickName(sc)).c_str(), nullptr);
        break;
      }
      case 3: {
        std::string from = PickFile(s, sc);
        s->MoveFile(from.c_str(), PickFolder(s, sc).c_str());
        break;
      }
      case 4: {
        std::string from = PickFolder(s, sc);
        s->MoveFolder(from.c_str(), PickFolder(s, sc).c_str());
        break;
      }
      case 5: s->RenameFile(PickFile(s, sc).c_str(), PickName(sc).c_str()); break;
      case 6: s->RenameFolder(PickFolder(s, sc).c_str(), PickName(sc).c_str()); break;
      case 7: s->DeleteFile(PickFile(s, sc).c_str()); break;
      case 8: s->DeleteFolder(PickFolder(s, sc).c_str()); break;
      case 9: s->CreateFolder(PickFolder(s, sc).c_str(), PickName(sc).c_str()); break;
      // Adds the only file MemFs opens; the script's low bit chooses compression with arc.Lzpxj.
      case 10: s->AddFile(PickFolder(s, sc).c_str(), kDiskName, sc.Byte() & 1, nullptr); break;
      // Adding 1 drops the leading backslash, which makes the path relative: "\\Docs" becomes
      // "Docs", and the root "\\" becomes "".
      case 11: s->ChangeFolder(PickFolder(s, sc).c_str() + (sc.Byte() & 1)); break;
      case 12: s->FolderUp(); break;
      case 13: {
        uint32_t a, b, c, d;
        s->GetFolderStats(PickFolder(s, sc).c_str(), &a, &b, &c, &d);
        zk::SafeFileInfo info;
        // The file pick is made only to consume its script bytes. GetFileAt then runs with a null
        // folder path and an index taken straight from a byte.
        std::string f = PickFile(s, sc);
        char* name = nullptr;
        s->GetFileAt(nullptr, sc.Byte(), &name, &info);
        zk_free(name);
        (void)f;
        break;
      }
      default: {
        // What the safe commits loads back as the same tree.
        if (++commits > 3 || s->Commit() != 0) break;
        std::string before, after;
        List(s, "", before, 0);
        bool duplicate = false;
        const std::string refusedBefore = ListRefused(o.safe, &duplicate);
        Opened again;
        Init(again);
        // The committed bytes go into a fresh container, rewound to 0 before Open reads them.
        again.container->Write(keeper->stored.data(), uint32_t(keeper->stored.size()));
        again.container->Seek(0, 0);
        if (again.flows->Open(again.container, again.work, 0, 0) != 0) std::abort();
        // A container this safe committed must open and load again; if either fails, the run
        // aborts.
        if (again.safe->LoadCatalogue(again.flows, again.container) != 0) std::abort();
        List(again.safe, "", after, 0);
        bool ignored = false;
        // The tree and the refused list must come back unchanged, unless a duplicate was refused;
        // in that case the reload may show that entry.
        if (!duplicate && (before != after || refusedBefore != ListRefused(again.safe, &ignored))) std::abort();
        break;
      }
    }
  }
  // Releases the keeper on the path where the catalogue loaded. The Opened destructor releases the
  // safe and its streams.
  keeper->Release();
  return 0;
}
