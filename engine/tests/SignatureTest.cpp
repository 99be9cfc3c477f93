// kiv.Keys: signature files (.kvg), made with a key pair and checked
// against every key of a storage.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ByteOrder.h"
#include "tests/KeysTestSupport.h"
#include "tests/KnownKeyFiles.h"

using enginetest::KeysTest;
using enginetest::Owner;
using enginetest::Storage;

namespace {

// strlen stops at the NUL, so the terminator is not part of the bytes.
std::vector<uint8_t> Bytes(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

class SignatureTest : public KeysTest {
 protected:
  // ASSERT in a void helper only returns from the helper. The test goes on unless it checks for
  // fatal failures itself.
  void ImportKnown(Storage& keys, const char* hex) {
    zktest::WriteFile(File("key.kvk"), zktest::FromHex(hex));
    ASSERT_EQ(keys->ImportKeys(File("key.kvk").c_str(), ""), 0);
  }
  StatusCode Read(Storage& keys, const std::string& sig, std::string* name = nullptr,
                  int32_t* isPair = nullptr, int32_t* hash = nullptr, int32_t* index = nullptr) {
    // The name starts as a heap string, and the outputs start at -1, so the test can see that
    // ReadSignature overwrites each of them. On failure the name must come back null and the other
    // outputs 0.
    char* fileName = zk_DupString("stale");
    zk::CalendarTime when{};
    int32_t pair = -1, reserved = -1, hashIndex = -1;
    StatusCode st = keys.sign->ReadSignature(sig.c_str(), &fileName, &when, &pair, &reserved, &hashIndex);
    if (st != 0) {
      EXPECT_EQ(reserved, 0);
      EXPECT_EQ(fileName, nullptr);
      EXPECT_EQ(pair, 0);
      EXPECT_EQ(hashIndex, 0);
    }
    if (name) *name = fileName ? fileName : "";
    if (isPair) *isPair = pair;
    if (hash) *hash = hashIndex;
    if (index) *index = reserved;
    // The name is copied into the caller's string before it is freed.
    zk_free(fileName);
    return st;
  }
};

TEST_F(SignatureTest, KnownSignatureIsWrittenByteForByte) {
  // With the clock fixed, signing is repeatable, so the output can be compared with the stored
  // hex.
  FixClock(enginetest::known::kClock);
  Storage keys(File("keys.kst"));
  ImportKnown(keys, enginetest::known::kPairFile);
  const std::string signedFile = File(enginetest::known::kSignedName);
  zktest::WriteFile(signedFile, Bytes(enginetest::known::kSignedText));
  ASSERT_EQ(keys.sign->SignFile(signedFile.c_str(), File("hello.kvg").c_str(), 0, 2), 0);
  EXPECT_EQ(zktest::ToHex(zktest::ReadFile(File("hello.kvg"))), enginetest::known::kSignatureFile);
  std::string name;
  int32_t isPair = 0, hash = 0;
  ASSERT_EQ(Read(keys, File("hello.kvg"), &name, &isPair, &hash), 0);
  EXPECT_EQ(name, enginetest::known::kSignedName);
  EXPECT_EQ(isPair, 1);
  EXPECT_EQ(hash, 2);
  EXPECT_EQ(keys.sign->VerifyFile(signedFile.c_str(), File("hello.kvg").c_str()), 0);
}

TEST_F(SignatureTest, EveryHashSignsAndVerifies) {
  Storage keys(File("keys.kst"));
  auto owner = Owner("Ann");
  ASSERT_EQ(keys->GenerateKeyPair(&owner, 1024), 0);
  std::vector<uint8_t> content(100000);
  // This fills 100000 bytes with a pattern that is not a short repeat.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  const std::string file = File("data.bin");
  zktest::WriteFile(file, content);
  zktest::WriteFile(File("empty.bin"), {});
  for (int32_t hash = 1; hash <= 4; ++hash) {
    SCOPED_TRACE(hash);
    const std::string sig = File("data.kvg");
    ASSERT_EQ(keys.sign->SignFile(file.c_str(), sig.c_str(), 0, hash), 0);
    const auto bytes = zktest::ReadFile(sig);
    // Bytes 62 and 63 hold the signature length, least significant byte first. The file is a
    // 10-byte prefix, a 52-byte header, this length, the signature and then the name. With s = 128
    // and "data.bin", that makes 200 bytes.
    const size_t s = bytes[62] | (bytes[63] << 8);
    EXPECT_TRUE(s > 0 && s <= 128 && s % 4 == 0) << s;
    EXPECT_EQ(bytes.size(), 10 + 52 + 2 + s + std::strlen("data.bin"));
    std::string name;
    int32_t got = 0;
    ASSERT_EQ(Read(keys, sig, &name, nullptr, &got), 0);
    EXPECT_EQ(name, "data.bin");
    EXPECT_EQ(got, hash);
    EXPECT_EQ(keys.sign->VerifyFile(file.c_str(), sig.c_str()), 0);
    // An empty file signs and verifies too.
    ASSERT_EQ(keys.sign->SignFile(File("empty.bin").c_str(), sig.c_str(), 0, hash), 0);
    EXPECT_EQ(keys.sign->VerifyFile(File("empty.bin").c_str(), sig.c_str()), 0);
    // The signature now covers the empty file, so the full file no longer matches its digest.
    EXPECT_EQ(keys.sign->VerifyFile(file.c_str(), sig.c_str()), zk::kDigestMismatch);
  }
}

TEST_F(SignatureTest, ChangesAreFound) {
  Storage keys(File("keys.kst"));
  ImportKnown(keys, enginetest::known::kPairFile);
  const std::string file = File("hello.txt");
  zktest::WriteFile(file, Bytes(enginetest::known::kSignedText));
  const std::string sig = File("hello.kvg");
  ASSERT_EQ(keys.sign->SignFile(file.c_str(), sig.c_str(), 0, 3), 0);
  const auto good = zktest::ReadFile(sig);

  auto changedFile = Bytes(enginetest::known::kSignedText);
  // One bit of the signed file is flipped. The file is then restored, so the cases below change
  // only the signature file.
  changedFile[3] ^= 1;
  zktest::WriteFile(file, changedFile);
  EXPECT_EQ(keys.sign->VerifyFile(file.c_str(), sig.c_str()), zk::kDigestMismatch);
  zktest::WriteFile(file, Bytes(enginetest::known::kSignedText));

  auto changed = [&](size_t at) {
    auto b = good;
    // Each case flips bit 5 of one byte of a good signature.
    b[at] ^= 0x20;
    return b;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    StatusCode want;
  } cases[] = {
      {"stored name changed", changed(good.size() - 2), zk::kDigestMismatch},
      {"signature changed", changed(70), zk::kDigestMismatch},
      {"header changed", changed(20), zk::kHeaderCheck},
      {"prefix changed", changed(3), zk::kInvalidFormat},
      {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 40), zk::kInvalidFormat},
      {"cut in the signature", std::vector<uint8_t>(good.begin(), good.begin() + 80), zk::kInvalidFormat},
      {"one byte more", [&] { auto b = good; b.push_back('x'); return b; }(), zk::kInvalidFormat},
      {"a key file", zktest::FromHex(enginetest::known::kPublicFile), zk::kInvalidFormat},
  };
  // Each damaged file must give the same status from ReadSignature and from VerifyFile.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    zktest::WriteFile(sig, c.bytes);
    EXPECT_EQ(Read(keys, sig), c.want);
    EXPECT_EQ(keys.sign->VerifyFile(file.c_str(), sig.c_str()), c.want);
  }
  EXPECT_EQ(keys.sign->VerifyFile(nullptr, sig.c_str()), zk::kInvalidArg);
  char* none = nullptr;
  EXPECT_EQ(keys.sign->ReadSignature(sig.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr),
            zk::kInvalidArg);
  EXPECT_EQ(keys.sign->ReadSignature(File("absent.kvg").c_str(), &none, nullptr, nullptr, nullptr, nullptr),
            zk::kCannotOpen);
}

TEST_F(SignatureTest, SignerFoundAmongPublicKeysFirst) {
  Storage keys(File("keys.kst"));
  ImportKnown(keys, enginetest::known::kPairFile);
  const std::string file = File("hello.txt");
  zktest::WriteFile(file, Bytes(enginetest::known::kSignedText));
  const std::string sig = File("hello.kvg");
  ASSERT_EQ(keys.sign->SignFile(file.c_str(), sig.c_str(), 0, 1), 0);

  // Someone who has only the public key.
  Storage other(File("other.kst"));
  auto owner = Owner("Bob");
  ASSERT_EQ(other->GenerateKeyPair(&owner, 512), 0);
  int32_t isPair = -1;
  // Bob's storage has no key that matches the signer, so both calls fail with kNotFound.
  EXPECT_EQ(Read(other, sig), zk::kNotFound);
  EXPECT_EQ(other.sign->VerifyFile(file.c_str(), sig.c_str()), zk::kNotFound);
  ImportKnown(other, enginetest::known::kPublicFile);
  ASSERT_EQ(Read(other, sig, nullptr, &isPair), 0);
  EXPECT_EQ(isPair, 0);
  EXPECT_EQ(other.sign->VerifyFile(file.c_str(), sig.c_str()), 0);
  // The signer's own storage with the public key listed too: that is tried first.
  ASSERT_EQ(Read(keys, sig, nullptr, &isPair), 0);
  EXPECT_EQ(isPair, 1);
  ImportKnown(keys, enginetest::known::kPublicFile);
  ASSERT_EQ(Read(keys, sig, nullptr, &isPair), 0);
  EXPECT_EQ(isPair, 0);
}

TEST_F(SignatureTest, SignerIndexIsItsPlaceInItsList) {
  Storage keys(File("keys.kst"));
  auto a = Owner("Ann");
  auto b = Owner("Bob");
  ASSERT_EQ(keys->GenerateKeyPair(&a, 512), 0);
  ASSERT_EQ(keys->GenerateKeyPair(&b, 512), 0);
  const std::string file = File("hello.txt");
  zktest::WriteFile(file, Bytes(enginetest::known::kSignedText));
  // The key index passed to SignFile must come back as the index read from the signature.
  for (int32_t k : {0, 1}) {
    const std::string sig = File(("hello" + std::to_string(k) + ".kvg").c_str());
    ASSERT_EQ(keys.sign->SignFile(file.c_str(), sig.c_str(), k, 2), 0);
    int32_t isPair = -1, index = -1;
    ASSERT_EQ(Read(keys, sig, nullptr, &isPair, nullptr, &index), 0);
    EXPECT_EQ(isPair, 1);
    EXPECT_EQ(index, k);
  }
}

// The signing time at which the signed block's CRC-32 (its top limb) is 0:
// the CRC is affine in the time's 32 bits, so the time solves a linear
// system over GF(2).
uint32_t TimeOfZeroCrc(const uint8_t digest[32], zk::ICRC* crc) {
  // This builds the 40-byte block: the time as a little-endian number, four tag bytes, then the
  // 32-byte digest.
  auto crcAt = [&](uint32_t t) {
    uint8_t block[40] = {};
    zk::StoreLE32(block, t);
    std::memcpy(block + 4, "KIVS", 4);
    std::memcpy(block + 8, digest, 32);
    return crc->Crc32(0, block, 40);
  };
  const uint32_t base = crcAt(0);
  uint32_t rows[32];  // column i: the change bit i of the time makes
  // Since the CRC is affine, crcAt(t) equals base XOR the rows of every bit set in t.
  for (int i = 0; i < 32; ++i) rows[i] = crcAt(1u << i) ^ base;
  // Solve sum over chosen bits of rows[i] = base by elimination.
  uint32_t value[32], mask[32];
  int n = 0;
  for (int i = 0; i < 32; ++i) {
    uint32_t v = rows[i], m = 1u << i;
    for (int k = 0; k < n; ++k)
      if ((v ^ value[k]) < v) v ^= value[k], m ^= mask[k];
    if (v) value[n] = v, mask[n++] = m;
  }
  uint32_t want = base, t = 0;
  for (int k = 0; k < n; ++k)
    if ((want ^ value[k]) < want) want ^= value[k], t ^= mask[k];
  // These are EXPECT checks, so t is returned even when no solution exists.
  EXPECT_EQ(want, 0u) << "no time gives a zero CRC";
  EXPECT_EQ(crcAt(t), 0u);
  return t;
}

TEST_F(SignatureTest, BlockWithAZeroTopLimbIsStillFound) {
  Storage keys(File("keys.kst"));
  ImportKnown(keys, enginetest::known::kPairFile);
  const std::string file = File("hello.txt");
  zktest::WriteFile(file, Bytes(enginetest::known::kSignedText));
  auto* sha = zktest::Create<zk::IHash>(zk::id::HashSHA, zk::id::CryptoIHash);
  auto* crc = zktest::Create<zk::ICRC>(zk::id::CRCStdCRC, zk::id::CryptoICRC);
  uint8_t digest[32] = {};
  // The time is derived from the SHA digest of the exact text that is then signed from disk.
  sha->Init();
  sha->Update(enginetest::known::kSignedText, uint32_t(std::strlen(enginetest::known::kSignedText)));
  sha->Final(digest, 32);
  FixClock(TimeOfZeroCrc(digest, crc));
  sha->Release();
  crc->Release();
  const std::string sig = File("hello.kvg");
  ASSERT_EQ(keys.sign->SignFile(file.c_str(), sig.c_str(), 0, 2), 0);
  // The public operation gives the block back as 10 limbs.
  int32_t isPair = 0;
  ASSERT_EQ(Read(keys, sig, nullptr, &isPair), 0);
  EXPECT_EQ(isPair, 1);
  EXPECT_EQ(keys.sign->VerifyFile(file.c_str(), sig.c_str()), 0);
}

TEST_F(SignatureTest, BadArgumentsWriteNothing) {
  Storage keys(File("keys.kst"));
  ImportKnown(keys, enginetest::known::kPairFile);
  const std::string file = File("hello.txt");
  zktest::WriteFile(file, Bytes(enginetest::known::kSignedText));
  const std::string sig = File("hello.kvg");
  // Hashes outside 1 to 4 are refused, and no signature is written.
  for (int32_t hash : {0, 5, -1}) {
    EXPECT_EQ(keys.sign->SignFile(file.c_str(), sig.c_str(), 0, hash), zk::kInvalidArg);
    EXPECT_TRUE(zktest::ReadFile(sig).empty());
  }
  // Key index 1 is refused because this storage holds only one pair.
  EXPECT_EQ(keys.sign->SignFile(file.c_str(), sig.c_str(), 1, 2), zk::kInvalidArg);
  EXPECT_EQ(keys.sign->SignFile(File("absent").c_str(), sig.c_str(), 0, 2), zk::kCannotOpen);
  EXPECT_TRUE(zktest::ReadFile(sig).empty());
  // A name with a backslash keeps what follows it.
  const std::string odd = File("dir\\name.txt");
  zktest::WriteFile(odd, Bytes("x"));
  ASSERT_EQ(keys.sign->SignFile(odd.c_str(), sig.c_str(), 0, 2), 0);
  std::string name;
  ASSERT_EQ(Read(keys, sig, &name), 0);
  EXPECT_EQ(name, "name.txt");
}

}  // namespace

namespace {

// A signature never takes the place of the file it signs, under whatever
// name the signed file is reached: the same path, a symbolic link either
// way, a hard link. The file keeps its bytes; another existing file is
// replaced (the question is the caller's).
TEST_F(SignatureTest, TheSignedFileItselfIsRefused) {
  // Every case must give kInUse and leave the file's bytes unchanged.
  Storage keys(File("keys.kst"));
  ImportKnown(keys, enginetest::known::kPairFile);
  std::vector<uint8_t> content(30000);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 13 + 1);
  const std::string file = File("data.bin");
  zktest::WriteFile(file, content);
  ASSERT_EQ(symlink(file.c_str(), File("link-to-data").c_str()), 0);
  ASSERT_EQ(link(file.c_str(), File("hard-data").c_str()), 0);
  const struct {
    const char* what;
    std::string signedPath, signaturePath;
  } cases[] = {
      {"the same path", file, file},
      {"a symbolic link to it as the signature", file, File("link-to-data")},
      {"the file signed through a link", File("link-to-data"), file},
      {"a hard link to it as the signature", file, File("hard-data")},
      {"the same file by another spelling", file, dir.path() + "/./data.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(keys.sign->SignFile(c.signedPath.c_str(), c.signaturePath.c_str(), 0, 2), zk::kInUse);
    EXPECT_EQ(zktest::ReadFile(file), content);
  }
  struct stat link;
  // lstat shows that the link itself is still a symbolic link and was not replaced.
  ASSERT_EQ(lstat(File("link-to-data").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));

  const std::string other = File("other.kvg");
  zktest::WriteFile(other, {'o', 'l', 'd'});
  // A different existing file is overwritten without any question being asked.
  ASSERT_EQ(keys.sign->SignFile(file.c_str(), other.c_str(), 0, 2), 0);
  EXPECT_EQ(keys.sign->VerifyFile(file.c_str(), other.c_str()), 0);
  EXPECT_EQ(zktest::ReadFile(file), content);
}

}  // namespace
