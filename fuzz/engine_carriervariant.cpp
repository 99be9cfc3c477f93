// Why a carrier is refused, on any bytes as any carrier format: never a
// crash, a hang or a read outside the file, and always a known answer.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CarrierVariant.h"
#include "kvCarrierFormats.h"
#include "kvSafeDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zk::engine::CarrierBytes bytes;
  bytes.size = size;
  bytes.read = [data, size](uint64_t at, uint8_t* out, size_t n) -> size_t {
    if (at >= size) return 0;
    n = std::min<size_t>(n, size - size_t(at));
    std::memcpy(out, data + at, n);
    return n;
  };
  // Every carrier format of the table.
  for (const zk::CarrierFormatRow& row : zk::kCarrierFormats) {
    if (!row.classId) continue;
    const int32_t v = zk::engine::RefusedCarrierVariant(row.format, bytes);
    if (v != zk::kCarrierNotRecognised && v / 100 != row.format) std::abort();
  }
  return 0;
}
