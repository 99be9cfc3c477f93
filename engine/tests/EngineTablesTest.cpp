// The index tables and the masked prefix shared across the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "EngineTables.h"
#include "EngineTestSupport.h"
#include "ZkTestSupport.h"
#include "kvCarrierFormats.h"
#include "zk5Steg.h"

using namespace zk;
using namespace zk::engine;

// Strictly, indexes 1 to 7 name cipher classes and every other index gives null, while the lenient
// index turns anything outside into 1. Hashes go 1 to 4 strictly and fall back to 3 leniently.
TEST(EngineTables, StrictAndLenientIndexes) {
  struct Case {
    int32_t index;
    const char* cipher;  // strict; null outside the table
    // What LenientCipherIndex must return for index.
    int32_t lenientCipher;
  } cases[] = {{0, nullptr, 1},
               {1, id::CipherBlowfish, 1},
               {2, id::CipherIDEA, 2},
               {3, id::CipherRC5, 3},
               {4, id::CipherAES32, 4},
               {5, id::CipherGOST, 5},
               {6, id::CipherThreeWay, 6},
               {7, id::CipherCAST128, 7},
               {8, nullptr, 1},
               {-1, nullptr, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const char* cls = CipherClassId(c.index);
    if (c.cipher) {
      ASSERT_NE(cls, nullptr);
      EXPECT_STREQ(cls, c.cipher);
    } else {
      EXPECT_EQ(cls, nullptr);
    }
    EXPECT_EQ(LenientCipherIndex(c.index), c.lenientCipher);
  }
  EXPECT_STREQ(HashClassId(1), id::HashMD5);
  EXPECT_STREQ(HashClassId(2), id::HashSHA);
  EXPECT_STREQ(HashClassId(3), id::HashSHA32);
  EXPECT_STREQ(HashClassId(4), id::HashGOST);
  EXPECT_EQ(HashClassId(0), nullptr);
  EXPECT_EQ(HashClassId(5), nullptr);
  // Pairs of index and lenient result: 0, 5 and 255 fall back to 3.
  const int32_t lenientHash[][2] = {{0, 3}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 3}, {255, 3}};
  for (auto& h : lenientHash) EXPECT_EQ(LenientHashIndex(h[0]), h[1]) << h[0];
  EXPECT_EQ(CarrierClassId(kFormatSecretFile), nullptr);
  EXPECT_STREQ(CarrierClassId(kFormatZIP), id::StegZIP);
  EXPECT_STREQ(CarrierClassId(kFormatMP3), id::StegMP3);
  // 6 is no format number in the table, so it has no class.
  EXPECT_EQ(CarrierClassId(6), nullptr);
}

// The carrier table as this build stores and offers it: the format numbers
// (stored in every secret's parameters), the class each one creates, the
// extensions that choose it and its container kind; every class is made by
// the registry, is a carrier, and tells the kind of its row.
TEST(EngineTables, EveryCarrierFormatHasAClassTheEngineCreates) {
  // Loads the libraries so the registry can create the carrier classes below.
  enginetest::LoadLibraries();
  struct Pinned {
    int32_t format;
    const char* cls;
    const char* extensions;
    int32_t kind;
    int32_t carrierKind;  // what the carrier class answers (GetCarrierKind)
  } pinned[] = {
      {1, nullptr, "kvs", 1, 0},
      {2, "steg.BMP", "bmp", 2, kCarrierImage},
      {3, "steg.PNG", "png", 2, kCarrierImage},
      {4, "steg.JPEG", "jpg jpeg", 2, kCarrierImage},
      {5, "steg.GIF", "gif", 2, kCarrierImage},
      {32, "steg.WAVE", "wav", 3, kCarrierSound},
      {33, "steg.MP3", "mp3", 3, kCarrierSound},
      {16, "steg.Text", "txt", 4, kCarrierText},
      {48, "steg.ZIP", "zip", 5, kCarrierArchive},
  };
  // Rows are compared by position, so the table's order is pinned too.
  ASSERT_EQ(std::size(kCarrierFormats), std::size(pinned));
  for (size_t i = 0; i < std::size(pinned); ++i) {
    const Pinned& p = pinned[i];
    const CarrierFormatRow& row = kCarrierFormats[i];
    SCOPED_TRACE(p.extensions);
    EXPECT_EQ(row.format, p.format);
    EXPECT_EQ(row.extensions, p.extensions);
    EXPECT_EQ(row.kind, p.kind);
    // CarrierFormatOf must return that very row, compared by address.
    EXPECT_EQ(CarrierFormatOf(p.format), &row);
    // The format goes into one byte of the stored parameters.
    EXPECT_GT(row.format, 0);
    EXPECT_LT(row.format, 256);
    // The secret file row has no carrier class to create.
    if (!p.cls) {
      EXPECT_EQ(row.classId, nullptr);
      EXPECT_EQ(CarrierClassId(p.format), nullptr);
      continue;
    }
    ASSERT_NE(row.classId, nullptr);
    EXPECT_STREQ(row.classId, p.cls);
    EXPECT_STREQ(CarrierClassId(p.format), p.cls);
    ICarrier* carrier = zktest::Create<ICarrier>(row.classId, id::StegICarrier);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->GetCarrierKind(), p.carrierKind);
    carrier->Release();
  }
  // Each extension, in any case, chooses its own row and no other.
  for (const CarrierFormatRow& row : kCarrierFormats) {
    std::string rest(row.extensions);
    // Splits on single spaces: for "jpg jpeg", at 0 gives jpg, at 4 gives jpeg, and at 9 passes
    // the size and ends.
    for (size_t at = 0; at <= rest.size();) {
      const size_t end = std::min(rest.find(' ', at), rest.size());
      std::string ext = rest.substr(at, end - at);
      EXPECT_EQ(CarrierFormatOfExtension(ext), &row) << ext;
      // Upper case must choose the same row.
      for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(CarrierFormatOfExtension(ext), &row) << ext;
      at = end + 1;
    }
  }
  // Only a whole single extension matches: empty, prefixes, longer names, a trailing space or two
  // extensions give null.
  for (const char* none : {"", "tif", "jp", "jpegs", "bmp ", "wav mp3", "kvs.", "KV"})
    EXPECT_EQ(CarrierFormatOfExtension(none), nullptr) << '"' << none << '"';
  // A kind's first row and, where it has just one, its only row.
  EXPECT_EQ(FirstCarrierFormatOfKind(kContainerPicture)->format, kFormatBMP);
  // Picture and sound kinds have several rows, so neither has an only row.
  EXPECT_EQ(OnlyCarrierFormatOfKind(kContainerPicture), nullptr);
  EXPECT_EQ(OnlyCarrierFormatOfKind(kContainerSound), nullptr);
  EXPECT_EQ(OnlyCarrierFormatOfKind(kContainerSecretFile)->format, kFormatSecretFile);
  EXPECT_EQ(OnlyCarrierFormatOfKind(kContainerDocument)->format, kFormatText);
  EXPECT_EQ(OnlyCarrierFormatOfKind(kContainerArchive)->format, kFormatZIP);
  // 6 is neither a container kind nor a format.
  EXPECT_EQ(FirstCarrierFormatOfKind(6), nullptr);
  EXPECT_EQ(CarrierFormatOf(6), nullptr);
}

TEST(EngineTables, StrictMakersRefuseOutsideTheTable) {
  // The outputs start non-null so the checks show the makers write null when they refuse index 8
  // or 0.
  IBlockCipher* cipher = reinterpret_cast<IBlockCipher*>(1);
  EXPECT_EQ(MakeBlockCipher(8, &cipher), kNotExecuted);
  EXPECT_EQ(cipher, nullptr);
  IHash* hash = reinterpret_cast<IHash*>(1);
  EXPECT_EQ(MakeHash(0, &hash), kNotExecuted);
  EXPECT_EQ(hash, nullptr);
}

TEST(EngineTables, MaskedPrefixRoundTrip) {
  enginetest::LoadLibraries();
  ICRC* crc = zktest::Create<ICRC>(id::CRCStdCRC, id::CryptoICRC);
  ASSERT_NE(crc, nullptr);
  uint8_t stored[kPrefixSize];
  // The first two bytes hold 0x1234 low byte first and also mask the bytes after them in turn, as
  // the next four checks show.
  BuildMaskedPrefix(crc, 0x1234, 1, 4, 16, 0, stored);
  EXPECT_EQ(stored[0], 0x34);
  EXPECT_EQ(stored[1], 0x12);
  EXPECT_EQ(stored[2], 'K' ^ 0x34);
  EXPECT_EQ(stored[3], 'V' ^ 0x12);
  uint8_t plain[kPrefixSize];
  UnmaskPrefix(stored, plain);
  EXPECT_TRUE(PrefixMagicOk(plain));
  EXPECT_TRUE(PrefixCrcOk(crc, plain));
  // The arguments 1, 4 and 16 come back in plain bytes 4 to 6.
  EXPECT_EQ(plain[4], 1);
  EXPECT_EQ(plain[5], 4);
  EXPECT_EQ(plain[6], 16);
  // One flipped bit in the unmasked bytes makes the CRC check fail.
  plain[5] ^= 1;
  EXPECT_FALSE(PrefixCrcOk(crc, plain));
  crc->Release();
}
