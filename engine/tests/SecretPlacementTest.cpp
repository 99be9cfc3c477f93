// Secrets in the in-place carriers, where their bits go: a bitmap with
// ImageMagick's default 124-byte header keeps its header, a 24-bit WAVE
// changes its samples by one step at most, and carriers written by earlier
// builds (BMP bits from offset 54 whatever the pixel offset; 24-bit WAVE
// places counted again in every 64 KiB piece) still open, probe, save and
// delete. The old carriers are made here from a real secret stream with
// the old placement computed apart from the carrier classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/SecretTestSupport.h"

using namespace enginetest;

namespace {

constexpr int kCipher = 1;  // Blowfish
constexpr int kHash = 3;    // SHA32
const std::string kPassword = "mill at seven";

bool Shell(const std::string& cmd) { return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()) == 0; }

uint32_t Le32(const std::vector<uint8_t>& v, size_t at) {
  return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

// ImageMagick's default bitmap: 124-byte header, pixels at 138.
std::string MakeLargeHeaderBmp(const zktest::TempDir& dir, const std::string& name) {
  const std::string path = dir.File(name + ".bmp");
  if (!HaveTool("convert") || !Shell("convert -size 64x48 gradient:red-blue -type TrueColor BMP:'" + path + "'"))
    return "";
  return path;
}

// A PCM WAVE (format tag 1) of 24-bit mono samples, 4 s at 24 kHz: 288,000
// data bytes, so that secrets reach into the third 64 KiB piece.
std::string MakeWave24(const zktest::TempDir& dir, const std::string& name) {
  const std::string path = dir.File(name + ".wav");
  if (!HaveTool("sox") ||
      !Shell("sox -n -r 24000 -b 24 -c 1 -e signed-integer -t wavpcm '" + path + "' synth 4 sine 440 vol 0.5"))
    return "";
  return path;
}

// Places as earlier builds put them, computed from the file's own layout.
std::vector<size_t> EarlierBmpPlaces(const std::vector<uint8_t>& f) {
  std::vector<size_t> p;
  const size_t run = size_t(Le32(f, 18)) * Le32(f, 22) * (f[28] / 8);
  for (size_t i = 0; i < run; ++i) p.push_back(54 + i);
  return p;
}
size_t DataChunk(const std::vector<uint8_t>& f, uint32_t* size) {
  size_t at = 12;
  while (std::memcmp(f.data() + at, "data", 4) != 0) at += 8 + Le32(f, at + 4);
  *size = Le32(f, at + 4);
  return at + 8;
}
std::vector<size_t> EarlierWavePlaces(const std::vector<uint8_t>& f) {
  uint32_t size = 0;
  const size_t start = DataChunk(f, &size);
  const uint32_t n = f[34] / 8;
  std::vector<size_t> p;
  for (uint32_t piece = 0; piece < size; piece += 65536)
    for (uint32_t off = 0; off < 65536 && piece + off < size; off += n) p.push_back(start + piece + off);
  return p;
}

// Hides bytes the way every carrier spreads them: bit 0 of each byte first,
// one bit in bit 0 of each place.
void PutBits(std::vector<uint8_t>& f, const std::vector<size_t>& places, const std::vector<uint8_t>& bytes) {
  ASSERT_GE(places.size(), bytes.size() * 8);
  for (size_t k = 0; k < bytes.size() * 8; ++k)
    f[places[k]] = uint8_t((f[places[k]] & 0xFE) | ((bytes[k / 8] >> (k % 8)) & 1));
}

// The largest change of a 24-bit sample between two versions of a file.
int64_t LargestSampleChange(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  uint32_t size = 0;
  const size_t start = DataChunk(a, &size);
  int64_t largest = 0;
  for (size_t i = start; i + 3 <= start + size; i += 3) {
    const int64_t x = a[i] | a[i + 1] << 8 | a[i + 2] << 16, y = b[i] | b[i + 1] << 8 | b[i + 2] << 16;
    largest = std::max(largest, x > y ? x - y : y - x);
  }
  return largest;
}

class SecretPlacement : public LibrariesTest {};

// Reproducible bytes that do not compress.
std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x >> 7);
  }
  return v;
}

// A file secret as a plain secret file: the stream an old carrier held.
std::vector<uint8_t> FileSecretStream(const zktest::TempDir& dir, const std::vector<uint8_t>& data) {
  const std::string disk = dir.File("payload.bin");
  zktest::WriteFile(disk, data);
  const std::string kvs = dir.File("payload.kvs");
  EXPECT_EQ(SaveFile(kvs, zk::kFormatSecretFile, kHash, kCipher, kPassword, disk, 0), 0);
  return zktest::ReadFile(kvs);
}

TEST_F(SecretPlacement, NewCarriersKeepTheBitmapHeaderAndTheSamples) {
  zktest::TempDir dir;
  const std::string bmp = MakeLargeHeaderBmp(dir, "new");
  const std::string wav = MakeWave24(dir, "new");
  if (bmp.empty() || wav.empty()) GTEST_SKIP() << "convert or sox is missing";
  const auto bmpBefore = zktest::ReadFile(bmp);
  ASSERT_EQ(Le32(bmpBefore, 10), 138u);
  std::string text;
  // No secret yet, in either placement.
  EXPECT_EQ(ReadMessage(bmp, zk::kFormatBMP, kPassword, &text), zk::kNoMessages);
  ASSERT_EQ(SaveMessage(bmp, zk::kFormatBMP, kHash, kCipher, kPassword, "under the bridge"), 0);
  ASSERT_EQ(ReadMessage(bmp, zk::kFormatBMP, kPassword, &text), 0);
  EXPECT_EQ(text, "under the bridge");
  // A wrong password is told as such, whatever the earlier placement reads.
  EXPECT_EQ(ReadMessage(bmp, zk::kFormatBMP, "wrong", &text), zk::kAccessDenied);
  auto bmpAfter = zktest::ReadFile(bmp);
  ASSERT_EQ(bmpAfter.size(), bmpBefore.size());
  EXPECT_TRUE(std::equal(bmpBefore.begin(), bmpBefore.begin() + 138, bmpAfter.begin()));
  EXPECT_TRUE(Shell("identify -regard-warnings '" + bmp + "'"));

  const auto wavBefore = zktest::ReadFile(wav);
  const auto data = Noise(6000, 7);
  const std::string disk = dir.File("data.bin");
  zktest::WriteFile(disk, data);
  ASSERT_EQ(SaveFile(wav, zk::kFormatWAVE, kHash, kCipher, kPassword, disk, 0), 0);
  EXPECT_LE(LargestSampleChange(wavBefore, zktest::ReadFile(wav)), 1);
  const std::string back = dir.File("back.bin");
  ASSERT_EQ(ReadFileBack(wav, zk::kFormatWAVE, kPassword, back), 0);
  EXPECT_EQ(zktest::ReadFile(back), data);

  // Deleting wipes the low bits only: the header and the samples stay.
  for (auto [path, format] : {std::pair{bmp, zk::kFormatBMP}, std::pair{wav, zk::kFormatWAVE}}) {
    Ref<zk::IKivSecret> secret(NewSecret());
    zk::SecretParams p = Params(0, format, 0, 0, kPassword);
    Ref<zk::IBase> content;
    ASSERT_EQ(secret->Open(path.c_str(), &p, content.out()), 0);
    ASSERT_EQ(secret->Delete(), 0);
  }
  bmpAfter = zktest::ReadFile(bmp);
  EXPECT_TRUE(std::equal(bmpBefore.begin(), bmpBefore.begin() + 138, bmpAfter.begin()));
  EXPECT_LE(LargestSampleChange(wavBefore, zktest::ReadFile(wav)), 1);
}

struct OldCarrier {
  const char* name;
  int format;
  size_t dataBytes;  // the hidden file's size
};

class OldCarriers : public ::testing::TestWithParam<OldCarrier> {
 protected:
  static void SetUpTestSuite() { LoadLibraries(); }
};

TEST_P(OldCarriers, OpenProbeSaveAndDelete) {
  const OldCarrier& c = GetParam();
  zktest::TempDir dir;
  const std::string path = c.format == zk::kFormatBMP ? MakeLargeHeaderBmp(dir, "old") : MakeWave24(dir, "old");
  if (path.empty()) GTEST_SKIP() << "convert or sox is missing";
  const auto data = Noise(c.dataBytes, 11);
  const auto stream = FileSecretStream(dir, data);
  // The WAVE secret reaches past the first piece, where the placements part.
  if (c.format == zk::kFormatWAVE) { ASSERT_GT(stream.size() * 8 * 3, 65536u * 2); }  // into the third piece
  auto file = zktest::ReadFile(path);
  const auto original = file;
  PutBits(file, c.format == zk::kFormatBMP ? EarlierBmpPlaces(file) : EarlierWavePlaces(file), stream);
  zktest::WriteFile(path, file);

  // Probe and open find it in the earlier placement.
  Ref<zk::IKivSecret> secret(NewSecret());
  int32_t version = 0, type = 0, flags = -1;
  ASSERT_EQ(secret->Probe(path.c_str(), c.format, &version, &type, &flags), 0);
  EXPECT_EQ(type, zk::kContentFile);
  const std::string back = dir.File("back.bin");
  ASSERT_EQ(ReadFileBack(path, c.format, kPassword, back), 0);
  EXPECT_EQ(zktest::ReadFile(back), data);
  // A wrong password is told as such, not as "no secret".
  EXPECT_EQ(ReadFileBack(path, c.format, "wrong", back), zk::kAccessDenied);

  // Saving again puts the secret in the current placement and clears the
  // old one's places.
  const auto more = Noise(c.dataBytes / 2, 12);
  const std::string disk = dir.File("more.bin");
  zktest::WriteFile(disk, more);
  {
    zk::SecretParams p = Params(0, c.format, 0, 0, kPassword);
    Ref<zk::IBase> content;
    ASSERT_EQ(secret->Open(path.c_str(), &p, content.out()), 0);
    Ref<zk::IKivFile> kf(zktest::Face<zk::IKivFile>(content.get(), zk::id::KivIKivFile));
    ASSERT_NE(kf.get(), nullptr);
    ASSERT_EQ(kf->LoadFromDisk(disk.c_str(), 0, nullptr), 0);
    // Read back through the same open secret.
    ASSERT_EQ(kf->SaveToDisk(back.c_str(), nullptr), 0);
    EXPECT_EQ(zktest::ReadFile(back), more);
  }
  secret->Close();
  ASSERT_EQ(ReadFileBack(path, c.format, kPassword, back), 0);
  EXPECT_EQ(zktest::ReadFile(back), more);
  const auto saved = zktest::ReadFile(path);
  if (c.format == zk::kFormatBMP) {
    // The header bits the old secret took hold zeros now; the rest of the
    // header is the original's.
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 54, saved.begin()));
    for (size_t i = 54; i < 138; ++i) EXPECT_EQ(saved[i], original[i] & 0xFE) << i;
  }

  // Deleting leaves no secret to find in either placement.
  {
    zk::SecretParams p = Params(0, c.format, 0, 0, kPassword);
    Ref<zk::IBase> content;
    ASSERT_EQ(secret->Open(path.c_str(), &p, content.out()), 0);
    ASSERT_EQ(secret->Delete(), 0);
  }
  EXPECT_NE(secret->Probe(path.c_str(), c.format, &version, &type, &flags), 0);
}

TEST_P(OldCarriers, DeletingAnOldSecretClearsItsPrefix) {
  const OldCarrier& c = GetParam();
  zktest::TempDir dir;
  const std::string path = c.format == zk::kFormatBMP ? MakeLargeHeaderBmp(dir, "old") : MakeWave24(dir, "old");
  if (path.empty()) GTEST_SKIP() << "convert or sox is missing";
  const auto stream = FileSecretStream(dir, Noise(c.dataBytes, 13));
  auto file = zktest::ReadFile(path);
  PutBits(file, c.format == zk::kFormatBMP ? EarlierBmpPlaces(file) : EarlierWavePlaces(file), stream);
  zktest::WriteFile(path, file);
  Ref<zk::IKivSecret> secret(NewSecret());
  zk::SecretParams p = Params(0, c.format, 0, 0, kPassword);
  Ref<zk::IBase> content;
  ASSERT_EQ(secret->Open(path.c_str(), &p, content.out()), 0);
  ASSERT_EQ(secret->Delete(), 0);
  int32_t version = 0, type = 0, flags = 0;
  EXPECT_EQ(secret->Probe(path.c_str(), c.format, &version, &type, &flags), zk::kNoMessages);
}

INSTANTIATE_TEST_SUITE_P(Carriers, OldCarriers,
                         ::testing::Values(OldCarrier{"BMP", zk::kFormatBMP, 900},
                                           OldCarrier{"WAVE", zk::kFormatWAVE, 8000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
