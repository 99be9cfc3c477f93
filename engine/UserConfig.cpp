/*
 * Chooses the settings text the program starts on and where saves of it go. PrepareUserConfig
 * reads the shipped file from the program folder and makes the private per-user folder. On first
 * start it copies the shipped text there; otherwise it reads the user's copy and checks it with
 * ConfigTextIsWhole. The chosen text becomes a ConfigFileStream whose Commit rewrites the target
 * through WritePrivateFile. When the user's file cannot be used, a note says why and the stream
 * gets no target, so saves are refused. MergeShippedNames adds shipped entries missing from the
 * user's parameters, and MigrateKeyStorage copies a key storage file out of the program folder
 * once.
 */
#include "UserConfig.h"

#include "PrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileReplacement.h"
#include "StreamCopy.h"
#include "ToolkitObject.h"
#include "UserFolders.h"

namespace zk::engine {

namespace {

// A settings file larger than this is not taken for one.
constexpr uint64_t kMaxConfigBytes = 16u << 20;

// The parameters' stream: the file's bytes in memory; only Commit touches
// the disk, writing everything beside the file and renaming it over, so a
// save that fails part-way leaves the old file as it was.
class ConfigFileStream final : public ToolkitObject<ConfigFileStream, IFileStrem> {
 public:
  static constexpr const char* kClassId = "local.kiv.ConfigFileStream";
  static constexpr InterfaceSlot kInterfaces[] = {
      {id::StreamIFileStrem, 0}, {id::StreamIStream, 0}};

  // Drops the file system reference taken by SetFileSystem.
  ~ConfigFileStream() { ReleaseAndNull(fs_); }

  // The whole content: Write grows it, SetEnd cuts or pads it, and Commit saves all of it whatever
  // the position.
  std::string data;
  // Where Commit saves. Empty means saving is refused with kAccessDenied, as for the shipped
  // fallback in PrepareUserConfig.
  std::string target;
  // The new object gets AddRef before the old one is released, so passing the current object again
  // cannot drop its last reference.
  void SetFileSystem(IFileSystem* fs) {
    if (fs) fs->AddRef();
    ReleaseAndNull(fs_);
    fs_ = fs;
  }

  // A position past the data after a Seek also counts as the end.
  StatusCode IsEnd() override { return position_ < data.size() ? kOk : kEndOfStream; }
  StatusCode Read(void* buffer, uint32_t size, uint32_t* gotOut) override {
    if (gotOut) *gotOut = 0;
    if (size == 0) return kOk;
    if (!buffer) return kInvalidArg;
    // Copies at most size bytes of what is left after the position: with 10 bytes, position 8 and
    // size 5, take is 2. Past the end take is 0 and the call still returns kOk.
    size_t take = position_ < data.size() ? std::min<size_t>(size, data.size() - position_) : 0;
    if (take) std::memcpy(buffer, data.data() + position_, take);
    position_ += take;
    if (gotOut) *gotOut = uint32_t(take);
    return kOk;
  }
  StatusCode Write(const void* bytes, uint32_t length) override {
    if (length == 0) return kOk;
    if (!bytes) return kInvalidArg;
    // The limit is checked before anything changes. Seek and Write keep position_ at most
    // kMaxConfigBytes, so the 64-bit sum cannot wrap. Writing after a Seek past the end zero-fills
    // the gap through resize.
    if (position_ + length > kMaxConfigBytes) return kTooMuch;
    return Guard([&]() -> StatusCode {
      if (data.size() < position_ + length) data.resize(position_ + length);
      std::memcpy(data.data() + position_, bytes, length);
      position_ += length;
      return kOk;
    });
  }
  StatusCode Close() override { return kOk; }
  StatusCode CopyFrom(IStream* source, uint64_t count) override {
    return CopyStream(this, source, count);
  }
  StatusCode Commit() override {
    if (target.empty()) return kAccessDenied;
    // Saves the whole buffer whatever the position; the buffer stays in memory, so Commit can be
    // repeated.
    return Guard([&] { return WritePrivateFile(fs_, target, data); });
  }
  StatusCode GetSize(uint64_t* sizeOut) override {
    if (!sizeOut) return kInvalidArg;
    *sizeOut = data.size();
    return kOk;
  }
  StatusCode GetPosition(uint64_t* positionOut) override {
    if (!positionOut) return kInvalidArg;
    *positionOut = position_;
    return kOk;
  }
  StatusCode Seek(int64_t offset, int32_t origin) override {
    // An unknown origin gives base -1, which the next check refuses.
    int64_t base = origin == kSeekSet ? 0
                   : origin == kSeekCur ? int64_t(position_)
                   : origin == kSeekEnd ? int64_t(data.size())
                                        : -1;
    // The result may not fall before 0: from base 10, offset -10 gives 0 and offset -11 is
    // refused.
    if (base < 0 || (offset < 0 && -offset > base)) return kInvalidArg;
    uint64_t to = uint64_t(base + offset);
    // Positions beyond the Write limit are refused, which keeps position_ at most kMaxConfigBytes.
    if (to > kMaxConfigBytes) return kInvalidArg;
    position_ = to;
    return kOk;
  }
  StatusCode SetEnd() override {
    return Guard([&]() -> StatusCode {
      // Cuts the data at the position, or pads it with zero bytes up to it.
      data.resize(position_);
      return kOk;
    });
  }

 private:
  // Owned reference, released in the destructor and when SetFileSystem replaces it.
  IFileSystem* fs_ = nullptr;
  uint64_t position_ = 0;
};

// The whole of a regular file (through a link) that its owner may read;
// why it failed otherwise.
bool ReadWhole(const std::string& path, std::string* text, std::string* why,
               uint64_t limit = kMaxConfigBytes) {
  // text is cleared first, but a failure after reading has started leaves the bytes read so far in
  // it.
  text->clear();
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer before fstat can refuse it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (!ok) {
    *why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    *why = "it is a folder, not a file";
    ok = false;
  } else if (!S_ISREG(st.st_mode)) {
    *why = "it is not a regular file";
    ok = false;
  } else if ((st.st_mode & S_IRUSR) == 0) {
    // Read permission taken away is respected even where it would not
    // stop the process (the superuser).
    *why = std::strerror(EACCES);
    ok = false;
  } else if (uint64_t(st.st_size) > limit) {
    *why = "it is too large";
    ok = false;
  }
  char buffer[65536];
  while (ok) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // A read cut short by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;
    } else {
      text->append(buffer, size_t(n));
      if (text->size() > limit) {
        *why = "it is too large";
        ok = false;
      }
    }
  }
  // The descriptor is closed on every path after a successful open.
  close(fd);
  return ok;
}

// ASCII letters, digits and underscore; used both to start a name and to continue it.
bool IsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The comment as Add takes it: without the line end of its last line
// (Add puts CR LF there).
std::string WithoutLastLineEnd(std::string c) {
  // Only one line end is removed: "a" with CR LF becomes "a", and "a" with two LFs keeps one LF.
  if (c.size() >= 2 && c.compare(c.size() - 2, 2, "\r\n") == 0)
    c.resize(c.size() - 2);
  else if (!c.empty() && c.back() == '\n')
    c.pop_back();
  return c;
}

}  // namespace

// Takes the mode to keep before the save, because the replacement is a new file. It writes through
// FileReplacement in pieces of at most 1 MiB, since Write takes a 32-bit length (2.5 MiB goes as
// 1, 1 and 0.5 MiB). It then commits and puts the mode on the new file. Empty bytes skip the loop
// and still commit an empty file.
StatusCode WritePrivateFile(IFileSystem* fs, const std::string& path, const std::string& bytes) {
  ZK_REQUIRE(fs, id::StreamIFileSystem);
  const unsigned mode = PrivateFileModeBeforeSave(path);
  FileReplacement file(fs);
  StatusCode rc = file.Begin(path.c_str());
  for (size_t done = 0; rc == kOk && done < bytes.size();) {
    uint32_t piece = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 20));
    rc = file.stream()->Write(bytes.data() + done, piece);
    done += piece;
  }
  if (rc == kOk) rc = file.Commit();
  // The first failing code is returned, and the mode is then not reapplied.
  if (rc != kOk) return rc;
  SetPrivateFileMode(path, mode);
  return kOk;
}

StatusCode MakeConfigStream(IFileSystem* fs, const std::string& bytes, const std::string& target,
                            IFileStrem** out) {
  // out is nulled first so it stays null on any failure.
  if (!out) return kInvalidArg;
  *out = nullptr;
  return Guard([&]() -> StatusCode {
    ConfigFileStream* s = ConfigFileStream::Create();
    if (!s) return kNoMemory;
    // The stream keeps its own copy of the text.
    s->data = bytes;
    s->target = target;
    s->SetFileSystem(fs);
    *out = s;
    return kOk;
  });
}

// Tells whether settings text looks cut off. It returns false for a NUL byte, for text that ends
// inside a name or right after "=", and for a quoted value with no closing quote. So a=1 followed
// by a line end is whole, while a=1 at the very end is not, and neither is a="b.
bool ConfigTextIsWhole(const std::string& text) {
  if (text.find('\0') != std::string::npos) return false;
  const size_t n = text.size();
  auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  size_t pos = 0;
  while (pos < n) {
    unsigned char c = at(pos);
    // A "#" wherever the scan stands skips to after the next line end.
    if (c == '#') {
      size_t lf = text.find('\n', pos);
      pos = lf == std::string::npos ? n : lf + 1;
      continue;
    }
    // Other characters are stepped over one at a time, including line ends and unquoted value text
    // the scan reaches again.
    if (!IsNameStart(c)) {
      ++pos;
      continue;
    }
    while (pos < n && (IsNameStart(at(pos)) || IsBlank(at(pos)))) ++pos;
    if (pos >= n) return false;  // ends inside a name
    // A name not followed by "=" skips to its line end, which the next pass steps over.
    if (at(pos) != '=') {
      size_t lf = text.find('\n', pos);
      pos = lf == std::string::npos ? n : lf;
      continue;
    }
    ++pos;
    while (pos < n && IsBlank(at(pos))) ++pos;
    if (pos >= n) return false;  // ends after "="
    // An unquoted value is scanned on as ordinary characters.
    if (at(pos) != '"') continue;
    // The next quote closes the value, even on a later line; there is no escape.
    size_t close = text.find('"', pos + 1);
    if (close == std::string::npos) return false;  // ends inside a value
    pos = close + 1;
  }
  return true;
}

// Gives one of three streams: the new copy of the shipped text when the user's file was absent,
// the user's text when it is whole, or the shipped text with no target plus a note. It returns
// kCannotOpen when the shipped text is needed but could not be read. out and notes must not be
// null.
StatusCode PrepareUserConfig(IFileSystem* fs, const std::string& programFolder,
                             const std::string& userFolder, UserConfig* out,
                             std::vector<std::string>* notes) {
  ZK_REQUIRE(fs, id::StreamIFileSystem);
  const std::string shipped = programFolder + kConfigFileName;
  std::string why;
  // Read in every case; a failure matters only where the shipped text is needed.
  out->shippedRead = ReadWhole(shipped, &out->shippedText, &why);
  // Shared tail of the notes for a user's file that exists but cannot be used.
  const char* const kDefaults =
      " It is left as it is: Kivora runs on the shipped settings, and changes to them are not "
      "saved until the file is mended or removed.";

  std::string problem;  // why the user's file cannot be used
  if (userFolder.empty()) {
    problem = "Kivora found no home folder for your settings.";
  } else if (FolderRefusal refused = PreparePrivateFolder(userFolder, true);
             refused != FolderRefusal::kNone) {
    const char* reason = " cannot be made.";
    if (refused == FolderRefusal::kLink) reason = " is a link, not a folder.";
    if (refused == FolderRefusal::kNotFolder) reason = " is not a folder.";
    if (refused == FolderRefusal::kOtherOwner) reason = " belongs to another user.";
    if (refused == FolderRefusal::kCannotClose) reason = " is open to others and cannot be closed.";
    problem = "Your settings folder " + userFolder + reason +
              " Kivora runs on the shipped settings, and changes to them are not saved.";
  } else {
    const std::string file = userFolder + "/" + kConfigFileName;
    struct stat st;
    // lstat, so a link, or any error other than ENOENT, counts as present and goes to the reading
    // branch, where ReadWhole gives the reason.
    if (lstat(file.c_str(), &st) != 0 && errno == ENOENT) {
      // The first start: the user's copy is the shipped file as it is.
      if (!out->shippedRead) return kCannotOpen;
      if (WritePrivateFile(fs, file, out->shippedText) != kOk) {
        problem = "Your settings file " + file +
                  " cannot be made. Kivora runs on the shipped settings, and changes to them are "
                  "not saved.";
      } else {
        out->userFile = file;
        out->madeNow = true;
        // An earlier build saved its settings into the program folder's
        // file (CR LF after every entry; the shipped file has none).
        out->fromEarlierBuild = access(programFolder.c_str(), W_OK) == 0 &&
                                out->shippedText.find("\r\n") != std::string::npos;
        if (out->fromEarlierBuild)
          notes->push_back("Your settings were copied from " + shipped + " to " + file +
                           ", where Kivora keeps them from now on. The old file is left as it "
                           "is.");
        return MakeConfigStream(fs, out->shippedText, file, &out->stream);
      }
    } else {
      std::string text;
      if (!ReadWhole(file, &text, &why)) {
        problem = "Your settings file " + file + " cannot be read (" + why + ")." + kDefaults;
      } else if (!ConfigTextIsWhole(text) || text.empty()) {
        problem = "Your settings file " + file +
                  (text.empty() ? " is empty" : " is cut short or damaged") + "." + kDefaults;
      } else {
        out->userFile = file;
        return MakeConfigStream(fs, text, file, &out->stream);
      }
    }
  }
  // Fallback: a stream without a target, so Commit refuses and the user's file stays untouched.
  if (!out->shippedRead) return kCannotOpen;
  notes->push_back(problem);
  return MakeConfigStream(fs, out->shippedText, std::string(), &out->stream);
}

// Adds every shipped entry whose name params lacks, with its comment and string value. An entry
// where any step fails is skipped. Only kNoMemory stops the loop and is returned. addedOut counts
// the entries fully added.
StatusCode MergeShippedNames(IAppParam* params, IAppParam* shipped, int* addedOut) {
  ZK_REQUIRE(params, id::ScriptIAppParam);
  ZK_REQUIRE(shipped, id::ScriptIAppParam);
  int added = 0;
  StatusCode result = kOk;
  const int32_t count = shipped->GetCount();
  for (int32_t i = 0; i < count; ++i) {
    char* name = nullptr;
    char* comment = nullptr;
    char* value = nullptr;
    // The compressed extensions are a list the options dialog deletes and
    // adds again under its own count: entries the user removed stay removed.
    if (shipped->GetName(i, &name) == kOk && name && std::strncmp(name, "arc_ext_", 8) != 0 &&
        params->GetComment(name, &comment) == kNotFound) {
      StatusCode st = shipped->GetComment(name, &comment);
      if (st == kOk) st = shipped->GetString(name, &value);
      if (st == kOk) {
        std::string c = comment ? WithoutLastLineEnd(comment) : std::string();
        // A missing comment is passed as null, not as an empty string.
        st = params->Add(name, comment ? c.c_str() : nullptr);
      }
      if (st == kOk) st = params->SetString(name, value);
      if (st == kOk) ++added;
      if (st == kNoMemory) result = st;
    }
    // Freed on every pass, whether or not the entry was added.
    zk_free(name);
    zk_free(comment);
    zk_free(value);
    if (result != kOk) break;
  }
  if (addedOut) *addedOut = added;
  return result;
}

// Copies, once, a key storage file named relative to the program folder into dataFolder. It needs
// a relative value, a regular file at the old place (stat follows links) and nothing at the new
// place. Failures to make the folder or the file system object return without a note, and the old
// file is never removed.
void MigrateKeyStorage(const std::string& programFolder, const std::string& value,
                       const std::string& dataFolder, std::vector<std::string>* notes) {
  if (value.empty() || value[0] == '/' || dataFolder.empty()) return;
  const std::string old = programFolder + value;
  const std::string now = dataFolder + "/" + value;
  struct stat st;
  if (stat(old.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Anything at the new path, even a dangling link, or an lstat error other than ENOENT, stops the
  // copy.
  if (lstat(now.c_str(), &st) == 0 || errno != ENOENT) return;
  std::string bytes, why;
  if (MakePrivateFolder(dataFolder) != kOk) return;
  // Allows up to 2 GiB, far above the settings limit.
  if (!ReadWhole(old, &bytes, &why, uint64_t(1) << 31)) {
    notes->push_back("Your key storage " + old + " cannot be read (" + why +
                     "), so it was not copied to " + now + ".");
    return;
  }
  Held<IFileSystem> fs;
  if (CreateFace(id::FosFileSys, id::StreamIFileSystem, &fs) != kOk) return;
  if (WritePrivateFile(fs, now, bytes) != kOk) {
    notes->push_back("Your key storage " + old + " could not be copied to " + now + ".");
    return;
  }
  notes->push_back("Your key storage was copied from " + old + " to " + now +
                   " (readable by you alone), where Kivora keeps it from now on. The old file is "
                   "left as it is: remove it once you no longer need it, as others may be able "
                   "to read it.");
}

}  // namespace zk::engine
