/*
 * Safe keeps a catalogue of folders and files as an in-memory tree and stores each file's data in
 * a numbered flow of the container whose flow control LoadCatalogue or SaveCatalogue keeps; flow 1
 * holds the catalogue. One of those two must come first, since most operations need flows_, and
 * both reset the tree and the current folder. Edits change only the tree and the flows until
 * Commit flushes newly extracted disk files, writes the catalogue, packs the flows and has the
 * provider save the container. Most public calls run inside Guard, and paths resolve against the
 * current folder once one is set.
 */
#include "Safe.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "Wipe.h"
#include "EngineFactories.h"
#include "KeysCommon.h"
#include "SafeCatalogue.h"
#include "EngineCommon.h"
#include "FileReplacement.h"

namespace zk::engine {

namespace {

constexpr uint32_t kCompressed = 1;     // flags bit 0: the flow holds arc.Lzpxj's coding
// Files of this size (2^31 bytes) or larger are refused when added, so an added file's size fits
// the entry's 32-bit field.
constexpr uint64_t kMaxFileSize = 0x80000000ull;

// Every operation runs through zk::Guard: memory running out inside the
// tree becomes -4.
using zk::Guard;

// Passes a copy's reports on; the answers to its first (0) and last (100)
// report are not looked at: they are notices.
class EndsAsNotices final : public zk::ToolkitObject<EndsAsNotices, zk::IProgress> {
 public:
  static constexpr const char* kClassId = "local.kiv.SafeProgress";
  static constexpr zk::InterfaceSlot kInterfaces[] = {{zk::id::ArcIProgress, 0}};
  void Bind(zk::IProgress* progress) { progress_ = progress; }
  // Every report reaches the wrapped progress; only the answers at 0 and 100 become kOk, so a
  // cancel answered to the final report cannot fail a copy that has already finished.
  StatusCode OnProgress(int32_t percent) override {
    const StatusCode st = progress_->OnProgress(percent);
    return percent == 0 || percent == 100 ? zk::kOk : st;
  }

 private:
  zk::IProgress* progress_ = nullptr;
};

// Replaces a kept interface by the one `source` answers (none for a null
// source); the same pointer again changes nothing.
template <class T>
void Keep(zk::IBase* source, const char* interfaceId, T** kept) {
  // fresh stays null when source is null or answers no such interface, and then the kept interface
  // is released and cleared.
  T* fresh = nullptr;
  if (source) {
    void* p = nullptr;
    if (source->QueryInterface(interfaceId, &p) == zk::kOk) fresh = static_cast<T*>(p);
  }
  // QueryInterface added a reference to the pointer already kept, so that extra one is dropped and
  // the kept reference stays.
  if (fresh && fresh == *kept) {
    fresh->Release();
    return;
  }
  if (*kept) (*kept)->Release();
  *kept = fresh;
}

// Copies a stream to its end, reporting 0, rising whole percentages and
// 100; a non-zero answer to a percentage between 0 and 100 stops the copy
// with that answer. Callers run it under Guard.
StatusCode CopyReported(zk::IFileStrem* source, zk::IStream* target, zk::IProgress* progress) {
  // The wrapper exists only when a progress is given; without one CopyWithProgress gets null.
  Held<EndsAsNotices> notices;
  if (progress) {
    notices.p = EndsAsNotices::Create();
    if (!notices.p) return zk::kNoMemory;
    notices->Bind(progress);
  }
  return CopyWithProgress(source, target, 0, notices.p);
}

}  // namespace

// The root is the folder named by a single backslash.
Safe::Safe() { root_.name = "\\"; }

Safe::~Safe() {
  // Disk files extracted since the last Commit are flushed before the object goes; the result is
  // not checked.
  if (!unsynced_.empty()) SyncFiles(unsynced_);
  zk::ReleaseAndNull(flows_);
  zk::ReleaseAndNull(fs_);
  zk::ReleaseAndNull(arc_);
  zk::ReleaseAndNull(provider_);
  zk::ReleaseAndNull(container_);
}

// AddRef comes before the old reference is dropped, so passing the kept file system again cannot
// free it in between.
void Safe::UseFileSystem(zk::IFileSystem* fs) {
  if (fs) fs->AddRef();
  zk::ReleaseAndNull(fs_);
  fs_ = fs;
}

StatusCode Safe::Resolve(const char* path, Resolved& out, bool wantChain) {
  // The current folder takes part only once ChangeFolder has set one.
  return ResolveFolder(root_, path, hasCurrent_ ? &current_ : nullptr, out, wantChain);
}

StatusCode Safe::FindFile(const char* path, Found& out) {
  SplitResult split = SplitPath(path);
  StatusCode st = Resolve(split.folder.c_str(), out.folder);
  if (st != zk::kOk) return st;
  // Any index at or past the file count means no match, which becomes kNotFound.
  out.index = FindFileIndex(*out.folder.node, split.name);
  return out.index < out.folder.node->files.size() ? zk::kOk : zk::kNotFound;
}

StatusCode Safe::MakeHelpers() {
  // Only missing helpers are made, so a file system given to UseFileSystem is kept.
  if (!fs_) {
    StatusCode st = CreateFace(zk::id::FosFileSys, zk::id::StreamIFileSystem, &fs_);
    if (st != zk::kOk) return st;
  }
  if (!arc_) {
    StatusCode st = CreateFace(zk::id::ArcLzpxj, zk::id::ArcIArc, &arc_);
    if (st != zk::kOk) return st;
  }
  return zk::kOk;
}

StatusCode Safe::StoredSize(const FileEntry& e, uint32_t* out) {
  *out = e.size;
  // An uncompressed entry stores exactly its size; a compressed one stores what its flow holds,
  // cut to 32 bits.
  if (!(e.flags & kCompressed)) return zk::kOk;
  ZK_REQUIRE(flows_, zk::id::StreamIFlowControl);
  Held<zk::IFileStrem> flow;
  StatusCode st = flows_->OpenFlow(e.flow, &flow);
  if (st != zk::kOk) return st;
  // A flow answered with kOk but null is treated as memory running out.
  if (!flow.p) return zk::kNoMemory;
  uint64_t size = 0;
  st = flow->GetSize(&size);
  if (st == zk::kOk) *out = static_cast<uint32_t>(size);
  return st;
}

StatusCode Safe::FillInfo(const FileEntry& e, zk::SafeFileInfo* info) {
  if (!info) return zk::kOk;
  uint32_t stored = 0;
  StatusCode st = StoredSize(e, &stored);
  if (st != zk::kOk) return st;
  info->size = e.size;
  info->storedSize = stored;
  info->flags = e.flags;
  info->created = LocalCalendar(e.created);
  info->modified = LocalCalendar(e.modified);
  return zk::kOk;
}

StatusCode Safe::Restore(const FileEntry& e, zk::IStream* target, zk::IProgress* progress) {
  ZK_REQUIRE(flows_, zk::id::StreamIFlowControl);
  Held<zk::IFileStrem> flow;
  StatusCode st = flows_->OpenFlow(e.flow, &flow);
  if (st != zk::kOk) return st;
  if (!flow.p) return zk::kNoMemory;
  // Compressed data are decoded to e.size bytes with the coder reset by Init(0); plain data are
  // copied as they are.
  if (e.flags & kCompressed) {
    ZK_REQUIRE(arc_, zk::id::ArcIArc);
    st = arc_->Init(0);
    if (st == zk::kOk) st = arc_->Decode(e.size, flow.p, target, progress);
    return st;
  }
  return CopyReported(flow.p, target, progress);
}

void Safe::DropFlows(const FolderNode& node) {
  ZK_REQUIRE(flows_, zk::id::StreamIFlowControl);
  // Every file ForEachFile visits under node loses its flow; entries naming flow 0 hold none, and
  // DeleteFlow's status is not looked at.
  ForEachFile(node, [this](const FileEntry& e) {
    if (e.flow != 0) flows_->DeleteFlow(e.flow);
  });
}

// ---------------------------------------------------------------------------
// kiv.ISafe

StatusCode Safe::AddFile(const char* folderPath, const char* diskPath, uint32_t flags, zk::IProgress* progress) {
  return Guard([&]() -> StatusCode { return DoAddFile(folderPath, diskPath, flags, progress); });
}

// Checks run before anything is written: a valid name, no folded match in the folder, the disk
// times and a size under kMaxFileSize. Only then is a flow created and filled, and that flow goes
// again if anything later fails.
StatusCode Safe::DoAddFile(const char* folderPath, const char* diskPath, uint32_t flags, zk::IProgress* progress) {
  Resolved folder;
  StatusCode st = Resolve(folderPath, folder);
  if (st != zk::kOk) return st;
  if (!diskPath) return zk::kInvalidArg;
  FileEntry entry;
  entry.name = DiskName(diskPath);
  if ((st = CheckNewName(entry.name.c_str())) != zk::kOk) return st;
  if (FindFileFolded(*folder.node, entry.name) < folder.node->files.size()) return zk::kAlreadyExists;
  ZK_REQUIRE(fs_, zk::id::StreamIFileSystem);
  ZK_REQUIRE(flows_, zk::id::StreamIFlowControl);
  // The times are read from the path and stored with the entry, for DoExtractFile to put back on
  // the extracted file.
  if ((st = fs_->GetFileTimes(diskPath, &entry.created, &entry.modified)) != zk::kOk) return st;
  Held<zk::IFileStrem> file;
  if ((st = fs_->OpenFile(diskPath, 0x8000, &file)) != zk::kOk) return st;
  if (!file.p) return zk::kNoMemory;
  uint64_t size = 0;
  if ((st = file->GetSize(&size)) != zk::kOk) return st;
  if (size >= kMaxFileSize) return zk::kTooMuch;
  entry.size = static_cast<uint32_t>(size);
  entry.flags = flags;
  entry.flow = flows_->NextFlowNumber();
  {
    // The flow is closed at the end of this block, before the tree changes or the flow is deleted.
    Held<zk::IFileStrem> flow;
    if ((st = flows_->CreateFlow(entry.flow, &flow)) != zk::kOk) return st;
    if (!flow.p) {
      st = zk::kNoMemory;
    } else if (flags & kCompressed) {
      ZK_REQUIRE(arc_, zk::id::ArcIArc);
      st = arc_->Init(0);
      if (st == zk::kOk) st = arc_->Encode(file.p, flow.p, progress, entry.size);
    } else {
      st = CopyReported(file.p, flow.p, progress);
    }
  }
  // Room for the entry is made before the tree changes, so that the
  // insertion itself cannot fail.
  std::unique_ptr<FileEntry> node;
  if (st == zk::kOk) {
    st = Guard([&]() -> StatusCode {
      folder.node->files.reserve(folder.node->files.size() + 1);
      node = std::make_unique<FileEntry>(entry);
      return zk::kOk;
    });
  }
  if (st != zk::kOk) {
    // No flow is left behind that no entry names.
    flows_->DeleteFlow(entry.flow);
    return st;
  }
  InsertFile(*folder.node, std::move(node));
  return zk::kOk;
}

StatusCode Safe::CopyFile(const char* filePath, const char* newFilePath, zk::IProgress* progress) {
  return Guard([&]() -> StatusCode { return DoCopyFile(filePath, newFilePath, progress); });
}

// The copy keeps the source's size, flags and times and gets a new flow with the same stored
// bytes: a compressed file is copied still compressed, with no decode or encode.
StatusCode Safe::DoCopyFile(const char* filePath, const char* newFilePath, zk::IProgress* progress) {
  Found source;
  StatusCode st = FindFile(filePath, source);
  if (st != zk::kOk) return st;
  if (!newFilePath) return zk::kInvalidArg;
  SplitResult split = SplitPath(newFilePath);
  if ((st = CheckNewName(split.name.c_str())) != zk::kOk) return st;
  Resolved target;
  if ((st = Resolve(split.folder.c_str(), target)) != zk::kOk) return st;
  if (FindFileFolded(*target.node, split.name) < target.node->files.size()) return zk::kAlreadyExists;
  ZK_REQUIRE(flows_, zk::id::StreamIFlowControl);
  FileEntry copy = *source.entry();
  copy.name = std::move(split.name);
  {
    Held<zk::IFileStrem> from;
    if ((st = flows_->OpenFlow(copy.flow, &from)) != zk::kOk) return st;
    if (!from.p) return zk::kNoMemory;
    // The new number is taken only after the source flow is open, because copy.flow named the
    // source until then.
    copy.flow = flows_->NextFlowNumber();
    Held<zk::IFileStrem> to;
    if ((st = flows_->CreateFlow(copy.flow, &to)) != zk::kOk) return st;
    st = to.p ? CopyReported(from.p, to.p, progress) : zk::kNoMemory;
  }
  // Room for the entry is made before the tree changes, so that the
  // insertion itself cannot fail.
  std::unique_ptr<FileEntry> node;
  if (st == zk::kOk) {
    st = Guard([&]() -> StatusCode {
      target.node->files.reserve(target.node->files.size() + 1);
      node = std::make_unique<FileEntry>(copy);
      return zk::kOk;
    });
  }
  if (st != zk::kOk) {
    flows_->DeleteFlow(copy.flow);
    return st;
  }
  InsertFile(*target.node, std::move(node));
  return zk::kOk;
}

uint32_t Safe::GetFileCount(const char* folderPath) {
  Resolved folder;
  StatusCode st = Guard([&]() -> StatusCode { return Resolve(folderPath, folder); });
  // A path that does not resolve gives 0, the same answer as an empty folder.
  return st == zk::kOk ? static_cast<uint32_t>(folder.node->files.size()) : 0;
}

uint32_t Safe::GetFolderCount(const char* folderPath) {
  Resolved folder;
  StatusCode st = Guard([&]() -> StatusCode { return Resolve(folderPath, folder); });
  return st == zk::kOk ? static_cast<uint32_t>(folder.node->subfolders.size()) : 0;
}

StatusCode Safe::CreateFolder(const char* parentPath, const char* name) {
  return Guard([&]() -> StatusCode {
    StatusCode st = CheckNewName(name);
    if (st != zk::kOk) return st;
    Resolved parent;
    if ((st = Resolve(parentPath, parent)) != zk::kOk) return st;
    if (FindFolderFolded(*parent.node, name) < parent.node->subfolders.size()) return zk::kAlreadyExists;
    // Example: a parent at depth kMaxDepth - 1 takes one more folder; a parent at kMaxDepth is
    // refused with kTooMuch.
    if (parent.depth + 1 > kMaxDepth) return zk::kTooMuch;
    std::unique_ptr<FolderNode> node(new FolderNode);
    node->name = name;
    InsertFolder(*parent.node, std::move(node));
    return zk::kOk;
  });
}

StatusCode Safe::DeleteFile(const char* filePath) {
  return Guard([&]() -> StatusCode {
    Found found;
    StatusCode st = FindFile(filePath, found);
    if (st != zk::kOk) return st;
    ZK_REQUIRE(flows_, zk::id::StreamIFlowControl);
    const uint32_t flow = found.entry()->flow;
    // An entry that names no flow (or one the container does not hold)
    // has no data to lose: it goes all the same.
    if (flow != 0) {
      st = flows_->DeleteFlow(flow);
      // Any other failure keeps the entry, so the file stays reachable with its data.
      if (st != zk::kOk && st != zk::kNotFound) return st;
    }
    auto& files = found.folder.node->files;
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(found.index));
    return zk::kOk;
  });
}

StatusCode Safe::DeleteFolder(const char* folderPath) {
  return Guard([&]() -> StatusCode {
    if (!folderPath) return zk::kInvalidArg;
    Resolved folder;
    StatusCode st = Resolve(folderPath, folder);
    if (st != zk::kOk) return st;
    // The root has no parent and cannot be deleted.
    if (!folder.parent) return zk::kInvalidArg;
    DropFlows(*folder.node);
    auto& subs = folder.parent->subfolders;
    subs.erase(subs.begin() + static_cast<std::ptrdiff_t>(folder.index));
    // Refused items listed under the removed subtree are gone, so the cached list is rebuilt on
    // its next use.
    refusedStale_ = true;
    return zk::kOk;
  });
}

StatusCode Safe::GetCurrentFolder(char** pathOut) {
  if (!pathOut) return zk::kInvalidArg;
  // A string left in *pathOut is freed first; with no current folder the answer is kOk and null.
  if (*pathOut) {
    zk_free(*pathOut);
    *pathOut = nullptr;
  }
  return hasCurrent_ ? PutString(pathOut, current_) : zk::kOk;
}

StatusCode Safe::GetFileAt(const char* folderPath, uint32_t index, char** nameOut, zk::SafeFileInfo* info) {
  return Guard([&]() -> StatusCode {
    Resolved folder;
    StatusCode st = Resolve(folderPath, folder);
    if (st != zk::kOk) return st;
    // An empty folder, an index past the end and a null name pointer all give kInvalidArg.
    if (folder.node->files.empty() || index >= folder.node->files.size() || !nameOut) return zk::kInvalidArg;
    const FileEntry& e = *folder.node->files[index];
    if ((st = PutString(nameOut, e.name)) != zk::kOk) return st;
    return FillInfo(e, info);
  });
}

StatusCode Safe::GetFolderAt(const char* folderPath, uint32_t index, char** nameOut) {
  return Guard([&]() -> StatusCode {
    Resolved folder;
    StatusCode st = Resolve(folderPath, folder);
    if (st != zk::kOk) return st;
    auto& subs = folder.node->subfolders;
    if (subs.empty() || index >= subs.size() || !nameOut) return zk::kInvalidArg;
    return PutString(nameOut, subs[index]->name);
  });
}

StatusCode Safe::ExtractFile(const char* filePath, const char* diskPath, zk::IProgress* progress) {
  return Guard([&]() -> StatusCode { return DoExtractFile(filePath, diskPath, progress); });
}

StatusCode Safe::DoExtractFile(const char* filePath, const char* diskPath, zk::IProgress* progress) {
  if (!filePath) return zk::kInvalidArg;
  Found found;
  StatusCode st = FindFile(filePath, found);
  if (st != zk::kOk) return st;
  if (!diskPath) return zk::kInvalidArg;
  ZK_REQUIRE(fs_, zk::id::StreamIFileSystem);
  const FileEntry entry = *found.entry();
  // The data go to a new file beside the target, put in its place once
  // complete: a failure or a cancel leaves no half file under its name.
  // Only a file that replaces one is flushed before its rename, so that a
  // crash keeps the original; a new one is flushed with its batch.
  FileReplacement out(fs_);
  struct stat present;
  // fresh holds only when lstat fails with ENOENT; any other lstat failure counts as a file being
  // replaced, so it is flushed before the rename.
  const bool fresh = lstat(diskPath, &present) != 0 && errno == ENOENT;
  if (fresh) out.FlushLater();
  st = out.Begin(diskPath);
  if (st != zk::kOk) return st;
  st = Restore(entry, out.stream(), progress);
  if (st == zk::kOk) st = out.Commit();
  if (st != zk::kOk) return st;
  out.Abandon();
  // The path is remembered so that Commit, or the destructor, flushes it later.
  if (fresh) unsynced_.push_back(diskPath);
  // Times go on after the rename, on the final name; a failure here comes with the file already in
  // place.
  return fs_->SetFileTimes(diskPath, entry.created, entry.modified);
}

StatusCode Safe::MoveFile(const char* filePath, const char* folderPath) {
  return Guard([&]() -> StatusCode {
    Found found;
    StatusCode st = FindFile(filePath, found);
    if (st != zk::kOk) return st;
    Resolved target;
    if ((st = Resolve(folderPath, target)) != zk::kOk) return st;
    auto& from = found.folder.node->files;
    // A file moved to its own folder finds itself by name and gets kAlreadyExists.
    if (FindFileFolded(*target.node, from[found.index]->name) < target.node->files.size()) {
      return zk::kAlreadyExists;
    }
    target.node->files.reserve(target.node->files.size() + 1);  // nothing moves when this fails
    std::unique_ptr<FileEntry> entry = std::move(from[found.index]);
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(found.index));
    InsertFile(*target.node, std::move(entry));
    return zk::kOk;
  });
}

StatusCode Safe::MoveFolder(const char* folderPath, const char* targetPath) {
  return Guard([&]() -> StatusCode {
    if (!folderPath || !targetPath) return zk::kInvalidArg;
    Resolved target;
    // The target is resolved with its chain of ancestors, which the descendant test below needs.
    StatusCode st = Resolve(targetPath, target, true);
    if (st != zk::kOk) return st;
    Resolved folder;
    if ((st = Resolve(folderPath, folder)) != zk::kOk) return st;
    if (target.node == folder.node) return zk::kInvalidArg;
    if (FindFolderFolded(*target.node, folder.node->name) < target.node->subfolders.size()) {
      return zk::kAlreadyExists;
    }
    if (!folder.parent) return zk::kInvalidArg;
    // Into one of its own descendants: the subtree would be cut off the tree.
    if (std::find(target.chain.begin(), target.chain.end(), folder.node) != target.chain.end()) {
      return zk::kInvalidArg;
    }
    // Example: target depth 3 and SubtreeHeight 2 give 3 + 1 + 2 = 6, which must not exceed
    // kMaxDepth; otherwise kTooMuch.
    if (target.depth + 1 + SubtreeHeight(*folder.node) > kMaxDepth) return zk::kTooMuch;
    // Room in the target is made first, so nothing leaves the source when reserving fails.
    target.node->subfolders.reserve(target.node->subfolders.size() + 1);
    auto& subs = folder.parent->subfolders;
    std::unique_ptr<FolderNode> node = std::move(subs[folder.index]);
    subs.erase(subs.begin() + static_cast<std::ptrdiff_t>(folder.index));
    InsertFolder(*target.node, std::move(node));
    refusedStale_ = true;
    return zk::kOk;
  });
}

StatusCode Safe::RenameFile(const char* filePath, const char* newName) {
  return Guard([&]() -> StatusCode {
    if (!newName) return zk::kInvalidArg;
    StatusCode st = CheckNewName(newName);
    if (st != zk::kOk) return st;
    Found found;
    if ((st = FindFile(filePath, found)) != zk::kOk) return st;
    auto& files = found.folder.node->files;
    // The folded search includes the file itself, so a new name that matches its current one gives
    // kAlreadyExists.
    if (FindFileFolded(*found.folder.node, newName) < files.size()) return zk::kAlreadyExists;
    std::string name(newName);
    std::unique_ptr<FileEntry> entry = std::move(files[found.index]);
    // Removing and reinserting places the entry where its new name sorts.
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(found.index));
    entry->name = std::move(name);
    InsertFile(*found.folder.node, std::move(entry));  // the array has room: nothing can fail
    return zk::kOk;
  });
}

StatusCode Safe::RenameFolder(const char* folderPath, const char* newName) {
  return Guard([&]() -> StatusCode {
    if (!newName) return zk::kInvalidArg;
    StatusCode st = CheckNewName(newName);
    if (st != zk::kOk) return st;
    Resolved folder;
    if ((st = Resolve(folderPath, folder)) != zk::kOk) return st;
    if (!folder.parent) return zk::kInvalidArg;
    auto& subs = folder.parent->subfolders;
    // The new name is checked among the parent's subfolders, the folder itself included.
    if (FindFolderFolded(*folder.parent, newName) < subs.size()) return zk::kAlreadyExists;
    std::string name(newName);
    std::unique_ptr<FolderNode> node = std::move(subs[folder.index]);
    subs.erase(subs.begin() + static_cast<std::ptrdiff_t>(folder.index));
    node->name = std::move(name);
    InsertFolder(*folder.parent, std::move(node));
    refusedStale_ = true;
    return zk::kOk;
  });
}

StatusCode Safe::Commit() {
  return Guard([&]() -> StatusCode {
    // Extracted files are flushed first and the list is cleared even when flushing fails, so a
    // failed flush is reported once.
    if (!unsynced_.empty()) {
      StatusCode synced = SyncFiles(unsynced_);
      unsynced_.clear();
      if (synced != zk::kOk) return synced;
    }
    ZK_REQUIRE(flows_, zk::id::StreamIFlowControl);
    // The catalogue is written into its flow before Pack, and the container is saved only after
    // both succeed.
    StatusCode st = WriteCatalogue(flows_, root_);
    if (st == zk::kOk) st = flows_->Pack();
    if (st != zk::kOk) return st;
    ZK_REQUIRE(provider_, zk::id::KivIStreamProvider);
    return provider_->Save(container_, nullptr, nullptr, 0);
  });
}

StatusCode Safe::ChangeFolder(const char* path) {
  return Guard([&]() -> StatusCode { return DoChangeFolder(path); });
}

StatusCode Safe::DoChangeFolder(const char* path) {
  Resolved check;
  // The path is first resolved as given, relative to the current folder; the string built below is
  // resolved again from the root before it is kept.
  StatusCode st = Resolve(path, check);
  if (st != zk::kOk) return st;
  std::string next;
  if (!path || !*path || std::strcmp(path, "\\") == 0) {
    next = "\\";
  } else if (path[0] == '\\') {
    next = path;
  } else {
    // Example: current \a and path b give \a\b; with no current folder, b becomes \b.
    next = hasCurrent_ && !current_.empty() ? current_ : std::string("\\");
    if (next.back() != '\\') next += '\\';
    next += path;
  }
  if ((st = ResolveFolder(root_, next.c_str(), nullptr, check)) != zk::kOk) return st;
  current_ = std::move(next);
  hasCurrent_ = true;
  return zk::kOk;
}

StatusCode Safe::FolderUp() {
  // With no current folder, or at the root, nothing changes.
  if (!hasCurrent_ || current_.empty() || current_ == "\\") return zk::kOk;
  // The last "\" before the final byte, so that a trailing one is skipped.
  size_t cut = current_.find_last_of('\\', current_.size() - 2);
  // Example: \a\b cuts at 2 and becomes \a; \a finds its backslash at 0 and clears the current
  // folder, which means the root again.
  if (cut == std::string::npos || cut == 0) {
    current_.clear();
    hasCurrent_ = false;
  } else {
    current_.resize(cut);
  }
  return zk::kOk;
}

StatusCode Safe::GetFileInfo(const char* folderPath, const char* fileName, zk::SafeFileInfo* info) {
  return Guard([&]() -> StatusCode {
    if (!fileName) return zk::kInvalidArg;
    Resolved folder;
    StatusCode st = Resolve(folderPath, folder);
    if (st != zk::kOk) return st;
    size_t i = FindFileIndex(*folder.node, fileName);
    if (i == folder.node->files.size()) return zk::kNotFound;
    return FillInfo(*folder.node->files[i], info);
  });
}

StatusCode Safe::GetFolderStats(const char* folderPath, uint32_t* foldersOut, uint32_t* filesOut,
                                uint32_t* totalSizeOut, uint32_t* totalStoredOut) {
  return Guard([&]() -> StatusCode {
    uint32_t folders = 0, files = 0, size = 0, stored = 0;
    auto put = [&] {
      if (foldersOut) *foldersOut = folders;
      if (filesOut) *filesOut = files;
      if (totalSizeOut) *totalSizeOut = size;
      if (totalStoredOut) *totalStoredOut = stored;
    };
    // Zeros are put out first, so a path that does not resolve leaves every given output at 0.
    put();
    Resolved folder;
    StatusCode st = Resolve(folderPath, folder);
    if (st != zk::kOk) return st;
    // The sums are 32-bit, as the record is, and wrap.
    struct Walk {
      Safe& safe;
      uint32_t &folders, &files, &size, &stored;
      void operator()(const FolderNode& node) {
        for (const auto& p : node.files) {
          const FileEntry& e = *p;
          ++files;
          size += e.size;
          uint32_t s = e.size;
          // A compressed entry counts its flow's size; one with no flow, or whose flow size cannot
          // be read, counts its plain size.
          if ((e.flags & kCompressed) && e.flow != 0 && safe.StoredSize(e, &s) != zk::kOk) s = e.size;
          stored += s;
        }
        for (const auto& sub : node.subfolders) {
          ++folders;
          (*this)(*sub);
        }
      }
    };
    Walk{*this, folders, files, size, stored}(*folder.node);
    put();
    return zk::kOk;
  });
}

StatusCode Safe::ReadFile(const char* filePath, char** dataOut, zk::IProgress* progress) {
  return Guard([&]() -> StatusCode { return DoReadFile(filePath, dataOut, progress); });
}

// The file is restored into a memory stream and a 0 byte is appended, so the caller gets the
// contents as a terminated string; once SetBuffer gives the stream no buffer, the block is handed
// to the caller.
StatusCode Safe::DoReadFile(const char* filePath, char** dataOut, zk::IProgress* progress) {
  if (!filePath || !dataOut) return zk::kInvalidArg;
  // A string left in *dataOut is freed first, so a failure leaves it null.
  if (*dataOut) {
    zk_free(*dataOut);
    *dataOut = nullptr;
  }
  Found found;
  StatusCode st = FindFile(filePath, found);
  if (st != zk::kOk) return st;
  const FileEntry entry = *found.entry();
  Held<zk::IMemStream> mem;
  if ((st = CreateFace(zk::id::StorageMemStream, zk::id::StreamIMemStream, &mem)) != zk::kOk) return st;
  Held<zk::IFileStrem> stream;
  if ((st = mem->QueryInterface(zk::id::StreamIFileStrem, reinterpret_cast<void**>(&stream))) != zk::kOk) {
    return st;
  }
  st = Restore(entry, stream.p, progress);
  if (st == zk::kOk) st = stream->Seek(0, zk::kSeekEnd);
  if (st == zk::kOk) {
    const uint8_t zero = 0;
    st = stream->Write(&zero, 1);
  }
  uint32_t size = 0;
  void* block = mem->GetBuffer(&size);
  if (st != zk::kOk) {
    zk::Wipe(block, size);  // the part restored so far
    return st;
  }
  mem->SetBuffer(nullptr, 0, 0);
  *dataOut = static_cast<char*>(block);
  return zk::kOk;
}

// ---------------------------------------------------------------------------
// kiv.ISetProvider, kiv.ISafeCallback

StatusCode Safe::SetProvider(zk::IBase* source) {
  // The provider is needed only by Commit.
  Keep(source, zk::id::KivIStreamProvider, &provider_);
  return zk::kOk;
}

StatusCode Safe::KeepSources(zk::IBase* flowControlSource, zk::IBase* containerStreamSource) {
  Keep(flowControlSource, zk::id::StreamIFlowControl, &flows_);
  Keep(containerStreamSource, zk::id::StreamIFileStrem, &container_);
  return zk::kOk;
}

StatusCode Safe::SaveCatalogue(zk::IBase* flowControlSource, zk::IBase* containerStreamSource) {
  return Guard([&]() -> StatusCode {
    KeepSources(flowControlSource, containerStreamSource);
    ZK_REQUIRE(flows_, zk::id::StreamIFlowControl);
    {
      Held<zk::IFileStrem> flow;
      StatusCode st = flows_->CreateFlow(1, &flow);
      if (st != zk::kOk) return st;
    }
    StatusCode st = MakeHelpers();
    if (st != zk::kOk) return st;
    // The tree and the current folder are reset only after the flow and the helpers exist.
    root_ = FolderNode{};
    root_.name = "\\";
    refusedStale_ = true;
    current_.clear();
    hasCurrent_ = false;
    return WriteCatalogue(flows_, root_);
  });
}

StatusCode Safe::LoadCatalogue(zk::IBase* flowControlSource, zk::IBase* containerStreamSource) {
  return Guard([&]() -> StatusCode {
    KeepSources(flowControlSource, containerStreamSource);
    ZK_REQUIRE(flows_, zk::id::StreamIFlowControl);
    // State is reset before reading, so a catalogue that fails to load leaves an empty tree and no
    // current folder.
    root_ = FolderNode{};
    refusedStale_ = true;
    current_.clear();
    hasCurrent_ = false;
    StatusCode st;
    {
      Held<zk::IFileStrem> flow;
      st = flows_->OpenFlow(1, &flow);
      if (st != zk::kOk) return st;
      if (!flow.p) return zk::kNoMemory;
      st = ReadCatalogue(flow.p, root_, flows_);
    }
    if (st == zk::kOk) st = MakeHelpers();
    return st;
  });
}

// ---------------------------------------------------------------------------
// kiv.ISafeRefused

void Safe::ListRefused() {
  // The list is rebuilt only after a change marked it stale; each item carries the path of the
  // folder holding it, such as \a\b for folder b inside a.
  if (!refusedStale_) return;
  std::vector<RefusedItem> list;
  struct Walk {
    std::vector<RefusedItem>& list;
    void operator()(const FolderNode& node, const std::string& path) {
      for (const RefusedFile& r : node.refusedFiles) list.push_back({path, r.entry.name, false, r.reason});
      for (const RefusedFolder& r : node.refusedFolders) list.push_back({path, r.node->name, true, r.reason});
      for (const auto& sub : node.subfolders) {
        (*this)(*sub, (path == "\\" ? path : path + "\\") + sub->name);
      }
    }
  };
  Walk{list}(root_, "\\");
  refused_ = std::move(list);
  refusedStale_ = false;
}

uint32_t Safe::GetRefusedCount() {
  StatusCode st = Guard([&]() -> StatusCode {
    ListRefused();
    return zk::kOk;
  });
  // A failure while building the list gives 0.
  return st == zk::kOk ? static_cast<uint32_t>(refused_.size()) : 0;
}

StatusCode Safe::GetRefusedAt(uint32_t index, char** folderPathOut, char** nameOut, uint32_t* nameLengthOut,
                              int32_t* isFolderOut, int32_t* reasonOut) {
  return Guard([&]() -> StatusCode {
    ListRefused();
    // The index counts into the list as it stands now, after any rebuild.
    if (index >= refused_.size()) return zk::kInvalidArg;
    const RefusedItem& item = refused_[index];
    StatusCode st = zk::kOk;
    // Outputs left null are skipped; the numbers are written only after both strings were copied.
    if (folderPathOut) st = PutString(folderPathOut, item.folder);
    if (st == zk::kOk && nameOut) st = PutString(nameOut, item.name);
    if (st != zk::kOk) return st;
    if (nameLengthOut) *nameLengthOut = static_cast<uint32_t>(item.name.size());
    if (isFolderOut) *isFolderOut = item.isFolder ? 1 : 0;
    if (reasonOut) *reasonOut = item.reason;
    return zk::kOk;
  });
}

StatusCode MakeSafe(ISafe** out) {
  // A null out gives kInvalidArg; a failed Create gives kNoMemory with a null *out.
  if (!out) return kInvalidArg;
  *out = Safe::Create();
  return *out ? kOk : kNoMemory;
}

}  // namespace zk::engine
