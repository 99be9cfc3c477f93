// Why a carrier class refuses a file: the refused variants of the accepted
// formats that people meet most (camera JPEGs, extensible or float WAVE
// sound, office documents as ZIP, compressed BMPs, UTF-16 text...), told
// from the file's first bytes and structure. Only reads; asked only after
// the carrier class has refused the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "zk5Stream.h"

namespace zk::engine {

// The file as the diagnosis reads it: its size, and a read of up to length
// bytes at offset answering the bytes delivered (0 at the end or on error).
struct CarrierBytes {
  uint64_t size = 0;
  std::function<size_t(uint64_t offset, uint8_t* buffer, size_t length)> read;
};

// The refused variant (a CarrierVariant of kvSafeDriver.h) of a file that
// the carrier class of format refused; kCarrierNotRecognised when none of
// the known variants is seen.
int32_t RefusedCarrierVariant(int32_t format, const CarrierBytes& file);

// A file stream as CarrierBytes (the stream's position moves).
CarrierBytes StreamBytes(IFileStrem* file);

}  // namespace zk::engine
