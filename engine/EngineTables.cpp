/*
 * Maps cipher, hash and carrier-format indices to class ids and creates cipher and hash objects
 * from them through the class registry. It also supplies a replaceable clock and builds and checks
 * the masked 10-byte prefix. BuildMaskedPrefix computes its CRC over the plain bytes before
 * masking, so a reader must call UnmaskPrefix before PrefixMagicOk and PrefixCrcOk.
 */
#include "EngineTables.h"

#include <ctime>

#include "ByteOrder.h"
#include "ToolkitObject.h"
#include "kvCarrierFormats.h"

namespace zk::engine {

const char* CipherClassId(int32_t cipherIndex) {
  switch (cipherIndex) {
    case kCipherBlowfish: return id::CipherBlowfish;
    case kCipherIDEA: return id::CipherIDEA;
    case kCipherRC5: return id::CipherRC5;
    case kCipherAES32: return id::CipherAES32;
    case kCipherGOST: return id::CipherGOST;
    case kCipher3Way: return id::CipherThreeWay;
    case kCipherCAST128: return id::CipherCAST128;
    default: return nullptr;
  }
}

const char* HashClassId(int32_t hashIndex) {
  switch (hashIndex) {
    case kHashMD5: return id::HashMD5;
    case kHashSHA: return id::HashSHA;
    case kHashSHA32: return id::HashSHA32;
    case kHashGOST: return id::HashGOST;
    default: return nullptr;
  }
}

const char* CarrierClassId(int32_t format) {
  const CarrierFormatRow* row = CarrierFormatOf(format);
  return row ? row->classId : nullptr;
}

// Indices from kCipherIDEA through kCipherCAST128 pass unchanged; anything else, kCipherBlowfish
// included, becomes kCipherBlowfish.
int32_t LenientCipherIndex(int32_t cipherIndex) {
  return cipherIndex >= kCipherIDEA && cipherIndex <= kCipherCAST128 ? cipherIndex
                                                                     : int32_t(kCipherBlowfish);
}

// kHashSHA32 and every unlisted value come out as kHashSHA32.
int32_t LenientHashIndex(int32_t hashIndex) {
  return hashIndex == kHashMD5 || hashIndex == kHashSHA || hashIndex == kHashGOST
             ? hashIndex
             : int32_t(kHashSHA32);
}

StatusCode MakeBlockCipher(int32_t cipherIndex, IBlockCipher** out) {
  *out = nullptr;
  const char* cls = CipherClassId(cipherIndex);
  if (!cls) return kNotExecuted;
  return CreateFace(cls, id::CryptoIBlockCipher, out);
}

StatusCode MakeHash(int32_t hashIndex, IHash** out) {
  *out = nullptr;
  const char* cls = HashClassId(hashIndex);
  if (!cls) return kNotExecuted;
  return CreateFace(cls, id::CryptoIHash, out);
}

namespace {
// Null outside tests; then Now falls back to the system time, truncated to 32 bits.
uint32_t (*g_clock)() = nullptr;
}  // namespace

uint32_t Now() { return g_clock ? g_clock() : uint32_t(std::time(nullptr)); }

// The tests' clock seam (declared in tests/SeamTestSupport.h).
void SetClockForTests(uint32_t (*clock)()) { g_clock = clock; }

void BuildMaskedPrefix(ICRC* crc, uint16_t mask, uint8_t b4, uint8_t b5, uint8_t b6, uint8_t b7,
                       uint8_t out[kPrefixSize]) {
  ZK_REQUIRE(crc, id::CryptoICRC);
  StoreLE16(out, mask);
  out[2] = 'K';
  out[3] = 'V';
  out[4] = b4;
  out[5] = b5;
  out[6] = b6;
  out[7] = b7;
  // The CRC is taken before masking, so it covers the plain magic and payload bytes.
  StoreLE16(out + 8, uint16_t(crc->Crc16(0, out, 8)));
  // Bytes 0-1 stay unmasked so that UnmaskPrefix can recover the mask. For example, mask 0x1234
  // turns the "KV" word 0x564B into 0x447F, stored as 7F 44.
  for (int at = 2; at < 10; at += 2) StoreLE16(out + at, LoadLE16(out + at) ^ mask);
}

void UnmaskPrefix(const uint8_t stored[kPrefixSize], uint8_t plain[kPrefixSize]) {
  uint16_t mask = LoadLE16(stored);
  StoreLE16(plain, mask);
  // XOR with the same mask undoes BuildMaskedPrefix word for word, the CRC word included.
  for (int at = 2; at < 10; at += 2) StoreLE16(plain + at, LoadLE16(stored + at) ^ mask);
}

bool PrefixMagicOk(const uint8_t plain[kPrefixSize]) { return plain[2] == 'K' && plain[3] == 'V'; }

bool PrefixCrcOk(ICRC* crc, const uint8_t plain[kPrefixSize]) {
  ZK_REQUIRE(crc, id::CryptoICRC);
  // Expects unmasked bytes; the CRC is cut to 16 bits before the comparison.
  return uint16_t(crc->Crc16(0, plain, 8)) == LoadLE16(plain + 8);
}

}  // namespace zk::engine
