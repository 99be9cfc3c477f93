// kiv.Secret: one secret in one medium, a plain secret file or a carrier
// file, and the stream provider of its content object.
//
// Every save builds the complete new medium beside the old one (the secret
// file, or the carrier with the secret embedded) and renames it over the old
// one only when it is complete and flushed: a failure, a full disk or a
// cancel leaves the old medium as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "ByteOrder.h"
#include "CarrierVariant.h"
#include "EngineFactories.h"
#include "EngineTables.h"
#include "StreamCopy.h"
#include "ToolkitObject.h"
#include "Wipe.h"
#include "FileWrap.h"
#include "RunningDigest.h"
#include "SecretContents.h"
#include "SecretCopy.h"
#include "SecretFiles.h"
#include "SecretFormat.h"
#include "SecretKeyBlock.h"
#include "SecretPipe.h"
#include "zk5Steg.h"

namespace zk::engine {

// The tests' seam (declared in tests/SeamTestSupport.h): fixes the free
// space a secret reports.
namespace seam {
uint64_t (*diskFree)() = nullptr;
}  // namespace seam

namespace {

constexpr int32_t kModeReadWrite = kOpenBinary | kOpenReadWrite;  // 0x8002
constexpr int32_t kModeReadOnly = kOpenBinary;                   // 0x8000
constexpr int32_t kPermOwner = 0x0180;                           // 0600
constexpr uint32_t kCarrierProbeLimit = 4096;


class Secret final
    : public ToolkitObject<Secret, IKivSecret, IStreamProvider, IDigestingStreams, ICarrierCheck> {
 public:
  static constexpr const char* kClassId = id::KivSecret;
  static constexpr InterfaceSlot kInterfaces[] = {{id::KivIKivSecret, 0},
                                                  {id::KivIStreamProvider, 1},
                                                  {kIdDigestingStreams, 2},
                                                  {id::KivICarrierCheck, 3}};

  ~Secret() {
    Close();
    if (path_) zk_free(path_);
    ReleaseAndNull(crc_);
    ReleaseAndNull(fs_);
    ReleaseAndNull(driver_);
  }

  StatusCode Init(ISafeDriverApp* driver) {
    if (driver) {
      driver->AddRef();
      driver_ = driver;
    }
    StatusCode st = CreateFace(id::FosFileSys, id::StreamIFileSystem, &fs_);
    if (st == kOk) st = CreateFace(id::CRCStdCRC, id::CryptoICRC, &crc_);
    return st;
  }

  // ------------------------------------------------------------ IKivSecret

  StatusCode Probe(const char* path, int32_t format, int32_t* versionOut, int32_t* contentTypeOut,
                   int32_t* flagsOut) override {
    if (!path || !versionOut || !contentTypeOut || !flagsOut) return kInvalidArg;
    ZK_REQUIRE(fs_, id::StreamIFileSystem);
    Held<IFileStrem> file;
    StatusCode st = fs_->OpenFile(path, kModeReadOnly, &file);
    if (st != kOk) return st;
    if (!file) return kNoMemory;
    uint8_t stored[kSecretPrefixSize];
    PrefixFields f;
    if (format == kFormatSecretFile) {
      st = ReadFully(file, stored, kSecretPrefixSize);
      if (st == kOk) st = ReadPrefix(crc_, stored, &f);
    } else {
      Held<ICarrier> carrier;
      bool copyType = false;
      if ((st = MakeCarrier(format, &carrier, &copyType)) != kOk) return st;
      st = ReadCarrierPrefix(carrier, file, &f);
      // A carrier written by an earlier build may hold it elsewhere.
      if (st != kOk && EarlierPlacementDiffers(carrier, file, kSecretPrefixSize)) {
        PrefixFields earlier;
        SetCarrierPlacement(carrier, kPlacementEarlier);
        if (ReadCarrierPrefix(carrier, file, &earlier) == kOk) {
          f = earlier;
          st = kOk;
        }
      }
    }
    if (st != kOk) return st;
    *versionOut = f.version;
    *contentTypeOut = f.contentType;
    *flagsOut = f.flags;
    return kOk;
  }

  StatusCode Close() override {
    ReleaseAndNull(medium_);
    ForgetSecret();
    ReleaseAndNull(carrier_);
    Wipe(&params_, sizeof params_);
    copyType_ = false;
    readOnly_ = false;
    open_ = false;
    shortKind_ = 0;
    shortCapacity_ = shortNeeded_ = 0;
    placement_ = kPlacementCurrent;
    earlierLength_ = extent_ = 0;
    madeFile_ = false;
    return kOk;
  }

  StatusCode Create(const char* path, const SecretParams* params, IBase** contentOut) override {
    return Begin(path, params, contentOut, [&] { return CreateSecret(path, contentOut); });
  }

  StatusCode Delete() override {
    if (!open_) return kNotOpen;
    StatusCode st = Guard([&] { return carrier_ ? DeleteFromCarrier() : DeleteSecretFile(); });
    Close();
    return st;
  }

  StatusCode Open(const char* path, const SecretParams* params, IBase** contentOut) override {
    return Begin(path, params, contentOut, [&] { return OpenSecret(path, contentOut); });
  }

  StatusCode GetProperties(SecretProperties* out) override {
    if (!out) return kInvalidArg;
    std::memset(out, 0, sizeof *out);
    if (!open_) return kNotOpen;
    ZK_REQUIRE(medium_, id::StreamIFileStrem);
    StatusCode st = medium_->GetSize(&out->mediumSize);
    if (st != kOk) return st;
    out->capacity = capacity_;
    out->contentSize = contentSize_;
    out->cipherIndex = params_.cipherIndex;
    out->hashIndex = params_.hashIndex;
    out->flags = params_.flags & 1;
    out->created = LocalCalendar(created_);
    out->modified = LocalCalendar(modified_);
    out->key = keyInfo_;
    out->keyListFlag = keyListFlag_;
    return kOk;
  }

  StatusCode GetCapacity(const char* path, int32_t format, uint64_t* capacityOut) override {
    if (!path || !capacityOut) return kInvalidArg;
    *capacityOut = 0;
    Held<ICarrier> carrier;
    Held<IFileStrem> file;
    StatusCode st = CarrierToRead(path, format, &carrier, &file);
    if (st != kOk) return st;
    return carrier->GetCapacity(file, capacityOut);
  }

  // ---------------------------------------------------------- ICarrierCheck

  StatusCode CheckCarrier(const char* path, int32_t format, int32_t* variantOut,
                          uint64_t* hiddenOut) override {
    if (!path || !variantOut || !hiddenOut) return kInvalidArg;
    *variantOut = kCarrierAccepted;
    *hiddenOut = 0;
    Held<ICarrier> carrier;
    Held<IFileStrem> file;
    StatusCode st = CarrierToRead(path, format, &carrier, &file);
    if (st != kOk) return st;
    return Guard([&]() -> StatusCode {
      uint64_t capacity = 0;
      StatusCode rc = carrier->GetCapacity(file, &capacity);
      if (rc == kInvalidFormat || rc == kReadError) {
        *variantOut = RefusedCarrierVariant(format, StreamBytes(file));
        return kOk;
      }
      if (rc != kOk) return rc;
      // Nothing hidden: a carrier without its hiding place says so with
      // kNotExecuted (an MP3 without a tag).
      uint64_t hidden = 0;
      rc = carrier->GetHiddenSize(file, &hidden);
      if (rc == kOk) *hiddenOut = hidden;
      else if (rc != kNotExecuted) return rc;
      return kOk;
    });
  }

  StatusCode GetShortfall(int32_t* kindOut, uint64_t* capacityOut, uint64_t* neededOut) override {
    if (kindOut) *kindOut = shortKind_;
    if (capacityOut) *capacityOut = shortCapacity_;
    if (neededOut) *neededOut = shortNeeded_;
    return shortNeeded_ ? kOk : kNotFound;
  }

  // ------------------------------------------------------- IStreamProvider

  StatusCode CreateStream(int32_t large, IFileStrem** out) override {
    if (!out) return kInvalidArg;
    ReleaseAndNull(*out);
    if (large) return MakeTempFile(fs_, out);
    return CreateFace(id::StorageMemStream, id::StreamIFileStrem, out);
  }

  // A work stream that digests its writes with the hash of this secret's
  // header, so that a save of it needs no digest pass of its own; a plain
  // one when the hash cannot be had.
  StatusCode CreateDigestingStream(int32_t large, IFileStrem** out) override {
    StatusCode st = CreateStream(large, out);
    if (st != kOk || !*out) return st;
    Held<IHash> hash;
    if (MakeHash(params_.hashIndex, &hash) != kOk || !hash) return kOk;
    IFileStrem* plain = *out;
    *out = nullptr;
    return MakeDigestingStream(plain, hash.Take(), params_.hashIndex, out);
  }

  StatusCode Save(IFileStrem* content, IProgress* progress, const void* extra, uint32_t extraLength) override {
    const StatusCode st = Guard([&] { return DoSave(content, progress, extra, extraLength); });
    if (st != kOk) {
      RemoveMadeFile();
    } else {
      madeFile_ = false;  // the file now in place is a saved secret
    }
    return st;
  }

  StatusCode Load(IFileStrem* out, uint64_t limit, IProgress* progress) override {
    return Guard([&] { return DoLoad(out, limit, progress); });
  }

 private:
  StatusCode DoSave(IFileStrem* content, IProgress* progress, const void* extra, uint32_t extraLength) {
    shortKind_ = 0;
    shortCapacity_ = shortNeeded_ = 0;
    if (!content) return kInvalidArg;
    if (!open_) return kNotOpen;
    if (!extra) extraLength = 0;
    uint64_t size = 0;
    StatusCode st = content->GetSize(&size);
    if (st != kOk) return st;
    const uint64_t total = size + extraLength;
    if (total >= kContentLimit) return kTooMuch;
    // A medium that could only be opened for reading is not replaced.
    if (readOnly_) return kWriteError;
    if (carrier_ && (st = CheckRoom(total + ContentOffset(Rsa()))) != kOk) return st;

    // The digest: the one a digesting work stream ran while it was written,
    // else a pass of its own.
    HeaderFields h;
    h.created = created_;
    h.modified = Now();
    h.hashIndex = params_.hashIndex;
    h.safeMark = params_.contentType == kContentSafe ? 5 : 0;
    h.headerByte = params_.headerByte;
    h.totalLength = uint32_t(total);
    Held<IHash> hash;
    if ((st = MakeHash(h.hashIndex, &hash)) != kOk) return st;
    if (!(extraLength == 0 && TakeRunningDigest(content, h.hashIndex, h.digest)) &&
        (st = Digest(hash, content, extra, extraLength, h.digest)) != kOk)
      return st;
    uint8_t header[kContentHeaderSize];
    BuildHeader(crc_, h, header);

    // The secret stream: straight into the new secret file, or into a
    // staging stream that the carrier then embeds.
    FileReplacement replacement(fs_);
    auto write = [&](IFileStrem* target) {
      return WriteSecret(target, header, content, progress, extra, extraLength, hash, size);
    };
    if ((st = carrier_ ? SaveIntoCarrier(replacement, size, write) : SaveIntoSecretFile(replacement, write)) != kOk)
      return st;
    if ((st = PutInPlace(replacement)) != kOk) return st;
    // A carrier holds the new secret in the current placement.
    if (carrier_) SetCarrierPlacement(carrier_, placement_ = kPlacementCurrent);
    contentSize_ = total;
    modified_ = h.modified;
    return kOk;
  }

  // A carrier must hold the whole secret; a refusal is told with both
  // sizes.
  StatusCode CheckRoom(uint64_t needed) {
    uint64_t capacity = 0;
    medium_->Seek(0, kSeekSet);
    StatusCode st = carrier_->GetCapacity(medium_, &capacity);
    if (st != kOk) return st;
    capacity_ = capacity;
    if (capacity >= needed) return kOk;
    shortKind_ = carrier_->GetCarrierKind();
    shortCapacity_ = capacity;
    shortNeeded_ = needed;
    return kTooMuch;
  }

  template <class Write>
  StatusCode SaveIntoSecretFile(FileReplacement& replacement, Write&& write) {
    StatusCode st = replacement.Begin(path_);
    return st == kOk ? write(replacement.stream()) : st;
  }

  // The secret written to a staging stream, then embedded into the new
  // carrier file: into the staged copy of a copy-type carrier, or into the
  // carrier as it stands.
  template <class Write>
  StatusCode SaveIntoCarrier(FileReplacement& replacement, uint64_t size, Write&& write) {
    Held<IFileStrem> staging;
    StatusCode st = MakeStage(fs_, size, &staging);
    if (st == kOk) st = write(staging);
    if (st == kOk) st = replacement.Begin(path_);
    if (st != kOk) return st;
    staging->Seek(0, kSeekSet);
    if (copyType_) {
      stagedCopy_->Seek(0, kSeekSet);
      return static_cast<ICarrierCopy*>(carrier_)->Embed(stagedCopy_, staging, replacement.stream());
    }
    return RewriteDirect(replacement.stream(),
                         [&](ICarrierDirect* direct, IFileStrem* target) { return direct->Embed(target, staging); });
  }

  StatusCode DoLoad(IFileStrem* out, uint64_t limit, IProgress* progress) {
    if (!out) return kInvalidArg;
    if (!open_) return kNotOpen;
    Held<IFileStrem> view;
    StatusCode st = SecretView(limit, &view);
    if (st != kOk) return st;
    Held<IFileStrem> plain;
    if ((st = AttachSecretCipher(view, cipher_, prefix_, ContentOffset(Rsa()), &plain)) != kOk) return st;
    uint64_t size = 0, position = 0;
    if ((st = plain->GetSize(&size)) != kOk || (st = plain->GetPosition(&position)) != kOk) return st;
    uint64_t total = size > position ? size - position : 0;
    if (limit != 0 && limit < total) total = limit;
    // Reading and decrypting on a thread of their own, the copy with its
    // progress and the writes here.
    ReadAhead decrypted;
    const uint32_t block = cipher_->GetBlockSize();
    const uint64_t start = ContentOffset(Rsa());
    st = decrypted.Start(total, [&](IFileStrem* w) {
      return CopyWithProgress(plain, w, limit, nullptr, nullptr, nullptr, block, start);
    });
    if (st != kOk) return st;
    st = CopyWithProgress(decrypted.stream(), out, 0, progress);
    if ((st = decrypted.Finish(st)) != kOk) return st;
    return out->Commit();
  }

 public:
  StatusCode GetContentSize(uint32_t* sizeOut) override {
    if (!sizeOut) return kInvalidArg;
    *sizeOut = 0;
    if (!open_) return kNotOpen;
    Held<IFileStrem> view;
    StatusCode st = SecretView(0, &view, /*headerOnly=*/true);
    if (st != kOk) return st;
    HeaderFields h;
    if ((st = ReadHeader(view, &h)) != kOk) return st;
    *sizeOut = h.totalLength;
    return kOk;
  }

 private:
  bool Rsa() const { return params_.flags & 1; }

  // Create and Open: the secret closed, the caller's parameters copied,
  // then the step; a failure leaves it closed, without the empty file a
  // create made.
  template <class Step>
  StatusCode Begin(const char* path, const SecretParams* params, IBase** contentOut, Step&& step) {
    if (!path || !params || !contentOut) return kInvalidArg;
    ReleaseAndNull(*contentOut);
    Close();
    params_ = *params;
    StatusCode st = Guard(step);
    if (st != kOk) {
      RemoveMadeFile();
      Close();
    }
    return st;
  }

  // The carrier object of a format, as its copy or its direct face (both
  // extend steg.ICarrier, so the pointer serves as either).
  StatusCode MakeCarrier(int32_t format, ICarrier** out, bool* copyType) {
    *out = nullptr;
    const char* cls = CarrierClassId(format);
    if (!cls) return kNotFound;
    Held<IBase> base;
    StatusCode st = zk_CreateInstance(cls, &base);
    if (st != kOk) return st;
    if (!base) return kNoMemory;
    void* face = nullptr;
    if (base->QueryInterface(id::StegICarrierCopy, &face) == kOk && face) {
      *copyType = true;
      *out = static_cast<ICarrierCopy*>(face);
      return kOk;
    }
    face = nullptr;
    if (base->QueryInterface(id::StegICarrierDirect, &face) == kOk && face) {
      *copyType = false;
      *out = static_cast<ICarrierDirect*>(face);
      return kOk;
    }
    return kNoInterface;
  }

  // The carrier object of a format and a carrier file opened read-only.
  StatusCode CarrierToRead(const char* path, int32_t format, ICarrier** carrier, IFileStrem** file) {
    ZK_REQUIRE(fs_, id::StreamIFileSystem);
    bool copyType = false;
    StatusCode st = MakeCarrier(format, carrier, &copyType);
    if (st != kOk) return st;
    if ((st = fs_->OpenFile(path, kModeReadOnly, file)) != kOk) return st;
    return *file ? kOk : kNoMemory;
  }

  // The prefix of the secret hidden in a carrier, read and checked.
  StatusCode ReadCarrierPrefix(ICarrier* carrier, IFileStrem* file, PrefixFields* f) {
    Held<IFileStrem> hidden;
    StatusCode st = CreateFace(id::StorageMemStream, id::StreamIFileStrem, &hidden);
    if (st != kOk) return st;
    file->Seek(0, kSeekSet);
    if ((st = carrier->Extract(file, hidden, kSecretPrefixSize)) != kOk) return st;
    hidden->Seek(0, kSeekSet);
    uint8_t stored[kSecretPrefixSize];
    if ((st = ReadFully(hidden, stored, kSecretPrefixSize)) != kOk) return st;
    return ReadPrefix(crc_, stored, f);
  }

  // Placements: BMP and WAVE carriers written by earlier builds hold their
  // bits elsewhere in some files (see zk5Steg.h). The copy carriers have
  // no choice.
  static void SetCarrierPlacement(ICarrier* carrier, int32_t placement) {
    Held<ICarrierPlacement> face;
    if (carrier->QueryInterface(kIdCarrierPlacement, reinterpret_cast<void**>(&face)) == kOk && face)
      face->SetPlacement(placement);
  }

  // Would the earlier placement read any of the first count hidden bytes
  // from other places than the current one?
  static bool EarlierPlacementDiffers(ICarrier* carrier, IFileStrem* file, uint64_t count) {
    Held<ICarrierPlacement> face;
    if (carrier->QueryInterface(kIdCarrierPlacement, reinterpret_cast<void**>(&face)) != kOk || !face) return false;
    int32_t differs = 0;
    return face->PlacementDiffers(file, count, &differs) == kOk && differs != 0;
  }

  // A secret read from the earlier placement is cleared there (target:
  // the carrier's copy about to replace it) before the current placement
  // takes a new secret or is wiped, so that no stale copy of its prefix
  // stays readable. Only the secret's own places are cleared: the bits it
  // overwrote are not known.
  StatusCode ClearEarlierPlacement(IFileStrem* target) {
    if (placement_ != kPlacementEarlier) return kOk;
    Held<IFileStrem> zeros;
    StatusCode st = MakeStage(fs_, earlierLength_, &zeros);
    if (st != kOk) return st;
    static const uint8_t none[65536] = {};
    for (uint64_t left = earlierLength_; left != 0 && st == kOk;) {
      const uint32_t piece = left < sizeof none ? uint32_t(left) : uint32_t(sizeof none);
      st = zeros->Write(none, piece);
      left -= piece;
    }
    if (st != kOk) return st;
    zeros->Seek(0, kSeekSet);
    target->Seek(0, kSeekSet);
    SetCarrierPlacement(carrier_, kPlacementEarlier);
    return static_cast<ICarrierDirect*>(carrier_)->Embed(target, zeros);
  }

  StatusCode DiskFree(uint64_t* out) {
    uint64_t free = 0;
    StatusCode st = kOk;
    if (seam::diskFree) {
      free = seam::diskFree();
    } else {
      st = fs_->GetDiskFree(&free);
    }
    *out = free > kDiskFreeCut ? kDiskFreeCut : free;
    return st;
  }

  // The key of the content: the password, or the content key in RSA mode.
  StatusCode KeyCipher() {
    ReleaseAndNull(cipher_);
    if (Rsa()) return MakeKeyedCipher(params_.cipherIndex, contentKey_, kContentKeySize, &cipher_);
    return MakeKeyedCipher(params_.cipherIndex, params_.key, params_.keyLength, &cipher_);
  }

  // The content object of a type, bound to this secret.
  StatusCode MakeContent(IBase** setProviderOut, const char** mainId, IFileStrem* decrypted) {
    *setProviderOut = nullptr;
    StatusCode st;
    Held<ISetProvider> content;
    switch (params_.contentType) {
      case kContentMessage:
        *mainId = id::KivIMessage;
        st = MakeMessage(&content);
        break;
      case kContentFile:
        *mainId = id::KivIKivFile;
        st = MakeFile(&content);
        break;
      case kContentSafe:
        *mainId = id::KivISafe;
        st = MakeSafeContent(&content, decrypted);
        break;
      default:
        return kInvalidArg;
    }
    if (st != kOk) return st;
    if (!content) return kNoMemory;
    if ((st = content->SetProvider(static_cast<IStreamProvider*>(this))) != kOk) return st;
    *setProviderOut = content.Take();
    return kOk;
  }

  // A safe over an empty flow container (decrypted null), or over the
  // decrypted content copied out of the secret.
  StatusCode MakeSafeContent(ISetProvider** out, IFileStrem* decrypted) {
    Held<ISafe> safe;
    StatusCode st = MakeSafe(&safe);
    if (st != kOk) return st;
    if (!safe) return kNoMemory;
    Held<ISafeCallback> callback;
    if ((st = safe->QueryInterface(id::KivISafeCallback, reinterpret_cast<void**>(&callback))) != kOk) return st;
    Held<ISetProvider> provider;
    if ((st = safe->QueryInterface(id::KivISetProvider, reinterpret_cast<void**>(&provider))) != kOk) return st;
    Held<IFlowControl> flows;
    if ((st = CreateFace(id::StorageDynFlowCtrl, id::StreamIFlowControl, &flows)) != kOk) return st;
    Held<IFileStrem> container, work;
    if ((st = CreateStream(1, &container)) != kOk) return st;
    if ((st = CreateStream(1, &work)) != kOk) return st;
    if (!decrypted) {
      if ((st = flows->Create(container, work, 0, 0, 1)) != kOk) return st;
      st = callback->SaveCatalogue(flows, container);
    } else {
      if ((st = CopyStream(container, decrypted, 0)) != kOk) return st;
      container->Seek(0, kSeekSet);
      if ((st = flows->Open(container, work, 0, 0)) != kOk) return st;
      st = callback->LoadCatalogue(flows, container);
    }
    if (st != kOk) return st;
    *out = provider.Take();
    return kOk;
  }

  StatusCode KeepPath(const char* path) {
    if (path_) zk_free(path_);
    path_ = zk_DupString(path);
    return path_ ? kOk : kNoMemory;
  }

  // ------------------------------------------------------------- Creating

  StatusCode CreateSecret(const char* path, IBase** contentOut) {
    // Everything that can be checked is checked before the medium is touched.
    const SecretParams& p = params_;
    if (p.contentType < kContentMessage || p.contentType > kContentSafe) return kInvalidArg;
    if (!CipherClassId(p.cipherIndex) || !HashClassId(p.hashIndex)) return kNotExecuted;
    const bool plainFile = p.format == kFormatSecretFile;
    if (!plainFile && !CarrierClassId(p.format)) return kNotFound;
    if (p.keyLength > kMaxKeyBytes) return kInvalidArg;
    params_.flags &= 1;
    StatusCode st = KeepPath(path);
    if (st != kOk) return st;

    created_ = modified_ = Now();
    uint16_t mask = 0;
    if ((st = NewSecretMask(&mask)) != kOk) return st;
    // The masked prefix of a new secret: version 1.
    BuildMaskedPrefix(crc_, mask, 1, p.cipherIndex, p.contentType, p.flags, prefix_);
    if (Rsa()) {
      KeyBlockResult kb;
      st = MakeKeyBlock(driver_, p, keyBlock_, &kb);
      KeepContentKey(kb);
      if (st != kOk) return st;
    }
    if ((st = KeyCipher()) != kOk) return st;

    Held<IBase> content;
    const char* mainId = nullptr;
    if ((st = MakeContent(&content, &mainId, nullptr)) != kOk) return st;
    if ((st = plainFile ? CreateSecretFile(path) : CreateInCarrier(path)) != kOk) return st;
    void* face = nullptr;
    if ((st = content->QueryInterface(mainId, &face)) != kOk) return st;
    *contentOut = static_cast<IBase*>(face);
    open_ = true;
    return kOk;
  }

  // A new file is made empty; an existing one is only opened: what it
  // holds stays until the first save replaces it.
  StatusCode CreateSecretFile(const char* path) {
    struct stat info;
    StatusCode st;
    if (stat(path, &info) == 0) {
      st = fs_->OpenFile(path, kModeReadWrite, &medium_);
    } else {
      st = fs_->CreateFile(path, kModeReadWrite, kPermOwner, &medium_);
      if (st == kOk && stat(path, &info) == 0) {
        madeFile_ = true;
        madeDev_ = info.st_dev;
        madeIno_ = info.st_ino;
      }
    }
    if (st != kOk) return st;
    if (!medium_) return kNoMemory;
    return DiskFree(&capacity_);
  }

  // The carrier file, opened for writing; a copy-type carrier's clean copy
  // staged for the saves.
  StatusCode CreateInCarrier(const char* path) {
    StatusCode st = MakeCarrier(params_.format, &carrier_, &copyType_);
    if (st == kOk) st = OpenCarrierFile(path, kModeReadWrite);
    if (st == kOk) st = carrier_->GetCapacity(medium_, &capacity_);
    if (st == kOk && copyType_) st = StageCarrierCopy(/*clean=*/true);
    return st;
  }

  // Removes the empty file Create made for a new secret file when it is
  // still that file and still empty: a create or first save that failed
  // (a full disk, a name too long for its part file) leaves no 0-byte
  // secret behind. A file that was there before is never touched.
  void RemoveMadeFile() {
    if (!madeFile_) return;
    madeFile_ = false;
    struct stat st;
    if (path_ && lstat(path_, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && st.st_dev == madeDev_ &&
        st.st_ino == madeIno_)
      unlink(path_);
  }

  StatusCode OpenCarrierFile(const char* path, int32_t mode) {
    Held<IFileStrem> file;
    StatusCode st = fs_->OpenFile(path, mode, &file);
    if (st != kOk) return st;
    if (!file) return kNoMemory;
    return MakeFileWrap(fs_, file, path, &medium_);
  }

  // The staged carrier copy of a copy-type carrier, in a stream chosen by
  // the carrier's size: the carrier file cleaned of hidden data (create),
  // or as it stands (open). Saves embed into it, a delete wipes it.
  StatusCode StageCarrierCopy(bool clean) {
    uint64_t carrierSize = 0;
    medium_->GetSize(&carrierSize);
    StatusCode st = MakeStage(fs_, carrierSize, &stagedCopy_);
    if (st != kOk) return st;
    medium_->Seek(0, kSeekSet);
    if (clean) return static_cast<ICarrierCopy*>(carrier_)->Wipe(medium_, stagedCopy_);
    return CopyStream(stagedCopy_, medium_, 0);
  }

  // The content key a key block gave or made, with the key it used.
  void KeepContentKey(KeyBlockResult& kb) {
    std::memcpy(contentKey_, kb.contentKey, kContentKeySize);
    keyInfo_ = kb.keyInfo;
    keyListFlag_ = kb.keyListFlag;
    Wipe(kb.contentKey, kContentKeySize);
  }

  // -------------------------------------------------------------- Opening

  StatusCode OpenSecret(const char* path, IBase** contentOut) {
    const int32_t format = params_.format;
    const bool plainFile = format == kFormatSecretFile;
    if (!plainFile && !CarrierClassId(format)) return kNotFound;
    StatusCode st = KeepPath(path);
    if (st == kOk) st = plainFile ? OpenSecretFile(path) : OpenCarrier(path);
    if (st != kOk) return st;
    // Part files of saves that were cut short go.
    RemoveStaleParts(path);

    SecretParams given = params_;
    st = ReadSecret(contentOut);
    if (st != kOk && !plainFile) st = ReadEarlierPlacement(given, st, contentOut);
    Wipe(&given, sizeof given);
    return st;
  }

  // Read and write when allowed, else read only (Save then refuses).
  template <class OpenAs>
  StatusCode OpenWritableElseReadOnly(OpenAs&& open) {
    StatusCode st = open(kModeReadWrite);
    if (st != kOk) {
      readOnly_ = true;
      st = open(kModeReadOnly);
    }
    return st;
  }

  StatusCode OpenSecretFile(const char* path) {
    StatusCode st = OpenWritableElseReadOnly([&](int32_t mode) { return fs_->OpenFile(path, mode, &medium_); });
    if (st == kOk && !medium_) st = kNoMemory;
    return st;
  }

  StatusCode OpenCarrier(const char* path) {
    StatusCode st = MakeCarrier(params_.format, &carrier_, &copyType_);
    if (st != kOk) return st;
    return OpenWritableElseReadOnly([&](int32_t mode) { return OpenCarrierFile(path, mode); });
  }

  // A carrier written by an earlier build: where the current placement
  // gives no valid secret (current: its error), the earlier one is tried
  // from the start. When neither does, the error is that of the placement
  // whose prefix was a secret's.
  StatusCode ReadEarlierPlacement(const SecretParams& given, StatusCode current, IBase** contentOut) {
    if (!EarlierPlacementDiffers(carrier_, medium_, extent_)) return current;
    const bool recognised = extent_ > kSecretPrefixSize;
    ForgetRead(given);
    SetCarrierPlacement(carrier_, kPlacementEarlier);
    const StatusCode earlier = ReadSecret(contentOut);
    if (earlier == kOk) {
      placement_ = kPlacementEarlier;
      earlierLength_ = extent_;
      return kOk;
    }
    SetCarrierPlacement(carrier_, kPlacementCurrent);
    return recognised ? current : earlier;
  }

  // What a failed read of the secret left, gone; the caller's parameters
  // back.
  void ForgetRead(const SecretParams& given) {
    params_ = given;
    ForgetSecret();
  }

  // What the medium's secret gave: the staged copy, keys, stored bytes,
  // times and sizes.
  void ForgetSecret() {
    ReleaseAndNull(stagedCopy_);
    ReleaseAndNull(cipher_);
    Wipe(contentKey_, sizeof contentKey_);
    std::memset(keyBlock_, 0, sizeof keyBlock_);
    std::memset(prefix_, 0, sizeof prefix_);
    std::memset(&keyInfo_, 0, sizeof keyInfo_);
    keyListFlag_ = 0;
    created_ = modified_ = 0;
    capacity_ = contentSize_ = 0;
  }

  // Reads and checks the secret of the open medium and makes its content
  // object; extent_ tells how far it came.
  StatusCode ReadSecret(IBase** contentOut) {
    extent_ = 0;
    // The beginning of the secret: the file itself, or the first hidden
    // bytes extracted from the carrier.
    Held<IFileStrem> head;
    StatusCode st = carrier_ ? CarrierHead(&head) : SecretFileHead(&head);
    if (st != kOk) return st;
    head->Seek(0, kSeekSet);
    extent_ = kSecretPrefixSize;
    if ((st = ReadFully(head, prefix_, kSecretPrefixSize)) != kOk) return st;
    PrefixFields f;
    if ((st = ReadPrefix(crc_, prefix_, &f)) != kOk) return st;
    extent_ = ContentOffset(f.flags & 1);
    params_.contentType = f.contentType;
    params_.flags = f.flags & 1;
    params_.cipherIndex = f.cipherIndex;
    if (params_.contentType < kContentMessage || params_.contentType > kContentSafe) return kInvalidArg;
    if (!CipherClassId(params_.cipherIndex)) return kNotExecuted;
    if (!Rsa() && params_.keyLength > kMaxKeyBytes) return kInvalidArg;
    HeaderFields h;
    if ((st = TryKey(head, &h)) != kOk) return st;
    if (!HashClassId(h.hashIndex)) return kNotExecuted;
    created_ = h.created;
    modified_ = h.modified;
    params_.hashIndex = h.hashIndex;
    params_.headerByte = h.headerByte;

    // The whole secret, as a stream from offset 0: the secret file, or all
    // its hidden bytes.
    const uint64_t start = ContentOffset(Rsa());
    extent_ = start + h.totalLength;
    Held<IFileStrem> whole;
    if (carrier_) {
      if ((st = CarrierWhole(extent_, &whole)) != kOk) return st;
    } else {
      whole.p = head.Take();
    }
    Held<IFileStrem> plain;
    if ((st = AttachSecretCipher(whole, cipher_, prefix_, start, &plain)) != kOk) return st;
    uint64_t size = 0;
    if ((st = plain->GetSize(&size)) != kOk) return st;
    contentSize_ = size > start ? size - start : 0;
    if ((st = CheckDigest(plain, h)) != kOk) return st;

    Held<IBase> content;
    const char* mainId = nullptr;
    if (params_.contentType == kContentSafe) plain->Seek(int64_t(start), kSeekSet);
    if ((st = MakeContent(&content, &mainId, params_.contentType == kContentSafe ? plain.p : nullptr)) != kOk)
      return st;
    *contentOut = content.Take();
    open_ = true;
    return kOk;
  }

  StatusCode SecretFileHead(IFileStrem** out) {
    StatusCode st = DiskFree(&capacity_);
    if (st != kOk) return st;
    medium_->AddRef();
    *out = medium_;
    return kOk;
  }

  // As many hidden bytes as the carrier holds, at most kCarrierProbeLimit:
  // enough for the prefix, key block and header.
  StatusCode CarrierHead(IFileStrem** out) {
    medium_->Seek(0, kSeekSet);
    StatusCode st = carrier_->GetCapacity(medium_, &capacity_);
    if (st != kOk) return st;
    uint64_t hidden = 0;
    medium_->Seek(0, kSeekSet);
    if ((st = carrier_->GetHiddenSize(medium_, &hidden)) != kOk) return st;
    if (hidden > kCarrierProbeLimit) hidden = kCarrierProbeLimit;
    if (hidden < kSecretPrefixSize) return kInvalidFormat;
    return ExtractHidden(hidden, out);
  }

  // The needed hidden bytes of the carrier, all there; a copy-type carrier
  // is first staged as it stands, for the saves.
  StatusCode CarrierWhole(uint64_t needed, IFileStrem** out) {
    StatusCode st;
    if (copyType_ && (st = StageCarrierCopy(/*clean=*/false)) != kOk) return st;
    Held<IFileStrem> whole;
    if ((st = ExtractHidden(needed, &whole)) != kOk) return st;
    uint64_t got = 0;
    whole->GetSize(&got);
    if (got < needed) return kInvalidFormat;
    *out = whole.Take();
    return kOk;
  }

  // count hidden bytes of the carrier, extracted into a new staging stream
  // chosen by that count.
  StatusCode ExtractHidden(uint64_t count, IFileStrem** out) {
    Held<IFileStrem> hidden;
    StatusCode st = MakeStage(fs_, count, &hidden);
    if (st != kOk) return st;
    medium_->Seek(0, kSeekSet);
    if ((st = carrier_->Extract(medium_, hidden, count)) != kOk) return st;
    *out = hidden.Take();
    return kOk;
  }

  // The key trial: the cipher keyed with the password, or in RSA mode with
  // the content key of the key block that follows the prefix in head (a
  // pair whose check value fits must also open the header); then the
  // header read and checked with it (-13 when the key does not open it).
  StatusCode TryKey(IFileStrem* head, HeaderFields* h) {
    StatusCode st;
    if (Rsa()) {
      if ((st = ReadFully(head, keyBlock_, kKeyBlockSize)) != kOk) return st;
      KeyBlockResult kb;
      kb.headerCheck = [&](const uint8_t* key) {
        std::memcpy(contentKey_, key, kContentKeySize);
        HeaderFields tried;
        StatusCode s = KeyCipher();
        if (s == kOk) s = ReadHeader(head, &tried);
        return s;
      };
      st = OpenKeyBlock(driver_, params_.cipherIndex, keyBlock_, &kb);
      KeepContentKey(kb);
      if (st != kOk) return st;
    }
    if ((st = KeyCipher()) != kOk) return st;
    return ReadHeader(head, h);
  }

  // The digest check: everything after the header, decrypted on a thread
  // of its own and hashed here, against the header's digest (-402).
  StatusCode CheckDigest(IFileStrem* plain, const HeaderFields& h) {
    Held<IHash> hash;
    StatusCode st = MakeHash(h.hashIndex, &hash);
    if (st != kOk) return st;
    uint8_t digest[32] = {};
    if ((st = hash->Init()) != kOk) return st;
    {
      ReadAhead decrypted;
      const uint32_t block = cipher_->GetBlockSize();
      const uint64_t start = ContentOffset(Rsa());
      st = decrypted.Start(contentSize_, [&](IFileStrem* w) {
        return CopyWithProgress(plain, w, 0, nullptr, nullptr, nullptr, block, start);
      });
      if (st != kOk) return st;
      st = HashRest(hash, decrypted.stream(), nullptr);
      if ((st = decrypted.Finish(st)) != kOk) return st;
    }
    if ((st = hash->Final(digest, sizeof digest)) != kOk) return st;
    return std::memcmp(digest, h.digest, hash->GetDigestSize()) == 0 ? kOk : kDigestMismatch;
  }

  // Reads and checks the content header of a stream that holds the secret
  // from offset 0.
  StatusCode ReadHeader(IFileStrem* whole, HeaderFields* h) {
    Held<IFileStrem> plain;
    StatusCode st = AttachSecretCipher(whole, cipher_, prefix_, HeaderOffset(Rsa()), &plain);
    if (st != kOk) return st;
    uint8_t header[kContentHeaderSize];
    if ((st = ReadFully(plain, header, kContentHeaderSize)) != kOk) return st;
    return ParseHeader(crc_, header, h);
  }

  // The secret as a stream from offset 0: the secret file itself, or the
  // hidden bytes extracted from the carrier (the header only, or the
  // header and at most limit bytes of content).
  StatusCode SecretView(uint64_t limit, IFileStrem** out, bool headerOnly = false) {
    *out = nullptr;
    ZK_REQUIRE(medium_, id::StreamIFileStrem);
    if (!carrier_) {
      medium_->AddRef();
      *out = medium_;
      return kOk;
    }
    const uint64_t start = ContentOffset(Rsa());
    Held<IFileStrem> head;
    StatusCode st = ExtractHidden(start, &head);
    if (st != kOk) return st;
    if (headerOnly) {
      *out = head.Take();
      return kOk;
    }
    HeaderFields h;
    if ((st = ReadHeader(head, &h)) != kOk) return st;
    return ExtractHidden(start + (limit != 0 && limit < h.totalLength ? limit : h.totalLength), out);
  }

  // Hashes the extra bytes and the whole content stream.
  StatusCode Digest(IHash* hash, IFileStrem* content, const void* extra, uint32_t extraLength,
                    uint8_t digest[32]) {
    std::memset(digest, 0, 32);
    StatusCode st = hash->Init();
    if (st == kOk && extraLength) st = hash->Update(extra, extraLength);
    if (st == kOk) st = content->Seek(0, kSeekSet);
    if (st == kOk) st = HashRest(hash, content, nullptr);
    if (st == kOk) st = hash->Final(digest, 32);
    return st;
  }

  // Writes the whole secret stream to target (from offset 0): prefix and
  // key block as stored, then through the cipher the header, the extra
  // bytes and the content. A content that reads back otherwise than the
  // digest saw is refused.
  StatusCode WriteSecret(IFileStrem* target, const uint8_t header[kContentHeaderSize], IFileStrem* content,
                         IProgress* progress, const void* extra, uint32_t extraLength, IHash* hash,
                         uint64_t size) {
    StatusCode st = target->Seek(0, kSeekSet);
    if (st == kOk) st = target->Write(prefix_, kSecretPrefixSize);
    if (st == kOk && Rsa()) st = target->Write(keyBlock_, kKeyBlockSize);
    if (st != kOk) return st;
    // Three stages: reading, hashing and progress here; encrypting on a
    // thread; writing the target on another.
    WriteBehind disk;
    if ((st = disk.Start(target)) != kOk) return st;
    Held<IFileStrem> cs;
    if ((st = AttachSecretCipher(disk.stream(), cipher_, prefix_, HeaderOffset(Rsa()), &cs)) != kOk)
      return disk.Finish(st);
    WriteBehind crypt;
    const uint32_t block = cipher_->GetBlockSize();
    if ((st = crypt.Start(cs, block)) != kOk) return disk.Finish(st);
    st = cs->Write(header, kContentHeaderSize);
    if (st == kOk && extraLength) st = cs->Write(extra, extraLength);
    // The copy pass hashes again what it copies.
    if (st == kOk) st = hash->Init();
    if (st == kOk && extraLength) st = hash->Update(extra, extraLength);
    if (st == kOk) st = content->Seek(0, kSeekSet);
    uint64_t copied = 0;
    if (st == kOk)
      st = CopyWithProgress(content, crypt.stream(), 0, progress, hash, &copied, block,
                            ContentOffset(Rsa()) + extraLength);
    st = crypt.Finish(st);
    uint8_t again[32] = {};
    if (st == kOk) st = hash->Final(again, sizeof again);
    if (st == kOk && (copied != size || std::memcmp(again, header + 16, hash->GetDigestSize()) != 0))
      st = kReadError;
    if (st == kOk) st = cs->Commit();
    return disk.Finish(st);
  }

  // The new file of an in-place carrier (target): the carrier as it
  // stands, a secret read from the earlier placement cleared there, then
  // change (an embed or a wipe) at the current placement, where new
  // secrets always go. The medium keeps its placement until it is
  // replaced.
  template <class Change>
  StatusCode RewriteDirect(IFileStrem* target, Change&& change) {
    StatusCode st = medium_->Seek(0, kSeekSet);
    if (st == kOk) st = target->Seek(0, kSeekSet);
    if (st == kOk) st = target->CopyFrom(medium_, 0);
    if (st == kOk) st = ClearEarlierPlacement(target);
    SetCarrierPlacement(carrier_, kPlacementCurrent);
    if (st == kOk) {
      target->Seek(0, kSeekSet);
      st = change(static_cast<ICarrierDirect*>(carrier_), target);
    }
    SetCarrierPlacement(carrier_, placement_);
    return st;
  }

  // Puts a complete new medium in the old one's place and keeps it open as
  // the medium; a carrier keeps its file times.
  StatusCode PutInPlace(FileReplacement& replacement) {
    uint32_t created = 0, modified = 0;
    ExactTime exact;
    if (carrier_) FileWrapTimes(medium_, &created, &modified, &exact);
    StatusCode st = replacement.Commit();
    if (st != kOk) return st;
    Held<IFileStrem> fresh;
    fresh.p = replacement.TakeStream();
    ReleaseAndNull(medium_);
    if (!carrier_) {
      medium_ = fresh.Take();
      return kOk;
    }
    fs_->SetFileTimes(path_, created, modified);
    PutExactTimeBack(path_, modified, exact);
    return MakeFileWrapWithTimes(fs_, fresh, path_, created, modified, &medium_, exact);
  }

  StatusCode DeleteFromCarrier() {
    if (readOnly_) return kWriteError;
    FileReplacement replacement(fs_);
    StatusCode st = replacement.Begin(path_);
    if (st != kOk) return st;
    if (copyType_) {
      stagedCopy_->Seek(0, kSeekSet);
      st = static_cast<ICarrierCopy*>(carrier_)->Wipe(stagedCopy_, replacement.stream());
    } else {
      st = RewriteDirect(replacement.stream(), [](ICarrierDirect* direct, IFileStrem* target) {
        return direct->Wipe(target);
      });
    }
    if (st != kOk) return st;
    return PutInPlace(replacement);
  }

  // The secret file's bytes are overwritten with zeros before it is removed.
  StatusCode DeleteSecretFile() {
    if (readOnly_) return kWriteError;
    uint64_t size = 0;
    StatusCode st = medium_->GetSize(&size);
    if (st == kOk) st = medium_->Seek(0, kSeekSet);
    if (st != kOk) return st;
    static const uint8_t zeros[65536] = {};
    while (size > 0) {
      uint32_t piece = size < sizeof zeros ? uint32_t(size) : uint32_t(sizeof zeros);
      if ((st = medium_->Write(zeros, piece)) != kOk) return st;
      size -= piece;
    }
    if ((st = medium_->Commit()) != kOk) return st;
    medium_->Seek(0, kSeekSet);
    medium_->SetEnd();
    medium_->Close();
    ReleaseAndNull(medium_);
    return fs_->DeleteFile(path_);
  }

  ISafeDriverApp* driver_ = nullptr;
  IFileSystem* fs_ = nullptr;
  ICRC* crc_ = nullptr;
  IBlockCipher* cipher_ = nullptr;
  SecretParams params_ = {};
  uint8_t contentKey_[kContentKeySize] = {};
  bool open_ = false;
  bool readOnly_ = false;
  bool copyType_ = false;
  IFileStrem* medium_ = nullptr;
  ICarrier* carrier_ = nullptr;
  IFileStrem* stagedCopy_ = nullptr;
  uint8_t prefix_[kSecretPrefixSize] = {};
  uint8_t keyBlock_[kKeyBlockSize] = {};
  uint32_t created_ = 0;
  uint32_t modified_ = 0;
  uint64_t capacity_ = 0;
  // The last save refused for want of room: the carrier's kind, what it
  // holds, and what the secret needed (0: not refused so).
  int32_t shortKind_ = 0;
  uint64_t shortCapacity_ = 0;
  uint64_t shortNeeded_ = 0;
  uint64_t contentSize_ = 0;
  // The placement the carrier's secret was read from, and (earlier) the
  // hidden bytes it takes there.
  int32_t placement_ = kPlacementCurrent;
  uint64_t earlierLength_ = 0;
  // While an open reads: the hidden bytes the attempt has judged so far.
  uint64_t extent_ = 0;
  char* path_ = nullptr;
  // Create made the file at path_ (it was not there), and no save has
  // succeeded since: the file's identity.
  bool madeFile_ = false;
  dev_t madeDev_ = 0;
  ino_t madeIno_ = 0;
  KeyInfo keyInfo_ = {};
  uint32_t keyListFlag_ = 0;
};

}  // namespace

StatusCode MakeSecret(ISafeDriverApp* driver, IKivSecret** out) {
  if (!out) return kInvalidArg;
  *out = nullptr;
  Secret* s = nullptr;
  StatusCode st = Guard([&] {
    s = new Secret();
    return kOk;
  });
  if (st != kOk) return st;
  st = s->Init(driver);
  if (st != kOk) {
    s->Release();
    return st;
  }
  *out = s;
  return kOk;
}

}  // namespace zk::engine
