#include "CarrierVariant.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ByteOrder.h"
#include "kvSafeDriver.h"

namespace zk::engine {
namespace {

// The first up to n bytes of the file.
std::vector<uint8_t> Head(const CarrierBytes& f, size_t n) {
  std::vector<uint8_t> b(size_t(std::min<uint64_t>(n, f.size)));
  b.resize(b.empty() ? 0 : f.read(0, b.data(), b.size()));
  return b;
}

bool ReadAt(const CarrierBytes& f, uint64_t offset, uint8_t* out, size_t n) {
  if (offset > f.size || f.size - offset < n) return false;
  return f.read(offset, out, n) == n;
}

// BMP: what the bitmap header says beyond "uncompressed, 16, 24 or 32 bits
// per pixel, bottom row first".
int32_t Bmp(const CarrierBytes& f) {
  const std::vector<uint8_t> h = Head(f, 54);
  if (h.size() < 34 || h[0] != 'B' || h[1] != 'M' || LoadLE32(&h[14]) < 40) return kCarrierNotRecognised;
  const uint32_t compression = LoadLE32(&h[30]);
  const uint16_t bits = LoadLE16(&h[28]);
  if (compression == 1 || compression == 2) return kBmpRle;
  if (compression == 3 || compression == 6) return kBmpBitFields;
  if (compression != 0) return kCarrierNotRecognised;
  if (bits == 1 || bits == 4 || bits == 8) return kBmpPalette;
  if (int32_t(LoadLE32(&h[22])) < 0) return kBmpTopDown;
  return kCarrierNotRecognised;
}

// PNG: the chunks walked to IEND; what follows it must be whole chunks
// (the old hidden-data chunk stands there).
int32_t Png(const CarrierBytes& f) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const std::vector<uint8_t> sig = Head(f, 8);
  if (sig.size() != 8 || std::memcmp(sig.data(), kSignature, 8) != 0) return kCarrierNotRecognised;
  uint64_t at = 8;
  bool ended = false;
  while (at < f.size) {
    uint8_t h[8];
    if (!ReadAt(f, at, h, 8)) break;
    const uint64_t whole = 12 + uint64_t(LoadBE32(h));
    if (f.size - at < whole) break;
    if (std::memcmp(h + 4, "IEND", 4) == 0) ended = true;
    at += whole;
  }
  return ended && at < f.size ? kPngAfterEnd : kCarrierNotRecognised;
}

// JPEG: the segment after the start of image, where a JFIF file has its
// APP0 "JFIF".
int32_t Jpeg(const CarrierBytes& f) {
  const std::vector<uint8_t> h = Head(f, 64);
  if (h.size() < 4 || h[0] != 0xFF || h[1] != 0xD8) return kCarrierNotRecognised;
  size_t at = 2;
  while (at + 1 < h.size() && h[at] == 0xFF && h[at + 1] == 0xFF) ++at;  // fill bytes
  if (at + 1 >= h.size() || h[at] != 0xFF) return kCarrierNotRecognised;
  const uint8_t marker = h[at + 1];
  const uint8_t* id = at + 4 < h.size() ? &h[at + 4] : nullptr;
  const size_t idLength = id ? h.size() - (at + 4) : 0;
  auto starts = [&](const char* s, size_t n) { return id && idLength >= n && std::memcmp(id, s, n) == 0; };
  if (marker == 0xE0 && starts("JFIF\0", 5)) return kCarrierNotRecognised;
  if (marker == 0xE1 && starts("Exif\0", 5)) return kJpegExifFirst;
  if (marker == 0xE1 && starts("http://ns.adobe.com/xap/1.0/\0", 29)) return kJpegXmpFirst;
  return kJpegNoJfif;
}

// Text: UTF-16 (a byte-order mark, or a zero in one byte of most pairs),
// else a control byte the text carrier does not take.
int32_t Text(const CarrierBytes& f) {
  const std::vector<uint8_t> h = Head(f, 4096);
  if (h.size() >= 2 && ((h[0] == 0xFF && h[1] == 0xFE) || (h[0] == 0xFE && h[1] == 0xFF))) return kTextUtf16;
  size_t pairs = 0, oneZero = 0;
  for (size_t i = 0; i + 1 < h.size(); i += 2, ++pairs) oneZero += (h[i] == 0) != (h[i + 1] == 0);
  if (pairs >= 2 && oneZero * 4 >= pairs * 3) return kTextUtf16;
  std::vector<uint8_t> piece(65536);
  for (uint64_t at = 0; at < f.size;) {
    const size_t got = f.read(at, piece.data(), size_t(std::min<uint64_t>(piece.size(), f.size - at)));
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i)
      if (piece[i] < 0x20 && piece[i] != 0x09 && piece[i] != 0x0A && piece[i] != 0x0D) return kTextControl;
    at += got;
  }
  return kCarrierNotRecognised;
}

// WAVE: the format chunk's tag (and, in the extensible form, its channels
// and the sub-format's tag).
int32_t Wave(const CarrierBytes& f) {
  const std::vector<uint8_t> h = Head(f, 12);
  if (h.size() < 12 || std::memcmp(&h[0], "RIFF", 4) != 0 || std::memcmp(&h[8], "WAVE", 4) != 0)
    return kCarrierNotRecognised;
  uint64_t at = 12;
  for (int chunks = 0; chunks < 64; ++chunks) {
    uint8_t c[8];
    if (!ReadAt(f, at, c, 8)) return kCarrierNotRecognised;
    const uint32_t length = LoadLE32(c + 4);
    if (std::memcmp(c, "fmt ", 4) == 0) {
      uint8_t fmt[40] = {};
      if (length < 16 || !ReadAt(f, at + 8, fmt, std::min<size_t>(length, sizeof fmt))) return kCarrierNotRecognised;
      uint16_t tag = LoadLE16(fmt);
      if (tag == 0xFFFE) {
        if (length < 40) return kWaveExtensible;
        const uint16_t sub = LoadLE16(fmt + 24);
        if (sub == 3) return kWaveFloat;
        if (sub == 2 || sub == 0x11) return kWaveAdpcm;
        if (sub != 1) return kWaveCompressed;
        return LoadLE16(fmt + 2) > 2 ? kWaveManyChannels : kWaveExtensible;
      }
      if (tag == 3) return kWaveFloat;
      if (tag == 2 || tag == 0x11) return kWaveAdpcm;
      return tag == 1 ? kCarrierNotRecognised : kWaveCompressed;
    }
    at += 8 + uint64_t(length) + (length & 1);
  }
  return kCarrierNotRecognised;
}

// ZIP: the local headers walked from the start (flag bit 3: sizes after
// the data; sizes of 0xFFFFFFFF: ZIP64), then the ZIP64 end records before
// the end of the central directory.
int32_t Zip(const CarrierBytes& f) {
  uint64_t at = 0;
  for (;;) {
    uint8_t h[30];
    if (!ReadAt(f, at, h, 30) || LoadLE32(h) != 0x04034B50) break;
    if (LoadLE16(h + 6) & 8) return kZipDataDescriptor;
    const uint32_t packed = LoadLE32(h + 18);
    if (packed == 0xFFFFFFFF || LoadLE32(h + 22) == 0xFFFFFFFF) return kZip64;
    at += 30 + uint64_t(LoadLE16(h + 26)) + LoadLE16(h + 28) + packed;
  }
  // The end record lies within the last 22 + 65,535 bytes; ZIP64 puts its
  // locator (20 bytes) directly before it.
  const uint64_t tail = std::min<uint64_t>(f.size, 22 + 65535 + 20);
  std::vector<uint8_t> t(size_t(tail), 0);
  if (tail == 0 || f.read(f.size - tail, t.data(), t.size()) != t.size()) return kCarrierNotRecognised;
  for (size_t i = t.size() >= 22 ? t.size() - 22 + 1 : 0; i-- > 0;) {
    if (LoadLE32(&t[i]) != 0x06054B50) continue;
    if (i >= 20 && LoadLE32(&t[i - 20]) == 0x07064B50) return kZip64;
    break;
  }
  return kCarrierNotRecognised;
}

}  // namespace

int32_t RefusedCarrierVariant(int32_t format, const CarrierBytes& file) {
  if (!file.read) return kCarrierNotRecognised;
  switch (format) {
    case kFormatBMP: return Bmp(file);
    case kFormatPNG: return Png(file);
    case kFormatJPEG: return Jpeg(file);
    case kFormatText: return Text(file);
    case kFormatWAVE: return Wave(file);
    case kFormatZIP: return Zip(file);
    default: return kCarrierNotRecognised;
  }
}

CarrierBytes StreamBytes(IFileStrem* file) {
  CarrierBytes b;
  if (!file || file->GetSize(&b.size) != kOk) return b;
  b.read = [file](uint64_t offset, uint8_t* buffer, size_t length) -> size_t {
    if (file->Seek(int64_t(offset), kSeekSet) != kOk) return 0;
    size_t done = 0;
    while (done < length) {
      uint32_t got = 0;
      const uint32_t ask = uint32_t(std::min<size_t>(length - done, 1u << 20));
      if (file->Read(buffer + done, ask, &got) != kOk || got == 0 || got > ask) break;
      done += got;
    }
    return done;
  };
  return b;
}

}  // namespace zk::engine
