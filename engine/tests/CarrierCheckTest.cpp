// What a secret tells of a carrier file through kiv.ICarrierCheck: the
// refused variants of the accepted formats, each from a file made by the
// standard tools (fixtures/refused, made by its make.sh), the file read
// only; a carrier with nothing hidden; and the sizes of a save refused
// because the carrier is too small.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "CarrierVariant.h"
#include "tests/SecretTestSupport.h"
#include "zk5Steg.h"

using namespace enginetest;

namespace {

std::string Fixture(const std::string& name) {
  const std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/') + 1) + "fixtures/refused/" + name;
}

zk::ICarrierCheck* Check(zk::IKivSecret* secret) {
  return Face<zk::ICarrierCheck>(secret, zk::id::KivICarrierCheck);
}

struct Row {
  const char* file;
  int32_t format;
  int32_t variant;
};

// Every refused variant, and files of the same formats that are taken.
const Row kRows[] = {
    {"exif.jpg", zk::kFormatJPEG, zk::kJpegExifFirst},
    {"xmp.jpg", zk::kFormatJPEG, zk::kJpegXmpFirst},
    {"jfif.jpg", zk::kFormatJPEG, zk::kCarrierAccepted},
    {"extensible.wav", zk::kFormatWAVE, zk::kWaveExtensible},
    {"float.wav", zk::kFormatWAVE, zk::kWaveFloat},
    {"adpcm.wav", zk::kFormatWAVE, zk::kWaveAdpcm},
    {"six.wav", zk::kFormatWAVE, zk::kWaveManyChannels},
    {"desc.zip", zk::kFormatZIP, zk::kZipDataDescriptor},
    {"streamed.zip", zk::kFormatZIP, zk::kZipDataDescriptor},
    {"zip64.zip", zk::kFormatZIP, zk::kZip64},
    {"rle.bmp", zk::kFormatBMP, zk::kBmpRle},
    {"bitfields.bmp", zk::kFormatBMP, zk::kBmpBitFields},
    {"palette.bmp", zk::kFormatBMP, zk::kBmpPalette},
    {"topdown.bmp", zk::kFormatBMP, zk::kBmpTopDown},
    {"true24.bmp", zk::kFormatBMP, zk::kCarrierAccepted},
    {"trailing.png", zk::kFormatPNG, zk::kPngAfterEnd},
    {"comment_after_end.png", zk::kFormatPNG, zk::kCarrierAccepted},
    {"utf16.txt", zk::kFormatText, zk::kTextUtf16},
    {"utf16le.txt", zk::kFormatText, zk::kTextUtf16},
    {"control.txt", zk::kFormatText, zk::kTextControl},
    {"plain.mp3", zk::kFormatMP3, zk::kCarrierAccepted},
};

TEST(CarrierCheck, EachRefusedVariantIsToldAndTheFileStaysAsItWas) {
  LoadLibraries();
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.file);
    const std::string path = Fixture(r.file);
    const std::vector<uint8_t> before = zktest::ReadFile(path);
    ASSERT_FALSE(before.empty());
    Ref<zk::IKivSecret> secret(NewSecret());
    zk::ICarrierCheck* check = Check(secret.get());
    ASSERT_NE(check, nullptr);
    int32_t variant = -1;
    uint64_t hidden = 99;
    EXPECT_EQ(check->CheckCarrier(path.c_str(), r.format, &variant, &hidden), 0);
    EXPECT_EQ(variant, r.variant);
    // The carrier class agrees: a refused file has no capacity.
    uint64_t capacity = 0;
    EXPECT_EQ(secret->GetCapacity(path.c_str(), r.format, &capacity) == 0, r.variant == zk::kCarrierAccepted);
    if (r.variant != zk::kCarrierAccepted) {
      EXPECT_EQ(hidden, 0u);
    }
    // The probe keeps its own codes: nothing was a secret here.
    int32_t v = 0, t = 0, f = 0;
    EXPECT_NE(secret->Probe(path.c_str(), r.format, &v, &t, &f), 0);
    check->Release();
    EXPECT_EQ(zktest::ReadFile(path), before);
  }
}

TEST(CarrierCheck, HiddenBytesOfTakenCarriers) {
  LoadLibraries();
  Ref<zk::IKivSecret> secret(NewSecret());
  zk::ICarrierCheck* check = Check(secret.get());
  ASSERT_NE(check, nullptr);
  int32_t variant = -1;
  uint64_t hidden = 99;
  // An MP3 without a tag holds nothing (its carrier answers kNotExecuted).
  EXPECT_EQ(check->CheckCarrier(Fixture("plain.mp3").c_str(), zk::kFormatMP3, &variant, &hidden), 0);
  EXPECT_EQ(variant, zk::kCarrierAccepted);
  EXPECT_EQ(hidden, 0u);
  // The PNG's old hidden-data chunk after IEND: 40 bytes after the 0x00.
  EXPECT_EQ(check->CheckCarrier(Fixture("comment_after_end.png").c_str(), zk::kFormatPNG, &variant, &hidden), 0);
  EXPECT_EQ(variant, zk::kCarrierAccepted);
  EXPECT_EQ(hidden, 40u);
  // A BMP stores no length: its capacity, 16 x 12 x 3 / 8.
  EXPECT_EQ(check->CheckCarrier(Fixture("true24.bmp").c_str(), zk::kFormatBMP, &variant, &hidden), 0);
  EXPECT_EQ(hidden, 72u);
  // Bad arguments and files.
  EXPECT_EQ(check->CheckCarrier(nullptr, zk::kFormatBMP, &variant, &hidden), zk::kInvalidArg);
  EXPECT_EQ(check->CheckCarrier(Fixture("true24.bmp").c_str(), zk::kFormatSecretFile, &variant, &hidden),
            zk::kNotFound);
  EXPECT_EQ(check->CheckCarrier(Fixture("missing.bmp").c_str(), zk::kFormatBMP, &variant, &hidden),
            zk::kCannotOpen);
  check->Release();
}

// The diagnosis on bytes held in memory, as the fuzz target drives it.
zk::engine::CarrierBytes Bytes(const std::string& s) {
  zk::engine::CarrierBytes b;
  b.size = s.size();
  b.read = [s](uint64_t at, uint8_t* out, size_t n) -> size_t {
    if (at >= s.size()) return 0;
    n = std::min<size_t>(n, s.size() - size_t(at));
    std::memcpy(out, s.data() + at, n);
    return n;
  };
  return b;
}

TEST(CarrierCheck, VariantsOfHandMadeHeaders) {
  using zk::engine::RefusedCarrierVariant;
  // WAVE tags: A-law is coded, an extensible float sub-format is float.
  std::string wav = std::string("RIFF\0\0\0\0WAVEfmt \x12\0\0\0", 20) + std::string("\x06\0\x01\0", 4) +
                    std::string(14, '\0');
  EXPECT_EQ(RefusedCarrierVariant(zk::kFormatWAVE, Bytes(wav)), zk::kWaveCompressed);
  std::string ext = std::string("RIFF\0\0\0\0WAVEfmt \x28\0\0\0", 20) + std::string("\xFE\xFF\x02\0", 4) +
                    std::string(20, '\0') + std::string("\x03\0", 2) + std::string(14, '\0');
  EXPECT_EQ(RefusedCarrierVariant(zk::kFormatWAVE, Bytes(ext)), zk::kWaveFloat);
  // A JPEG that starts with its quantisation table has no JFIF header.
  EXPECT_EQ(RefusedCarrierVariant(zk::kFormatJPEG, Bytes(std::string("\xFF\xD8\xFF\xDB\0\x43", 6))),
            zk::kJpegNoJfif);
  // Another kind of file, and nothing at all, are not recognised.
  for (int32_t format : {zk::kFormatBMP, zk::kFormatPNG, zk::kFormatJPEG, zk::kFormatGIF, zk::kFormatWAVE,
                         zk::kFormatMP3, zk::kFormatZIP}) {
    EXPECT_EQ(RefusedCarrierVariant(format, Bytes("RIFF is not everything")), zk::kCarrierNotRecognised);
    EXPECT_EQ(RefusedCarrierVariant(format, Bytes("")), zk::kCarrierNotRecognised);
  }
}

TEST(CarrierCheck, ASaveThatDoesNotFitTellsBothSizes) {
  LoadLibraries();
  zktest::TempDir dir;
  const std::string path = dir.File("small.bmp");
  {
    const std::vector<uint8_t> bmp = zktest::ReadFile(Fixture("true24.bmp"));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
  }
  const std::vector<uint8_t> before = zktest::ReadFile(path);
  Ref<zk::IKivSecret> secret(NewSecret());
  zk::SecretParams p = Params(zk::kContentFile, zk::kFormatBMP, 2, 1, "pw");
  Ref<zk::IBase> content;
  ASSERT_EQ(secret->Create(path.c_str(), &p, content.out()), 0);
  zk::ICarrierCheck* check = Check(secret.get());
  ASSERT_NE(check, nullptr);
  int32_t kind = -1;
  uint64_t capacity = 1, needed = 1;
  EXPECT_EQ(check->GetShortfall(&kind, &capacity, &needed), zk::kNotFound);
  const std::string source = dir.File("plan.txt");
  std::string noise(500, '\0');
  uint32_t x = 12345;
  for (char& c : noise) c = char((x = x * 1103515245u + 12345u) >> 24);
  std::ofstream(source, std::ios::binary) << noise;
  Ref<zk::IKivFile> file(Face<zk::IKivFile>(content.get(), zk::id::KivIKivFile));
  ASSERT_NE(file.get(), nullptr);
  // Noise does not shrink: the file, its name and the header's 62.
  EXPECT_EQ(file->LoadFromDisk(source.c_str(), 0, nullptr), zk::kTooMuch);
  EXPECT_EQ(check->GetShortfall(&kind, &capacity, &needed), 0);
  EXPECT_EQ(kind, zk::kCarrierImage);
  EXPECT_EQ(capacity, 72u);
  EXPECT_GT(needed, 500u + 62u);
  EXPECT_EQ(zktest::ReadFile(path), before);
  // Close forgets it.
  secret->Close();
  EXPECT_EQ(check->GetShortfall(&kind, &capacity, &needed), zk::kNotFound);
  check->Release();
}

}  // namespace
