// steg.PNG over both stream kinds: the pinned hidden-data chunk before
// IEND, "tEXt" handling, carriers with the chunk after IEND, malformed
// files, and real PNGs checked with ImageMagick and pngcheck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "PngCarrier.h"
#include "CarrierTestSupport.h"

using namespace zktest;
using namespace stegtest;

namespace {

std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data) {
  uint32_t table[256];
  zk::steg::Png::BuildCrcTable(table);
  std::vector<uint8_t> c = {uint8_t(data.size() >> 24), uint8_t(data.size() >> 16),
                            uint8_t(data.size() >> 8), uint8_t(data.size())};
  for (int i = 0; i < 4; ++i) c.push_back(uint8_t(type[i]));
  c.insert(c.end(), data.begin(), data.end());
  uint32_t crc = zk::steg::Png::Crc(table, 0xFFFFFFFFu, c.data() + 4, c.size() - 4) ^ 0xFFFFFFFFu;
  c.push_back(uint8_t(crc >> 24));
  c.push_back(uint8_t(crc >> 16));
  c.push_back(uint8_t(crc >> 8));
  c.push_back(uint8_t(crc));
  return c;
}
std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

const std::vector<uint8_t> kSig = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// A small hand-made PNG: IHDR, IDAT, IEND (the picture bytes are not looked at).
std::vector<uint8_t> Small() {
  auto ihdr = zktest::FromHex("00000001 00000001 08 00 00 00 00");
  return Cat(Cat(Cat(kSig, Chunk("IHDR", ihdr)), Chunk("IDAT", {1, 2, 3})), Chunk("IEND", {}));
}
const std::vector<uint8_t> kIend = zktest::FromHex("00000000 49454E44 AE426082");
// Bytes inserted before the last 12 bytes (IEND) of a PNG.
std::vector<uint8_t> BeforeEnd(std::vector<uint8_t> f, const std::vector<uint8_t>& chunk) {
  f.insert(f.end() - 12, chunk.begin(), chunk.end());
  return f;
}

// Chunks of a PNG as (type, whole chunk bytes).
std::vector<std::pair<std::string, std::vector<uint8_t>>> Chunks(const std::vector<uint8_t>& f) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  size_t p = 8;
  while (p + 12 <= f.size()) {
    size_t len = (size_t(f[p]) << 24) | (size_t(f[p + 1]) << 16) | (size_t(f[p + 2]) << 8) | f[p + 3];
    if (p + 12 + len > f.size()) break;
    out.emplace_back(std::string(f.begin() + p + 4, f.begin() + p + 8),
                     std::vector<uint8_t>(f.begin() + p, f.begin() + p + 12 + len));
    p += 12 + len;
  }
  return out;
}

class PngCarrier : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override { png_.reset(NewCarrier(zk::id::StegPNG)); ASSERT_TRUE(png_); }
  struct Holder {
    zk::ICarrierCopy* p = nullptr;
    ~Holder() { if (p) p->Release(); }
    void reset(zk::ICarrierCopy* q) { p = q; }
    zk::ICarrierCopy* operator->() { return p; }
    explicit operator bool() const { return p != nullptr; }
  } png_;
  Streams s_{GetParam()};

  std::vector<uint8_t> Embed(const std::vector<uint8_t>& carrier, const std::vector<uint8_t>& data,
                             StatusCode want = 0) {
    auto* c = s_.Make(carrier);
    auto* d = s_.Make(data);
    auto* o = s_.Make();
    EXPECT_EQ(png_->Embed(c, d, o), want);
    return Bytes(o);
  }
  std::vector<uint8_t> Wipe(const std::vector<uint8_t>& carrier) {
    auto* c = s_.Make(carrier);
    auto* o = s_.Make();
    EXPECT_EQ(png_->Wipe(c, o), 0);
    return Bytes(o);
  }
  uint64_t Hidden(const std::vector<uint8_t>& carrier) {
    uint64_t n = 12345;
    EXPECT_EQ(png_->GetHiddenSize(s_.Make(carrier), &n), 0);
    return n;
  }
};

TEST_P(PngCarrier, KindCapacityAndInterfaces) {
  EXPECT_EQ(png_->GetCarrierKind(), 1);
  uint64_t cap = 0;
  EXPECT_EQ(png_->GetCapacity(s_.Make(Small()), &cap), 0);
  EXPECT_EQ(cap, 0x7FFFFFFEu);
  void* p = nullptr;
  ASSERT_EQ(png_->QueryInterface(zk::id::StegICarrier, &p), 0);
  EXPECT_EQ(p, static_cast<void*>(png_.p));
  static_cast<zk::IBase*>(p)->Release();
  EXPECT_EQ(png_->QueryInterface(zk::id::StegICarrierDirect, &p), -7);
  EXPECT_STREQ(png_->GetClassId(), "steg.PNG");
}

// Five bytes just before IEND: length 14, "tEXt", "Comment", 0, 0, the bytes
// and the CRC (the value zlib's crc32 gives for type and data), then IEND
// as it was.
TEST_P(PngCarrier, EmbedFiveBytesPinned) {
  auto out = Embed(Small(), Text("hello"));
  auto small = Small();
  ASSERT_EQ(std::vector<uint8_t>(small.end() - 12, small.end()), kIend);
  auto want = Cat(Cat(std::vector<uint8_t>(small.begin(), small.end() - 12),
                      zktest::FromHex("0000000E 74455874 436F6D6D656E74 00 00 68656C6C6F 79F8DDF4")),
                  kIend);
  EXPECT_EQ(zktest::ToHex(out), zktest::ToHex(want));
  EXPECT_EQ(Hidden(out), 5u);
  auto* o = s_.Make(out);
  auto* x = s_.Make();
  EXPECT_EQ(png_->Extract(o, x, 5), 0);
  EXPECT_EQ(Bytes(x), Text("hello"));
}

TEST_P(PngCarrier, OrdinaryCommentCountsButIsDropped) {
  auto comment = Text(std::string("Comment") + '\0' + "twelve bytes");  // 20 data bytes
  ASSERT_EQ(comment.size(), 20u);
  auto f = Small();
  auto text = Chunk("tEXt", comment);
  f.insert(f.begin() + 8 + 25, text.begin(), text.end());
  EXPECT_EQ(Hidden(f), 11u);
  EXPECT_EQ(Wipe(f), Small());
  EXPECT_EQ(Embed(f, {}), Small());  // empty data: no hidden chunk at all
  auto e = Embed(f, Text("xyz"));
  EXPECT_EQ(e, BeforeEnd(Small(), Chunk("tEXt", Text(std::string("Comment") + '\0' + '\0' + "xyz"))));
  EXPECT_EQ(Hidden(e), 3u);
  // Every "Comment" chunk goes, wherever it stands and however short; other
  // keywords stay in place.
  auto author = Chunk("tEXt", Text(std::string("Author") + '\0' + "Someone"));
  auto many = Cat(Cat(Cat(kSig, Chunk("IHDR", zktest::FromHex("00000001 00000001 08 00 00 00 00"))),
                      Cat(Chunk("tEXt", Text(std::string("Comment") + '\0')), author)),
                  Cat(Cat(Chunk("IDAT", {1, 2, 3}), text), Cat(kIend, text)));
  auto plain = Cat(Cat(kSig, Chunk("IHDR", zktest::FromHex("00000001 00000001 08 00 00 00 00"))),
                   Cat(author, Cat(Chunk("IDAT", {1, 2, 3}), kIend)));
  EXPECT_EQ(Wipe(many), plain);
  EXPECT_EQ(Embed(many, Text("xyz")), BeforeEnd(plain, Chunk("tEXt", Text(std::string("Comment") + '\0' + '\0' + "xyz"))));
}

// "tEXt" chunks too short for the keyword (or with nothing after it) do
// not count; the first one that qualifies does.
TEST_P(PngCarrier, ShortTextChunksDoNotQualify) {
  auto f = Small();
  auto tail = Cat(Cat(Chunk("tEXt", Text("Comm")), Chunk("tEXt", Text(std::string("Comment") + '\0'))),
                  Chunk("tEXt", Text(std::string("Comment") + '\0' + '\0' + "ab")));
  f = Cat(f, tail);
  EXPECT_EQ(Hidden(f), 2u);
  auto* x = s_.Make();
  EXPECT_EQ(png_->Extract(s_.Make(f), x, 2), 0);
  EXPECT_EQ(Bytes(x), Text("ab"));
  // A keyword that only starts like "Comment" is no comment.
  EXPECT_EQ(Hidden(Cat(Small(), Chunk("tEXt", Text(std::string("Comments") + '\0' + "x")))), 0u);
  EXPECT_EQ(Hidden(Small()), 0u);
}

TEST_P(PngCarrier, ExtractCounts) {
  auto data = LcgPattern(1000);
  auto e = Embed(Small(), data);
  auto* x = s_.Make();
  EXPECT_EQ(png_->Extract(s_.Make(e), x, 10), 0);
  EXPECT_EQ(Bytes(x), std::vector<uint8_t>(data.begin(), data.begin() + 10));
  auto* y = s_.Make();
  EXPECT_EQ(png_->Extract(s_.Make(e), y, 1001), -15);  // no chunk holds that much
  EXPECT_TRUE(Bytes(y).empty());
  EXPECT_EQ(png_->Extract(s_.Make(e), y, 0x7FFFFFFFu), -2);
  EXPECT_EQ(png_->Extract(s_.Make(e), y, 0), 0);
  EXPECT_EQ(png_->Extract(s_.Make(Small()), y, 1), -15);
  EXPECT_EQ(png_->Extract(nullptr, y, 1), -2);
  EXPECT_EQ(png_->Extract(s_.Make(e), nullptr, 1), -2);
}

// More than one 64 KiB piece of hidden data, and an output longer before.
TEST_P(PngCarrier, LargeDataAndOutputCut) {
  auto data = LcgPattern(200000);
  auto* c = s_.Make(Small());
  auto* d = s_.Make(data);
  auto* o = s_.Make(LcgPattern(300000, 3));
  ASSERT_EQ(png_->Embed(c, d, o), 0);
  auto out = Bytes(o);
  ASSERT_EQ(out.size(), Small().size() + 12 + 9 + data.size());
  auto chunks = Chunks(out);
  ASSERT_EQ(chunks.size(), 4u);
  EXPECT_EQ(chunks[2].second, Chunk("tEXt", Cat(Text(std::string("Comment") + '\0' + '\0'), data)));
  EXPECT_EQ(chunks[3].second, kIend);
  auto* x = s_.Make();
  EXPECT_EQ(png_->Extract(s_.Make(out), x, data.size()), 0);
  EXPECT_EQ(Bytes(x), data);
  // A second Embed replaces the first.
  EXPECT_EQ(Embed(out, Text("hello")), Embed(Small(), Text("hello")));
}

TEST_P(PngCarrier, MalformedFiles) {
  uint64_t n = 0;
  for (int i = 0; i < 8; ++i) {
    auto f = Small();
    f[i] ^= 0x20;
    EXPECT_EQ(png_->GetCapacity(s_.Make(f), &n), -14) << i;
  }
  auto f = Small();
  EXPECT_EQ(png_->GetCapacity(s_.Make({f.begin(), f.begin() + 5}), &n), -14);
  EXPECT_EQ(png_->GetCapacity(s_.Make({f.begin(), f.end() - 2}), &n), -14);  // CRC cut short
  EXPECT_EQ(png_->GetCapacity(s_.Make({f.begin(), f.end() - 6}), &n), -14);  // header cut short
  auto big = f;
  big[8 + 25 + 3] = 0x40;  // IDAT length beyond the rest of the file
  for (auto* carrier : {s_.Make(big)}) {
    EXPECT_EQ(png_->GetCapacity(carrier, &n), -14);
    EXPECT_EQ(png_->GetHiddenSize(carrier, &n), -14);
    auto* o = s_.Make(Text("untouched"));
    EXPECT_EQ(png_->Wipe(carrier, o), -14);
    EXPECT_EQ(png_->Embed(carrier, s_.Make(Text("x")), o), -14);
    EXPECT_EQ(Bytes(o), Text("untouched"));
  }
  auto huge = f;
  huge[8 + 25] = 0xFF;  // a length near 4 GiB
  EXPECT_EQ(png_->GetCapacity(s_.Make(huge), &n), -14);
  EXPECT_EQ(png_->GetCapacity(s_.Make(), &n), -14);
  EXPECT_EQ(png_->GetCapacity(nullptr, &n), -2);
}

TEST_P(PngCarrier, AbsentOrIdenticalStreams) {
  auto* c = s_.Make(Small());
  auto* d = s_.Make(Text("x"));
  EXPECT_EQ(png_->Embed(nullptr, d, s_.Make()), -2);
  EXPECT_EQ(png_->Embed(c, nullptr, s_.Make()), -2);
  EXPECT_EQ(png_->Embed(c, d, nullptr), -2);
  EXPECT_EQ(png_->Embed(c, d, c), -2);
  EXPECT_EQ(png_->Wipe(c, c), -2);
  EXPECT_EQ(png_->Wipe(nullptr, d), -2);
  EXPECT_EQ(Bytes(c), Small());
}

bool IsCommentChunk(const std::pair<std::string, std::vector<uint8_t>>& c) {
  static const std::string keyword = std::string("Comment") + '\0';
  return c.first == "tEXt" && c.second.size() >= 20 && std::string(c.second.begin() + 8, c.second.begin() + 16) == keyword;
}

// Real PNGs (several colour types, one with ImageMagick's own "tEXt"
// chunks, one with Author, Comment and Title from exiftool): after Embed
// and Wipe pngcheck passes and ImageMagick reads them; every chunk but the
// "Comment" ones is there byte for byte, in order, the other text chunks
// included, and the hidden chunk stands just before IEND.
TEST_P(PngCarrier, RealFilesStayValid) {
  const bool identify = HaveTool("identify");
  const bool pngcheck = HaveTool("pngcheck");
  for (const char* name : {"png_gray.png", "png_rgb.png", "png_palette.png", "png_rgba.png", "png_text.png"}) {
    SCOPED_TRACE(name);
    auto f = Fixture(name);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> kept;
    for (auto& c : Chunks(f))
      if (!IsCommentChunk(c)) kept.push_back(c);
    ASSERT_EQ(kept.back().first, "IEND");
    auto data = LcgPattern(3000);
    auto e = Embed(f, data);
    auto w = Wipe(e);
    auto ec = Chunks(e);
    ASSERT_EQ(ec.size(), kept.size() + 1);
    EXPECT_EQ(ec[ec.size() - 2].second, Chunk("tEXt", Cat(Text(std::string("Comment") + '\0' + '\0'), data)));
    ec.erase(ec.end() - 2);
    EXPECT_EQ(ec, kept);
    EXPECT_EQ(Chunks(w), kept);
    EXPECT_EQ(Hidden(e), 3000u);
    EXPECT_EQ(Hidden(w), 0u);
    auto* x = s_.Make();
    EXPECT_EQ(png_->Extract(s_.Make(e), x, 3000), 0);
    EXPECT_EQ(Bytes(x), data);
    if (identify) {
      EXPECT_EQ(RunOn("identify -regard-warnings", e, "e.png"), 0);
      EXPECT_EQ(RunOn("identify -regard-warnings", w, "w.png"), 0);
    }
    if (pngcheck) {
      std::string before, embedded, wiped;
      ASSERT_EQ(RunOn("pngcheck -v", f, "f.png", &before), 0) << before;
      EXPECT_EQ(RunOn("pngcheck -v", w, "w.png", &wiped), 0) << wiped;
      // The hidden bytes follow "Comment" and two zero bytes, so pngcheck,
      // which wants no zero byte in the text of a "tEXt" chunk, stops at the
      // hidden chunk; every chunk before it passes, and no data is found
      // after IEND.
      RunOn("pngcheck -v", e, "e.png", &embedded);
      EXPECT_NE(embedded.find("tEXt at offset 0x" + [&] {
        char at[16];
        std::snprintf(at, sizeof at, "%05zx", e.size() - 12 - 8 - 9 - 3000);  // of the chunk type
        return std::string(at);
      }() + ", length 3009:   text contains NULL character(s)"), std::string::npos) << embedded;
      const auto chunkLines = [](const std::string& said) {
        size_t n = 0;
        for (size_t at = said.find("  chunk "); at != std::string::npos; at = said.find("  chunk ", at + 1)) ++n;
        return n;
      };
      EXPECT_EQ(chunkLines(embedded), chunkLines(wiped)) << embedded << wiped;  // all but IEND, and the hidden one
      EXPECT_EQ(embedded.find("after IEND"), std::string::npos);
      for (const std::string* said : {&embedded, &wiped})
        for (const char* keyword : {"keyword: Author", "keyword: Title", "keyword: date:create", "keyword: comment"})
          EXPECT_EQ(said->find(keyword) != std::string::npos, before.find(keyword) != std::string::npos) << keyword;
    }
  }
  if (!identify || !pngcheck) GTEST_SKIP() << "identify or pngcheck is not installed";
}

// A carrier of an earlier build, with the hidden chunk after IEND, made
// apart from this code by fixtures/make_old_carriers.py: the same 40 bytes
// come back, and Embed and Wipe give the same files as from the original,
// which pngcheck passes where it failed the old carrier.
TEST_P(PngCarrier, ChunkAfterIendStillOpens) {
  auto old = Fixture("png_old_carrier.png");
  auto original = Fixture("png_rgb.png");
  ASSERT_EQ(std::vector<uint8_t>(old.begin(), old.begin() + original.size()), original);
  const std::string text = "old form secret 0123456789 ";
  std::vector<uint8_t> secret;
  while (secret.size() < 40) secret.push_back(uint8_t(text[secret.size() % text.size()]));
  EXPECT_EQ(Hidden(old), 40u);
  auto* x = s_.Make();
  EXPECT_EQ(png_->Extract(s_.Make(old), x, 40), 0);
  EXPECT_EQ(Bytes(x), secret);
  auto data = LcgPattern(500, 4);
  auto e = Embed(old, data);
  EXPECT_EQ(e, Embed(original, data));
  EXPECT_EQ(Hidden(e), 500u);
  EXPECT_EQ(Wipe(old), original);
  if (!HaveTool("pngcheck")) GTEST_SKIP() << "pngcheck is not installed";
  std::string said;
  EXPECT_NE(RunOn("pngcheck", old, "old.png", &said), 0);
  EXPECT_NE(said.find("additional data after IEND"), std::string::npos) << said;
  EXPECT_EQ(RunOn("pngcheck", Wipe(old), "w.png", &said), 0) << said;
  RunOn("pngcheck", e, "e.png", &said);
  EXPECT_EQ(said.find("after IEND"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Streams, PngCarrier, ::testing::Values(Kind::Mem, Kind::File),
                         [](const auto& info) { return KindName(info.param); });

}  // namespace
