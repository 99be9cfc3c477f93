// steg.BMP: hidden bits in bit 0 of the pixel bytes of an uncompressed
// Windows bitmap, changed in place.
//
// The pixels are taken as one unpadded run of width x height pixels from
// the pixel-data offset of the file header, whatever the row padding says
// (the unpadded run is never longer than the padded pixel array, so it
// stays inside it). Earlier builds took the run from offset 54 whatever
// the pixel offset; with the larger headers ImageMagick and GIMP write
// (pixels at 122 or 138) that put hidden bits into the header's colour
// masks, colour space and gamma. That earlier placement is still read, for
// carriers written then; for the plain 40-byte header without a colour
// table the two are the same.
#include <algorithm>

#include "LsbCarrier.h"

namespace zk::steg {
namespace {

constexpr uint32_t kEarlierOffset = 54;  // both headers of the smallest kind
constexpr int32_t kMaxSide = 37837;

struct BmpFormat {
  static constexpr const char* kClassId = id::StegBMP;
  static constexpr int32_t kKind = kCarrierImage;
  // Pieces of whole pixels at every depth (2, 3 and 4 bytes) and of whole
  // hidden bytes (a multiple of eight places at every depth).
  static constexpr uint32_t kPiece = 65520;
  static constexpr StatusCode kPastCapacity = kNotExecuted;
  static constexpr StatusCode kShortPlaces = kInvalidFormat;

  // Reads and checks both headers from offset 0; the carrier is left at
  // the run's first byte.
  // The run is every pixel byte; the places are every byte at 24 and 32
  // bits, bit 0 of every pixel word at 16.
  static StatusCode ReadLayout(IFileStrem* carrier, LsbLayout* layout, int32_t placement) {
    StatusCode st = carrier->Seek(0, kSeekSet);
    if (st != kOk) return st;
    uint8_t h[kEarlierOffset];
    uint32_t got = 0;
    st = ReadFull(carrier, h, sizeof h, &got);
    if (st != kOk) return st;
    if (got != sizeof h) return kInvalidFormat;
    uint64_t size = 0;
    st = carrier->GetSize(&size);
    if (st != kOk) return st;
    const int32_t width = int32_t(LoadLE32(h + 18));
    const int32_t height = int32_t(LoadLE32(h + 22));
    const uint16_t bits = LoadLE16(h + 28);
    if (h[0] != 'B' || h[1] != 'M' || LoadLE32(h + 2) != size || LoadLE32(h + 14) < 40 || width < 1 ||
        width > kMaxSide || height < 1 || height > kMaxSide || LoadLE16(h + 26) != 1 ||
        (bits != 16 && bits != 24 && bits != 32) || LoadLE32(h + 30) != 0)
      return kInvalidFormat;
    const uint32_t bytesPerPixel = bits / 8u;
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    layout->run = pixels * bytesPerPixel;
    layout->unit = bytesPerPixel;
    layout->step = bytesPerPixel == 2 ? 2 : 1;
    layout->piece = kPiece;
    // A header may promise more pixels than the file holds: refuse it here,
    // so no operation reads, allocates or writes past the real data.
    if (kEarlierOffset + layout->run > size) return kReadError;
    if (placement == kPlacementEarlier) {
      layout->start = kEarlierOffset;
    } else {
      // The pixels must start after both headers and end inside the file:
      // no hidden bit ever goes into a header or past the pixels.
      const uint64_t pixelOffset = LoadLE32(h + 10);
      if (pixelOffset < 14 + uint64_t(LoadLE32(h + 14)) || pixelOffset + layout->run > size) return kInvalidFormat;
      layout->start = pixelOffset;
    }
    layout->capacity = bits == 16 ? pixels / 8 : layout->run / 8;
    return carrier->Seek(int64_t(layout->start), kSeekSet);
  }

  // Just the bytes that hold the remaining bits, in whole pixels.
  static uint32_t PieceBytes(const LsbLayout& l, uint64_t offset, uint64_t bitsLeft) {
    const uint32_t n = l.unit;
    const uint64_t need = n == 2 ? bitsLeft * 2 : (bitsLeft + n - 1) / n * n;
    return uint32_t(std::min<uint64_t>({need, kPiece, l.run - offset}));
  }
};

using Bmp = LsbCarrier<BmpFormat>;
ZK_REGISTER_CLASS(Bmp)

}  // namespace
}  // namespace zk::steg
