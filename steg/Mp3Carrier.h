// steg.MP3: hidden bytes in one frame of the ID3 version 2 tag at the start
// of the file, a frame whose identifier is made of blanks (three for tag
// version 2, four for versions 3 and 4). The audio is copied unchanged.
// The format of a copy carrier (CopyCarrierOf, CarrierBase.h).
#pragma once
#include <cstdint>

#include "zk5Clsid.h"
#include "zk5Steg.h"
#include "zk5Stream.h"

namespace zk::steg {

struct Mp3 {
  static constexpr const char* kClassId = id::StegMP3;
  static constexpr int32_t kKind = kCarrierSound;

  // The largest value of the tag size field.
  static constexpr uint64_t kTagLimit = 0x0FFFFFFF;

  // Size fields (tag sizes, version-4 frame sizes): four bytes, most
  // significant 7-bit group first. The standard synchsafe form, written and
  // read: each group in bits 0-6 with bit 7 zero.
  static void PutSyncsafe(uint8_t* p, uint32_t value);
  static uint32_t SyncsafeOf(const uint8_t* p);
  // The old form of carriers written by earlier builds, read only: each
  // group in bits 1-7 with bit 0 zero.
  static uint32_t OldFormOf(const uint8_t* p);

  static StatusCode GetCapacity(IFileStrem* carrier, uint64_t* size);
  static StatusCode GetHiddenSize(IFileStrem* carrier, uint64_t* size);
  static StatusCode Extract(IFileStrem* carrier, IStream* out, uint64_t count);
  // The carrier without its hidden data into out, and with data (from its
  // position to its end) as the new hidden bytes (CopyCarrierOf).
  static StatusCode Rewrite(IFileStrem* carrier, IFileStrem* data, IFileStrem* out);
};

}  // namespace zk::steg
