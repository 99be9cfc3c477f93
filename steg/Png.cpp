// steg.PNG: a copy carrier that keeps the hidden bytes in one "tEXt" chunk
// (keyword "Comment", then 0x00 0x00, then the hidden bytes) written just
// before IEND, so that the file stays a valid PNG. Every other "tEXt" chunk
// with the keyword "Comment" is dropped, so the first one is always the
// hidden chunk; "tEXt" chunks with other keywords (Author, Title, ...) are
// kept. Carriers written earlier hold the chunk after IEND, where the
// readers, which walk every chunk to the end of the file, still find it.
#include <cstring>
#include <new>

#include "CopyIo.h"
#include "CarrierBase.h"
#include "ToolkitObject.h"
#include "zk5Steg.h"
#include "PngCarrier.h"

namespace zk::steg {
namespace {

const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
const uint8_t kText[4] = {'t', 'E', 'X', 't'};
const uint8_t kKeyword[9] = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};

struct Chunk {
  uint64_t start = 0;  // offset of the length field
  uint32_t length = 0;
  uint8_t type[4] = {};
  bool IsText() const { return std::memcmp(type, kText, 4) == 0; }
  bool IsEnd() const { return std::memcmp(type, "IEND", 4) == 0; }
  uint64_t Whole() const { return 12 + uint64_t(length); }
};

// The next chunk header; more = false at the end of the carrier. A header,
// data or CRC cut short is -14.
StatusCode Next(Reader& r, Chunk& c, bool& more) {
  more = false;
  if (r.AtEnd()) return kOk;
  c.start = r.Pos();
  uint8_t h[8];
  StatusCode st = r.ReadExact(h, 8, kInvalidFormat);
  if (st != kOk) return st;
  c.length = LoadBE32(h);
  std::memcpy(c.type, h + 4, 4);
  if (uint64_t(c.length) + 4 > r.Left()) return kInvalidFormat;
  more = true;
  return kOk;
}

StatusCode CheckSignature(Reader& r) {
  uint8_t sig[8];
  StatusCode st = r.ReadExact(sig, 8, kInvalidFormat);
  if (st != kOk) return st;
  return std::memcmp(sig, kSignature, 8) == 0 ? kOk : kInvalidFormat;
}

// Walks the chunks from the reader's position to the end of the carrier:
// fn(chunk, done) stands at the chunk's data and may read on in it; the
// walk goes on at the next chunk, or ends when fn sets done.
template <class Fn>
StatusCode EachChunk(Reader& r, Fn&& fn) {
  for (;;) {
    Chunk c;
    bool more = false;
    StatusCode st = Next(r, c, more);
    if (st != kOk || !more) return st;
    bool done = false;
    st = fn(c, done);
    if (st != kOk || done) return st;
    st = r.SeekTo(c.start + c.Whole());
    if (st != kOk) return st;
  }
}

// Whole-file check: signature and every chunk complete. The reader then
// stands at the end.
StatusCode Check(Reader& r) {
  StatusCode st = r.Start(0);
  if (st != kOk) return st;
  st = CheckSignature(r);
  if (st != kOk) return st;
  return EachChunk(r, [](const Chunk&, bool&) -> StatusCode { return kOk; });
}

// A "tEXt" chunk whose keyword is "Comment" (standing at its data; the
// reader is left anywhere in the chunk).
StatusCode HasCommentKeyword(Reader& r, const Chunk& c, bool& yes) {
  yes = false;
  if (!c.IsText() || c.length < 8) return kOk;
  uint8_t k[8];
  StatusCode st = r.ReadExact(k, 8, kInvalidFormat);
  if (st != kOk) return st;
  yes = std::memcmp(k, kKeyword, 8) == 0;
  return kOk;
}

// The hidden chunk: a "Comment" chunk long enough for the keyword, its
// 0x00 and the one further byte.
StatusCode IsComment(Reader& r, const Chunk& c, bool& yes) {
  yes = false;
  return c.length < 9 ? kOk : HasCommentKeyword(r, c, yes);
}

// The first hidden chunk of at least min bytes (hidden; found = false when
// there is none), the reader standing after the first 8 bytes of its data.
StatusCode FindComment(Reader& r, uint64_t min, Chunk& hidden, bool& found) {
  found = false;
  StatusCode st = Check(r);
  if (st == kOk) st = r.SeekTo(8);
  if (st != kOk) return st;
  return EachChunk(r, [&](const Chunk& c, bool& done) -> StatusCode {
    if (uint64_t(c.length) < min) return kOk;
    StatusCode s = IsComment(r, c, done);
    if (s == kOk && done) {
      hidden = c;
      found = true;
    }
    return s;
  });
}

// The hidden-data chunk for n bytes of data.
StatusCode WriteHidden(const uint32_t* table, IFileStrem* data, uint64_t n, Writer& w) {
  uint8_t head[8 + 9];
  StoreBE32(head, static_cast<uint32_t>(n + 9));
  std::memcpy(head + 4, kText, 4);
  std::memcpy(head + 8, kKeyword, 9);
  uint32_t crc = Png::Crc(table, 0xFFFFFFFFu, head + 4, 13);
  StatusCode st = w.Write(head, sizeof head);
  if (st != kOk) return st;
  st = CopyExactFrom(data, w, n, [&](const uint8_t* p, uint32_t len) { crc = Png::Crc(table, crc, p, len); });
  if (st != kOk) return st;
  uint8_t tail[4];
  StoreBE32(tail, crc ^ 0xFFFFFFFFu);
  return w.Write(tail, 4);
}

StatusCode Copy(const uint32_t* table, IFileStrem* carrier, IFileStrem* data, IFileStrem* out) {
  StatusCode st = CheckRewriteStreams(carrier, out);
  if (st != kOk) return st;
  uint64_t n = 0;
  st = BytesToHide(data, Png::kCapacity, &n);
  if (st != kOk) return st;
  Reader r(carrier);
  st = Check(r);
  if (st != kOk) return st;
  Writer w(out);
  st = StartFresh(w, out);
  if (st == kOk) st = r.SeekTo(0);
  if (st != kOk) return st;
  st = CopyBytes(r, w, 8, kInvalidFormat);
  if (st != kOk) return st;
  // The hidden chunk goes just before the first IEND, or at the end of a
  // file without one.
  bool hide = data && n > 0;
  st = EachChunk(r, [&](const Chunk& c, bool&) -> StatusCode {
    bool comment = false;
    StatusCode s = HasCommentKeyword(r, c, comment);
    if (s == kOk && hide && c.IsEnd()) {
      s = WriteHidden(table, data, n, w);
      hide = false;
    }
    if (s != kOk || comment) return s;
    // Header, data and CRC exactly as they were, in 64 KiB pieces.
    s = r.SeekTo(c.start);
    return s == kOk ? CopyBytes(r, w, c.Whole(), kInvalidFormat) : s;
  });
  if (st != kOk) return st;
  if (hide) {
    st = WriteHidden(table, data, n, w);
    if (st != kOk) return st;
  }
  return EndHere(w, out, /*commit=*/true);
}

}  // namespace

void Png::BuildCrcTable(uint32_t table[256]) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
}

uint32_t Png::Crc(const uint32_t table[256], uint32_t crc, const uint8_t* p, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

StatusCode Png::GetCapacity(IFileStrem* carrier, uint64_t* size) {
  if (!carrier || !size) return kInvalidArg;
  Reader r(carrier);
  StatusCode st = Check(r);
  if (st != kOk) return st;
  *size = kCapacity;
  return kOk;
}

StatusCode Png::GetHiddenSize(IFileStrem* carrier, uint64_t* size) {
  if (!carrier || !size) return kInvalidArg;
  Reader r(carrier);
  Chunk c;
  bool found = false;
  StatusCode st = FindComment(r, 0, c, found);
  if (st != kOk) return st;
  *size = found ? uint64_t(c.length) - 9 : 0;
  return kOk;
}

StatusCode Png::Extract(IFileStrem* carrier, IStream* out, uint64_t count) {
  if (!carrier || !out || count > kCapacity) return kInvalidArg;
  if (count == 0) return kOk;
  Reader r(carrier);
  Chunk c;
  bool found = false;
  StatusCode st = FindComment(r, count + 9, c, found);
  if (st != kOk) return st;
  // No chunk holds that many bytes.
  if (!found) return kTooMuch;
  st = r.Skip(1, kInvalidFormat);
  if (st != kOk) return st;
  return r.Pass(count, kInvalidFormat, [&](const uint8_t* p, uint32_t n) { return out->Write(p, n); });
}

Png::Png() { BuildCrcTable(crc_); }

StatusCode Png::Rewrite(IFileStrem* carrier, IFileStrem* data, IFileStrem* out) const {
  return Copy(crc_, carrier, data, out);
}

using PngCarrier = CopyCarrierOf<Png>;
ZK_REGISTER_CLASS(PngCarrier)

}  // namespace zk::steg
