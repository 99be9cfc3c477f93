// The modes of the files the key storage writes: what is meant for others
// (public keys, signatures) gets the user's normal file mode (0666 less the
// umask), what is private (the storage, an exported key pair, and every
// file written with the replacement's default rule: secrets, extracted
// files) the owner's alone. Under the umasks 022 and 077.
#include <sys/stat.h>

#include <string>

#include "FileReplacement.h"
#include "tests/KeysTestSupport.h"

using enginetest::KeysTest;
using enginetest::Owner;
using enginetest::Storage;

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

// Sets the process's umask for its lifetime.
struct ScopedUmask {
  explicit ScopedUmask(mode_t m) : old(umask(m)) {}
  ~ScopedUmask() { umask(old); }
  mode_t old;
};

// Writes a file through a replacement with a rule.
StatusCode Replace(zk::IFileSystem* fs, const std::string& path, zk::engine::FileModeRule rule) {
  zk::engine::FileReplacement file(fs, rule);
  StatusCode st = file.Begin(path.c_str());
  if (st == zk::kOk) st = file.stream()->Write("new", 3);
  if (st == zk::kOk) st = file.Commit();
  return st;
}

class FileModes : public KeysTest {};

TEST_F(FileModes, SharedFilesFollowTheUmaskPrivateOnesStayTheOwners) {
  using zk::engine::FileModeRule;
  for (mode_t mask : {mode_t(022), mode_t(077)}) {
    SCOPED_TRACE(mask);
    ScopedUmask scoped(mask);
    const unsigned shared = 0666 & ~mask;
    zktest::TempDir folder;
    auto at = [&](const char* name) { return folder.File(name); };
    Storage keys(at("keys.kst"));
    ASSERT_EQ(keys->Open("storage pass"), 0);  // a new storage
    auto owner = Owner("Ann");
    ASSERT_EQ(keys->GenerateKeyPair(&owner, 512), 0);
    ASSERT_EQ(keys->Save(), 0);
    zktest::WriteFile(at("data.bin"), {'d', 'a', 't', 'a'});
    ASSERT_EQ(keys->ExportPrivateKey(at("pair.kvk").c_str(), "pw", 0), 0);
    ASSERT_EQ(keys->ExportPrivateKey(at("open-pair.kvk").c_str(), "", 0), 0);
    ASSERT_EQ(keys->ExportPublicPart(at("part.kvk").c_str(), 0), 0);
    ASSERT_EQ(keys->ImportKeys(at("part.kvk").c_str(), ""), 0);
    ASSERT_EQ(keys->ExportPublicKey(at("public.kvk").c_str(), 0), 0);
    ASSERT_EQ(keys.sign->SignFile(at("data.bin").c_str(), at("data.kvg").c_str(), 0, 2), 0);
    auto* fs = zktest::Create<zk::IFileSystem>(zk::id::FosFileSys, zk::id::StreamIFileSystem);
    ASSERT_NE(fs, nullptr);
    ASSERT_EQ(Replace(fs, at("default.bin"), FileModeRule::kKeepElsePrivate), 0);
    ASSERT_EQ(Replace(fs, at("private.bin"), FileModeRule::kPrivate), 0);
    ASSERT_EQ(Replace(fs, at("shared.bin"), FileModeRule::kKeepElseShared), 0);

    // Over existing files: a shared file and the default keep the old
    // file's mode; a key pair never stays readable by others.
    zktest::WriteFile(at("old-pair.kvk"), {'o'});
    zktest::WriteFile(at("old.kvg"), {'o'});
    zktest::WriteFile(at("old-public.kvk"), {'o'});
    zktest::WriteFile(at("old-default.bin"), {'o'});
    for (const char* name : {"old-pair.kvk", "old.kvg", "old-public.kvk", "old-default.bin"})
      ASSERT_EQ(chmod(at(name).c_str(), 0640), 0);
    ASSERT_EQ(keys->ExportPrivateKey(at("old-pair.kvk").c_str(), "", 0), 0);
    ASSERT_EQ(keys.sign->SignFile(at("data.bin").c_str(), at("old.kvg").c_str(), 0, 2), 0);
    ASSERT_EQ(keys->ExportPublicKey(at("old-public.kvk").c_str(), 0), 0);
    ASSERT_EQ(Replace(fs, at("old-default.bin"), FileModeRule::kKeepElsePrivate), 0);
    fs->Release();

    const struct {
      const char* name;
      unsigned mode;
    } rows[] = {
        {"keys.kst", 0600},       {"pair.kvk", 0600},       {"open-pair.kvk", 0600},
        {"part.kvk", shared},     {"public.kvk", shared},   {"data.kvg", shared},
        {"default.bin", 0600},    {"private.bin", 0600},    {"shared.bin", shared},
        {"old-pair.kvk", 0600},   {"old.kvg", 0640},        {"old-public.kvk", 0640},
        {"old-default.bin", 0640},
    };
    for (const auto& r : rows) EXPECT_EQ(ModeOf(at(r.name)), r.mode) << r.name << std::oct << " " << ModeOf(at(r.name));
  }
}

}  // namespace
