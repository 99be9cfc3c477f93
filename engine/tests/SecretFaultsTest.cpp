// Saves that fail or are cancelled at every point never cost the old
// medium: the file-system seam fails the Nth write, flush or rename of a
// save for every N, and a progress object cancels at every report; each time
// the old medium is byte for byte as it was, still opens, and no file is
// left beside it. The same for extraction to disk and for deleting a secret
// from a carrier.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "SecretFiles.h"
#include "tests/SecretTestSupport.h"

using namespace enginetest;

namespace {

struct Media {
  const char* name;
  int format;
  int carrierIndex;  // into AllCarriers(), -1 for a plain file
};
// Nine media, the plain secret file plus eight carriers. Each carrier's index selects its entry in
// AllCarriers(), and the name becomes the test's suffix through MediaName.
const Media kMedia[] = {{"File", zk::kFormatSecretFile, -1}, {"BMP", zk::kFormatBMP, 0},
                        {"PNG", zk::kFormatPNG, 1},          {"JPEG", zk::kFormatJPEG, 2},
                        {"GIF", zk::kFormatGIF, 3},          {"Text", zk::kFormatText, 4},
                        {"WAVE", zk::kFormatWAVE, 5},        {"MP3", zk::kFormatMP3, 6},
                        {"ZIP", zk::kFormatZIP, 7}};

// SetUp gives every test a medium that already holds the message "the old text" under password
// "pw". Its bytes are kept in old_ as the reference that each failed or cancelled attempt is
// compared against.
class Faults : public ::testing::TestWithParam<Media> {
 protected:
  void SetUp() override {
    LoadLibraries();
    const Media& m = GetParam();
    // A plain file is just a name in the temporary directory. A carrier comes from
    // MakeCarrierFile, whose empty result means the external tool is absent, so the test is
    // skipped rather than failed.
    path_ = m.carrierIndex < 0 ? dir_.File("s.kvs") : MakeCarrierFile(AllCarriers()[m.carrierIndex], dir_, "c");
    if (path_.empty()) GTEST_SKIP() << "the carrier's tools are missing";
    ASSERT_EQ(SaveMessage(path_, m.format, 2, 4, "pw", "the old text"), 0);
    old_ = zktest::ReadFile(path_);
  }
  // The old medium as it was and still open, nothing left beside it.
  void ExpectOldMedium(const std::set<std::string>& listing) {
    EXPECT_EQ(zktest::ReadFile(path_), old_);
    std::string text;
    EXPECT_EQ(ReadMessage(path_, GetParam().format, "pw", &text), 0);
    EXPECT_EQ(text, "the old text");
    EXPECT_EQ(Listing(dir_.path()), listing);
  }
  zktest::TempDir dir_;
  std::string path_;
  std::vector<uint8_t> old_;
};

// Raises n from 1 so the seam fails the first, second, third and later faultable operation of one
// save. Stops at the first n the save gets through whole.
TEST_P(Faults, FailingEveryWriteFlushAndRenameOfASave) {
  const int format = GetParam().format;
  const auto listing = Listing(dir_.path());
  bool saved = false;
  // 500 bounds the search. If no n below it lets the save complete, ASSERT_TRUE(saved) fails
  // instead of looping on.
  for (uint64_t n = 1; n < 500 && !saved; ++n) {
    SCOPED_TRACE(n);
    // A fresh secret is opened each round, so no state from an interrupted save carries into the
    // next attempt.
    Ref<zk::IKivSecret> secret(NewSecret());
    zk::SecretParams p = Params(0, format, 0, 0, "pw");
    Ref<zk::IBase> content;
    ASSERT_EQ(secret->Open(path_.c_str(), &p, content.out()), 0);
    Ref<zk::IMessage> message(Face<zk::IMessage>(content.get(), zk::id::KivIMessage));
    StatusCode st;
    {
      FaultPlan plan(n);
      st = message->SetText("the new text, longer than the old one");
      if (st == 0) {
        // Success under plan n means the save made fewer than n faultable operations. The Nth
        // point never came, and every earlier point has already been failed in an earlier round.
        EXPECT_LT(FaultPlan::Count(), n);
        saved = true;
      }
    }
    if (st != 0) {
      // Each injected failure must surface as this one status, not as success or as some other
      // code.
      EXPECT_EQ(st, -105);
      ExpectOldMedium(listing);
    }
  }
  ASSERT_TRUE(saved);
  std::string text;
  EXPECT_EQ(ReadMessage(path_, format, "pw", &text), 0);
  EXPECT_EQ(text, "the new text, longer than the old one");
  // After the successful save, the directory must hold exactly the names it held before: no stray
  // temporary file.
  EXPECT_EQ(Listing(dir_.path()), listing);
}

// Runs the cancel sweep once for each of two LoadFromDisk flag values. The carrier is restored to
// the old message between the two rounds.
TEST_P(Faults, CancelAtEveryProgressReport) {
  const int format = GetParam().format;
  const std::string disk = dir_.File("data.bin");
  zktest::WriteFile(disk, AllByteValues(8));
  const auto listing = Listing(dir_.path());
  for (int flags : {0, 1}) {
    SCOPED_TRACE(flags);
    bool saved = false;
    // k is the report at which the progress object cancels. For example, if a load makes three
    // reports, k=1..3 each cancel, and k=4 sees only three reports, so that load must have
    // completed.
    for (int k = 1; k < 1000 && !saved; ++k) {
      SCOPED_TRACE(k);
      Ref<Progress> progress(new Progress());
      progress->cancelAt = k;
      // The cancel's status is this code, and the test expects it to come back unchanged from
      // LoadFromDisk.
      progress->code = -5;
      // A file secret in the place of the message secret.
      Ref<zk::IKivSecret> secret(NewSecret());
      zk::SecretParams p = Params(zk::kContentFile, format, 1, 7, "pw");
      Ref<zk::IBase> content;
      ASSERT_EQ(secret->Create(path_.c_str(), &p, content.out()), 0);
      Ref<zk::IKivFile> file(Face<zk::IKivFile>(content.get(), zk::id::KivIKivFile));
      const StatusCode st = file->LoadFromDisk(disk.c_str(), flags, progress.get());
      // Fewer reports than k means the cancel point was never reached, so the load ran to the end
      // and must have succeeded.
      if (int(progress->reports.size()) < k) {
        ASSERT_EQ(st, 0);
        saved = true;
        break;
      }
      EXPECT_EQ(st, -5);
      ExpectOldMedium(listing);
    }
    ASSERT_TRUE(saved);
    const std::string out = dir_.File("out.bin");
    ASSERT_EQ(ReadFileBack(path_, format, "pw", out), 0);
    EXPECT_EQ(zktest::ReadFile(out), AllByteValues(8));
    // Removing the extraction output keeps the directory listing equal to the one the second round
    // compares against.
    std::filesystem::remove(out);
    // Back to the old message secret for the next round.
    ASSERT_EQ(SaveMessage(path_, format, 2, 4, "pw", "the old text"), 0);
    old_ = zktest::ReadFile(path_);
  }
}

// Same sweep as for saves, but over Delete. A plain secret file is skipped because its delete is
// tested on its own below.
TEST_P(Faults, DeleteFailingAtEveryStep) {
  if (GetParam().carrierIndex < 0) GTEST_SKIP() << "a plain secret file is zeroed and removed";
  const int format = GetParam().format;
  const auto listing = Listing(dir_.path());
  bool deleted = false;
  for (uint64_t n = 1; n < 500 && !deleted; ++n) {
    SCOPED_TRACE(n);
    Ref<zk::IKivSecret> secret(NewSecret());
    zk::SecretParams p = Params(0, format, 0, 0, "pw");
    Ref<zk::IBase> content;
    ASSERT_EQ(secret->Open(path_.c_str(), &p, content.out()), 0);
    StatusCode st;
    {
      FaultPlan plan(n);
      st = secret->Delete();
      deleted = st == 0;
    }
    // Every interrupted delete must leave the secret readable and the file byte for byte as
    // before.
    if (!deleted) ExpectOldMedium(listing);
  }
  ASSERT_TRUE(deleted);
  // A completed delete changes the carrier's bytes, leaves no readable message, and still yields a
  // file the carrier's own tool accepts.
  EXPECT_NE(zktest::ReadFile(path_), old_);
  std::string text;
  EXPECT_NE(ReadMessage(path_, format, "pw", &text), 0);
  EXPECT_TRUE(ToolAccepts(AllCarriers()[GetParam().carrierIndex], path_, zktest::ReadFile(path_)));
  EXPECT_EQ(Listing(dir_.path()), listing);
}

std::string MediaName(const ::testing::TestParamInfo<Media>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(EveryMedium, Faults, ::testing::ValuesIn(kMedia), MediaName);

// Extraction writes beside the target: a failure or a cancel leaves an
// existing file as it was.
TEST(Faults, ExtractionNeverCostsTheOldFile) {
  // Extraction sweep: the target already exists with three bytes. Each failed or cancelled
  // SaveToDisk must leave those bytes and the directory listing untouched.
  LoadLibraries();
  zktest::TempDir dir;
  const std::string disk = dir.File("data.bin");
  zktest::WriteFile(disk, AllByteValues(40));
  const std::string path = dir.File("f.kvs");
  ASSERT_EQ(SaveFile(path, zk::kFormatSecretFile, 2, 1, "pw", disk, 1), 0);
  const std::string target = dir.File("existing.txt");
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  zktest::WriteFile(target, old);
  const auto listing = Listing(dir.path());
  Ref<zk::IKivSecret> secret(NewSecret());
  zk::SecretParams p = Params(0, zk::kFormatSecretFile, 0, 0, "pw");
  Ref<zk::IBase> content;
  ASSERT_EQ(secret->Open(path.c_str(), &p, content.out()), 0);
  Ref<zk::IKivFile> file(Face<zk::IKivFile>(content.get(), zk::id::KivIKivFile));
  bool done = false;
  for (uint64_t n = 1; n < 500 && !done; ++n) {
    StatusCode st;
    {
      FaultPlan plan(n);
      // A null progress object, so only the fault plan can stop this pass.
      st = file->SaveToDisk(target.c_str(), nullptr);
    }
    done = st == 0;
    if (!done) {
      EXPECT_EQ(zktest::ReadFile(target), old);
      EXPECT_EQ(Listing(dir.path()), listing);
    }
  }
  ASSERT_TRUE(done);
  EXPECT_EQ(zktest::ReadFile(target), AllByteValues(40));
  // The fault sweep ended with a completed extraction, so the old content is written back before
  // the cancel sweep.
  zktest::WriteFile(target, old);
  // No upper bound here. The loop ends only when a save makes fewer reports than k.
  for (int k = 1;; ++k) {
    Ref<Progress> progress(new Progress());
    progress->cancelAt = k;
    const StatusCode st = file->SaveToDisk(target.c_str(), progress.get());
    if (int(progress->reports.size()) < k) {
      EXPECT_EQ(st, 0);
      break;
    }
    EXPECT_EQ(st, -5);
    EXPECT_EQ(zktest::ReadFile(target), old);
    EXPECT_EQ(Listing(dir.path()), listing);
  }
  EXPECT_EQ(zktest::ReadFile(target), AllByteValues(40));
}

// A content stream that reads otherwise on the copy pass than on the
// digest pass (a file changed while it is saved) is refused.
class ChangingStream final : public zk::ToolkitObject<ChangingStream, zk::IFileStrem> {
 public:
  // The class id and both stream interfaces, each mapped to slot 0, let the engine query the
  // object as either stream kind.
  static constexpr const char* kClassId = "test.ChangingStream";
  static constexpr zk::InterfaceSlot kInterfaces[] = {{zk::id::StreamIFileStrem, 0}, {zk::id::StreamIStream, 0}};
  // 5000 identical bytes. Seek changes byte 4000, which lies inside the data, so the changed byte
  // is read on the pass after the second rewind.
  std::vector<uint8_t> data = std::vector<uint8_t>(5000, 'a');
  uint64_t pos = 0;
  int rewinds = 0;
  StatusCode IsEnd() override { return pos < data.size() ? 0 : zk::kEndOfStream; }
  // Copies at most what remains after pos. At the end it reports zero bytes with status 0, and
  // IsEnd signals the end.
  StatusCode Read(void* buffer, uint32_t size, uint32_t* got) override {
    uint32_t n = uint32_t(std::min<uint64_t>(size, data.size() - pos));
    std::memcpy(buffer, data.data() + pos, n);
    pos += n;
    *got = n;
    return 0;
  }
  // The stream serves only as a source, so any write is refused.
  StatusCode Write(const void*, uint32_t) override { return zk::kWriteError; }
  StatusCode Close() override { return 0; }
  StatusCode CopyFrom(zk::IStream*, uint64_t) override { return zk::kNotImplemented; }
  StatusCode Commit() override { return 0; }
  StatusCode GetSize(uint64_t* s) override {
    *s = data.size();
    return 0;
  }
  StatusCode GetPosition(uint64_t* p) override {
    *p = pos;
    return 0;
  }
  StatusCode Seek(int64_t offset, int32_t origin) override {
    // Only absolute seeks are supported. Only seeks to offset 0 count as rewinds, so the change
    // happens exactly once.
    if (origin != zk::kSeekSet) return zk::kInvalidArg;
    pos = uint64_t(offset);
    // The second rewind starts the copy pass: one byte has changed since.
    if (offset == 0 && ++rewinds == 2) data[4000] = 'b';
    return 0;
  }
  StatusCode SetEnd() override { return 0; }
};

// The save must be refused with this status because the two passes over the content disagree. The
// secret file and the directory must stay as they were.
TEST(Faults, ContentChangingBetweenPassesIsAnError) {
  LoadLibraries();
  zktest::TempDir dir;
  const std::string path = dir.File("s.kvs");
  ASSERT_EQ(SaveMessage(path, zk::kFormatSecretFile, 2, 4, "pw", "the old text"), 0);
  const auto old = zktest::ReadFile(path);
  Ref<zk::IKivSecret> secret(NewSecret());
  zk::SecretParams p = Params(0, zk::kFormatSecretFile, 0, 0, "pw");
  Ref<zk::IBase> content;
  ASSERT_EQ(secret->Open(path.c_str(), &p, content.out()), 0);
  Ref<zk::IStreamProvider> provider(Face<zk::IStreamProvider>(secret.get(), zk::id::KivIStreamProvider));
  Ref<ChangingStream> changing(new ChangingStream());
  EXPECT_EQ(provider->Save(changing.get(), nullptr, nullptr, 0), -104);
  EXPECT_EQ(zktest::ReadFile(path), old);
  EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"s.kvs"}));
}

// Deleting a plain secret file zeroes its bytes, then removes it.
TEST(Faults, DeletePlainSecretFile) {
  // A plain secret file's delete is checked on its own, since it removes the medium instead of
  // rewriting it.
  LoadLibraries();
  zktest::TempDir dir;
  const std::string path = dir.File("s.kvs");
  ASSERT_EQ(SaveMessage(path, zk::kFormatSecretFile, 2, 4, "pw", "to be deleted"), 0);
  Ref<zk::IKivSecret> secret(NewSecret());
  zk::SecretParams p = Params(0, zk::kFormatSecretFile, 0, 0, "pw");
  Ref<zk::IBase> content;
  ASSERT_EQ(secret->Open(path.c_str(), &p, content.out()), 0);
  EXPECT_EQ(secret->Delete(), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  zk::SecretProperties props;
  // Once the file is gone, the same secret object answers GetProperties with an error.
  EXPECT_EQ(secret->GetProperties(&props), -102);
}

}  // namespace

namespace {

// A carrier keeps its modification time, to the nanosecond the file
// system stores, through saves and a delete, and its permissions through
// the rename.
TEST(Faults, CarrierKeepsItsTimesAndPermissions) {
  LoadLibraries();
  zktest::TempDir dir;
  // Three timestamps: one with zero nanoseconds, one in the middle of the range, and one with
  // 999999999, the largest nanosecond value.
  const struct timespec kTimes[] = {{1500000000, 0}, {1500000000, 848123456}, {1765544870, 999999999}};
  // The first two carriers, which kMedia pairs with BMP and PNG.
  for (int index : {0, 1}) {
    for (const struct timespec& when : kTimes) {
      const CarrierKind& kind = AllCarriers()[index];
      SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(when.tv_sec) + "." +
                   std::to_string(when.tv_nsec));
      const std::string path = MakeCarrierFile(kind, dir, std::string("t") + kind.name);
      if (path.empty()) GTEST_SKIP() << "ImageMagick is missing";
      // Permissions are set to 0640 before the save, so the checks after it show that the save's
      // rename kept them.
      chmod(path.c_str(), 0640);
      struct timespec times[2] = {when, when};
      // A flags value of 0 sets both the access and modification times on the path itself.
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      // If the file system drops nanoseconds, the test stops here. A loss in storage then cannot
      // be blamed on the engine.
      ASSERT_EQ(st.st_mtim.tv_nsec, when.tv_nsec) << "the file system keeps no nanoseconds";
      ASSERT_EQ(SaveMessage(path, kind.format, 2, 1, "pw", "hidden"), 0);
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mtim.tv_sec, when.tv_sec);
      EXPECT_EQ(st.st_mtim.tv_nsec, when.tv_nsec);
      EXPECT_EQ(st.st_mode & 0777, 0640u);
      Ref<zk::IKivSecret> secret(NewSecret());
      zk::SecretParams p = Params(0, kind.format, 0, 0, "pw");
      Ref<zk::IBase> content;
      ASSERT_EQ(secret->Open(path.c_str(), &p, content.out()), 0);
      // The delete rewrites the carrier too, so time and mode are checked again after it.
      ASSERT_EQ(secret->Delete(), 0);
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mtim.tv_sec, when.tv_sec);
      EXPECT_EQ(st.st_mtim.tv_nsec, when.tv_nsec);
      EXPECT_EQ(st.st_mode & 0777, 0640u);
    }
  }
}

}  // namespace
