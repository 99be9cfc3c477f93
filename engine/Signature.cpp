// kiv.Keys: detached signatures of files (.kvg) made with a key pair and
// checked against every key of the storage (kiv.IKeySign).
#include <cstring>
#include <memory>
#include <string>

#include "ByteOrder.h"
#include "SameFile.h"
#include "Keys.h"
#include "EngineCommon.h"

namespace zk::engine {
namespace {

constexpr uint32_t kBlockSize = 44;  // the signed block: 11 limbs
constexpr uint32_t kBlockLimbs = 11;
constexpr uint32_t kCheckWord = 0x5356494B;  // "KIVS" read as a little-endian word
// A stored name longer than any file name is a damaged file, not a name.
constexpr uint64_t kMaxStoredName = 4096;

// What follows the last path separator ("/" here, "\" as the system
// writes names), all of it when there is none.
const char* BaseName(const char* path) {
  // Each separator moves the start past itself, so "dir/sub\a.txt" yields "a.txt" and a path with
  // no separator is returned whole.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

// Digests the 2-byte signature length, the signature and the name.
StatusCode DigestSignature(zk::IHash* hash, const uint8_t* sig, uint16_t sigLength, const void* name,
                           uint32_t nameLength, uint8_t digest[32]) {
  // Cleared first, so a hash step that fails partway leaves no stale bytes in the caller's buffer.
  std::memset(digest, 0, 32);
  uint8_t length[2];
  zk::StoreLE16(length, sigLength);
  StatusCode st = hash->Init();
  if (st == zk::kOk) st = hash->Update(length, 2);
  if (st == zk::kOk) st = hash->Update(sig, sigLength);
  // An empty name adds nothing, matching DoSignFile, which writes no name bytes when the name is
  // empty.
  if (st == zk::kOk && nameLength) st = hash->Update(name, nameLength);
  if (st == zk::kOk) st = hash->Final(digest, 32);
  return st;
}

// A file's whole content through the hash of a HashIndex.
StatusCode DigestFile(zk::IFileSystem* fs, const char* path, zk::IHash* hash, uint8_t digest[32]) {
  Held<zk::IFileStrem> file;
  StatusCode st = fs->OpenFile(path, zk::kOpenBinary, &file);
  if (st != zk::kOk) return st;
  return DigestRest(hash, file.p, digest);
}

// The signed block when `limbs` (at most 11, fewer zero-extended) hold one.
bool IsSignedBlock(zk::ICRC* crc, const uint32_t* limbs, uint32_t count, uint8_t block[kBlockSize]) {
  // More than 11 limbs cannot be the block; with fewer, the missing words stay zero, so for 10
  // limbs bytes 40-43 are zero and the CRC must come out zero to match.
  if (count > kBlockLimbs) return false;
  std::memset(block, 0, kBlockSize);
  for (uint32_t i = 0; i < count; ++i) zk::StoreLE32(block + 4 * i, limbs[i]);
  // Both tests must hold: the check word at offset 4 and a CRC-32 of the first 40 bytes equal to
  // the word stored at 40. A wrong key yields bytes that fail them, which is how the signer search
  // rejects it.
  return zk::LoadLE32(block + 4) == kCheckWord && crc->Crc32(0, block, 40) == zk::LoadLE32(block + 40);
}

}  // namespace

StatusCode Keys::SignFile(const char* filePath, const char* signaturePath, uint32_t keyIndex,
                          int32_t hashIndex) {
  return zk::Guard([&] { return DoSignFile(filePath, signaturePath, keyIndex, hashIndex); });
}

StatusCode Keys::DoSignFile(const char* filePath, const char* signaturePath, uint32_t keyIndex,
                            int32_t hashIndex) {
  ZK_REQUIRE(fs_, zk::id::StreamIFileSystem);
  ZK_REQUIRE(crc_, zk::id::CryptoICRC);
  if (!filePath || !signaturePath) return zk::kInvalidArg;
  // The signature never takes the place of the file it signs, whatever
  // name (a link, a hard link) it is given by.
  if (zk::SameFile(filePath, signaturePath)) return zk::kInUse;
  // The hash outlives the inner scope because the signature digest at DigestSignature reuses it
  // after the file is closed.
  Held<zk::IHash> hash;
  // The signed block is laid out as the sign time in bytes 0-3, the check word in 4-7, the file
  // digest in 8-39 and a CRC-32 of bytes 0-39 in 40-43; LoadSignature recovers this same block and
  // DoVerifyFile compares its bytes 8-39.
  uint8_t block[kBlockSize] = {};
  {
    Held<zk::IFileStrem> file;
    StatusCode st = fs_->OpenFile(filePath, zk::kOpenBinary, &file);
    if (st != zk::kOk) return st;
    st = MakeKeyHash(static_cast<uint32_t>(hashIndex), &hash.p);
    if (st != zk::kOk) return st;
    // The file digest goes straight into its place in the block, after the time and check word
    // that are filled in below.
    st = DigestRest(hash.p, file.p, block + 8);
    if (st != zk::kOk) return st;
  }
  const char* name = BaseName(filePath);
  const uint32_t nameLength = static_cast<uint32_t>(std::strlen(name));
  // The full clock value goes into the block and header; the prefix takes only its low 16 bits.
  const uint32_t now = KeyClock();
  zk::StoreLE32(block, now);
  zk::StoreLE32(block + 4, kCheckWord);
  zk::StoreLE32(block + 40, crc_->Crc32(0, block, 40));
  uint32_t limbs[kBlockLimbs];
  for (uint32_t i = 0; i < kBlockLimbs; ++i) limbs[i] = zk::LoadLE32(block + 4 * i);

  RuntimeBlock<uint32_t> sig;
  StatusCode st = PrivateEncrypt(keyIndex, limbs, kBlockLimbs, &sig.p, &sig.bytes);
  if (st != zk::kOk) return st;
  // PrivateEncrypt reports a limb count in the bytes field, and it is set to a byte count right
  // away.
  const uint32_t count = sig.bytes;  // the limb count, until made a byte count
  sig.bytes = count * 4;
  // The length is stored in two bytes, so zero limbs or more than 65535 bytes (for example 16384
  // limbs, 65536 bytes) cannot be written.
  if (count == 0 || count * 4 > 0xFFFF) return zk::kNotExecuted;
  const uint16_t sigLength = static_cast<uint16_t>(count * 4);
  std::unique_ptr<uint8_t[]> sigBytes(new uint8_t[sigLength]);
  for (uint32_t i = 0; i < count; ++i) zk::StoreLE32(sigBytes.get() + 4 * i, sig.p[i]);

  uint8_t digest[32];
  // The header digest covers the stored length, the signature bytes and the name, and
  // LoadSignature recomputes it over the same three parts before trying any key.
  st = DigestSignature(hash.p, sigBytes.get(), sigLength, name, nameLength, digest);
  if (st != zk::kOk) return st;
  uint8_t plain[kPrefixSize], stored[kPrefixSize], header[kHeaderSize], length[2];
  BuildPrefix(crc_, static_cast<uint16_t>(now), 0, kKindSignature, plain, stored);
  // The payload length is 2 + signature + name, for example 2 + 256 + 5 = 263 for a 256-byte
  // signature and "a.txt"; LoadSignature checks the word at header offset 12 against this.
  BuildHeader(crc_, now, static_cast<uint32_t>(hashIndex), 2u + sigLength + nameLength, digest, header);
  zk::StoreLE16(length, sigLength);
  // A signature is for others to read.
  return WriteBeside(fs_, signaturePath, FileModeRule::kKeepElseShared, [&](zk::IFileStrem* file) {
    // File order: stored prefix, header, 2-byte length, signature, name. The name has no length of
    // its own; the reader takes whatever follows the signature.
    StatusCode s = file->Write(stored, kPrefixSize);
    if (s == zk::kOk) s = file->Write(header, kHeaderSize);
    if (s == zk::kOk) s = file->Write(length, 2);
    if (s == zk::kOk) s = file->Write(sigBytes.get(), sigLength);
    if (s == zk::kOk && nameLength) s = file->Write(name, nameLength);
    return s;
  });
}

StatusCode Keys::LoadSignature(const char* signaturePath, char** nameOut, uint8_t block[44],
                               int32_t* signerIsPair, int32_t* signerIndex, uint32_t* hashIndex) {
  ZK_REQUIRE(fs_, zk::id::StreamIFileSystem);
  ZK_REQUIRE(crc_, zk::id::CryptoICRC);
  if (!signaturePath) return zk::kInvalidArg;
  Held<zk::IFileStrem> file;
  StatusCode st = fs_->OpenFile(signaturePath, zk::kOpenBinary, &file);
  if (st != zk::kOk) return st;
  uint64_t size = 0;
  st = file->GetSize(&size);
  if (st != zk::kOk) return st;
  uint8_t stored[kPrefixSize], plain[kPrefixSize], header[kHeaderSize], length[2];
  // Each fixed part must be read in full; a file that ends early counts as damage rather than a
  // clean end.
  st = EndIsDamage(ReadFully(file.p, stored, kPrefixSize));
  if (st != zk::kOk) return st;
  // A valid prefix of another kind is still rejected; only the signature kind at plain[6] is
  // accepted.
  if (CheckPrefix(crc_, stored, 0, plain) != zk::kOk || plain[6] != kKindSignature)
    return zk::kInvalidFormat;
  st = EndIsDamage(ReadFully(file.p, header, kHeaderSize));
  if (st != zk::kOk) return st;
  if (!HeaderCrcHolds(crc_, header)) return zk::kHeaderCheck;
  st = EndIsDamage(ReadFully(file.p, length, 2));
  if (st != zk::kOk) return st;
  const uint16_t sigLength = zk::LoadLE16(length);
  const uint64_t fixed = uint64_t(kPrefixSize) + kHeaderSize + 2;
  // The signature must be a whole number of 4-byte limbs, not empty, and fit inside the file; the
  // rest of the file is the name.
  if (sigLength == 0 || sigLength % 4 != 0 || size < fixed + sigLength) return zk::kInvalidFormat;
  const uint64_t nameLength = size - fixed - sigLength;
  // The name's size is bounded before any allocation, and the header's payload length must agree
  // with the file's actual size.
  if (nameLength > kMaxStoredName || zk::LoadLE32(header + 12) != 2 + sigLength + nameLength)
    return zk::kInvalidFormat;
  std::unique_ptr<uint8_t[]> sig(new uint8_t[sigLength]);
  // One extra byte holds the terminator written below, so an empty name becomes an empty string.
  std::unique_ptr<char[]> name(new char[nameLength + 1]);
  st = EndIsDamage(ReadFully(file.p, sig.get(), sigLength));
  if (st == zk::kOk && nameLength)
    st = EndIsDamage(ReadFully(file.p, name.get(), static_cast<uint32_t>(nameLength)));
  if (st != zk::kOk) return st;
  name[nameLength] = 0;

  Held<zk::IHash> hash;
  // The hash is the one named in byte 8 of the header, the same index that DoSignFile stored
  // there.
  st = MakeKeyHash(header[8], &hash.p);
  if (st != zk::kOk) return st;
  uint8_t digest[32];
  st = DigestSignature(hash.p, sig.get(), sigLength, name.get(), static_cast<uint32_t>(nameLength), digest);
  if (st != zk::kOk) return st;
  // Bytes 16-47 of the header hold the digest written at signing; any change to length, signature
  // or name shows here.
  if (std::memcmp(digest, header + 16, 32) != 0) return zk::kDigestMismatch;

  // The signer: public keys first, then the key pairs, each in list order.
  const uint32_t count = sigLength / 4;
  std::unique_ptr<uint32_t[]> limbs(new uint32_t[count]);
  for (uint32_t i = 0; i < count; ++i) limbs[i] = zk::LoadLE32(sig.get() + 4 * i);
  Held<zk::IAsymmetrical> rsa;
  st = CreateFace(zk::id::CipherRSA, zk::id::CryptoIAsymmetrical, &rsa);
  if (st != zk::kOk) return st;
  // Every key is imported into the one RSA object in turn; the public operation on the signature
  // limbs recovers the block, and IsSignedBlock decides whether this key made it. The block is
  // overwritten on every try, so it is meaningful only when kOk is returned.
  auto tryKey = [&](const uint8_t* blob, uint32_t blobLength, bool pair) {
    StatusCode s = pair ? rsa->ImportPrivateKey(blob, blobLength) : rsa->ImportPublicKey(blob, blobLength);
    if (s != zk::kOk) return false;
    RuntimeBlock<uint32_t> out;
    uint32_t outCount = 0;
    if (rsa->PublicEncrypt(limbs.get(), count, &out.p, &outCount) != zk::kOk) return false;
    out.bytes = outCount * 4;
    return IsSignedBlock(crc_, out.p, outCount, block);
  };
  // found stays -1 while no key matches, becomes 0 for a public key and 1 for a key pair; index
  // counts places within the list that matched and restarts at 0 for the pairs.
  int32_t found = -1, index = 0;
  for (const PublicRecord& r : publics_) {
    if (tryKey(r.Blob(), r.BlobLength(), false)) {
      found = 0;
      break;
    }
    ++index;
  }
  if (found < 0) {
    index = 0;
    for (const PairRecord& r : pairs_) {
      if (tryKey(r.Blob(), r.BlobLength(), true)) {
        found = 1;
        break;
      }
      ++index;
    }
  }
  if (found < 0) return zk::kNotFound;
  // The name is copied only when asked for, and only after a signer was found.
  if (nameOut) {
    *nameOut = zk_DupString(name.get());
    if (!*nameOut) return zk::kNoMemory;
  }
  *signerIsPair = found;
  *signerIndex = index;
  *hashIndex = header[8];
  return zk::kOk;
}

StatusCode Keys::ReadSignature(const char* signaturePath, char** fileNameOut, zk::CalendarTime* signTimeOut,
                               int32_t* signerIsPairOut, int32_t* reservedOut, int32_t* hashIndexOut) {
  return zk::Guard([&] {
    return DoReadSignature(signaturePath, fileNameOut, signTimeOut, signerIsPairOut, reservedOut, hashIndexOut);
  });
}

StatusCode Keys::DoReadSignature(const char* signaturePath, char** fileNameOut, zk::CalendarTime* signTimeOut,
                                 int32_t* signerIsPairOut, int32_t* reservedOut, int32_t* hashIndexOut) {
  // An existing string in the output is freed first, so a caller can pass the same pointer again.
  if (!fileNameOut) return zk::kInvalidArg;
  if (*fileNameOut) {
    zk_free(*fileNameOut);
    *fileNameOut = nullptr;
  }
  // Every output is reset before loading, so on failure each holds its default instead of earlier
  // values.
  if (signTimeOut) *signTimeOut = zk::CalendarTime{};
  if (signerIsPairOut) *signerIsPairOut = 0;
  if (reservedOut) *reservedOut = 0;
  if (hashIndexOut) *hashIndexOut = 0;
  uint8_t block[kBlockSize];
  int32_t isPair = 0, signer = 0;
  uint32_t hashIndex = 0;
  StatusCode st = LoadSignature(signaturePath, fileNameOut, block, &isPair, &signer, &hashIndex);
  if (st != zk::kOk) return st;
  // The sign time is read from bytes 0-3 of the recovered block, not from the header.
  if (signTimeOut) *signTimeOut = LocalCalendar(zk::LoadLE32(block));
  if (signerIsPairOut) *signerIsPairOut = isPair;
  // The signer's place in its list, so a caller can show whose key it is.
  if (reservedOut) *reservedOut = signer;
  if (hashIndexOut) *hashIndexOut = static_cast<int32_t>(hashIndex);
  return zk::kOk;
}

StatusCode Keys::VerifyFile(const char* filePath, const char* signaturePath) {
  return zk::Guard([&] { return DoVerifyFile(filePath, signaturePath); });
}

StatusCode Keys::DoVerifyFile(const char* filePath, const char* signaturePath) {
  if (!filePath) return zk::kInvalidArg;
  uint8_t block[kBlockSize];
  int32_t isPair = 0, signer = 0;
  uint32_t hashIndex = 0;
  // No name is requested; LoadSignature itself rejects a null signature path.
  StatusCode st = LoadSignature(signaturePath, nullptr, block, &isPair, &signer, &hashIndex);
  if (st != zk::kOk) return st;
  Held<zk::IHash> hash;
  st = MakeKeyHash(hashIndex, &hash.p);
  if (st != zk::kOk) return st;
  uint8_t digest[32];
  st = DigestFile(fs_, filePath, hash.p, digest);
  if (st != zk::kOk) return st;
  // The file is digested with the hash the signature names and compared with bytes 8-39 of the
  // block recovered by the signer's key.
  return std::memcmp(digest, block + 8, 32) == 0 ? zk::kOk : zk::kDigestMismatch;
}

}  // namespace zk::engine
