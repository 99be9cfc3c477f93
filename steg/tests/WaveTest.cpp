// steg.WAVE over both stream kinds: capacities, refusals of damaged and
// hostile headers, the exact places (the low byte of every sample; and the
// earlier placement, whose 24-bit places drift between 64 KiB pieces),
// Wipe, and real SoX files that must still pass `sox` afterwards and whose
// samples change by at most one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "CarrierTestSupport.h"
#include "ZkTestSupport.h"
#include "zk5Steg.h"

using namespace zktest;
using namespace stegtest;

namespace {

// Writes only the first four characters of tag, so a four-letter chunk id such as "RIFF" or "fmt "
// goes in without its terminating NUL.
void Append(std::vector<uint8_t>& v, const char* tag) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(tag[i]));  // (insert of a range: a false GCC overflow warning)
}
// Little-endian 16-bit field: the low byte first, then bits 8 to 15; any higher bits of x are
// dropped.
void Append16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
// Little-endian 32-bit field, byte i holding bits 8*i to 8*i+7.
void Append32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// Shape of a synthetic PCM WAVE built by MakeWave; the defaults give a mono 16-bit file at 8,000
// Hz with 160 data bytes, that is 80 samples.
struct WaveSpec {
  uint16_t bits = 16;
  // Format tag 1 is integer PCM; the refusal test sets 3, the tag for floating point.
  uint16_t tag = 1;
  uint32_t dataBytes = 160;
  bool fmt18 = false;          // format chunk of 18 bytes with extra size 0
  bool listFirst = false;      // a "LIST" chunk before "data"
  // At -1 the size field equals dataBytes; any value from 0 up is written as it is while dataBytes
  // bytes still follow, so the field may claim more than the file holds.
  int64_t sizeField = -1;      // the data chunk's size field, when not dataBytes
  bool secondData = false;     // another "data" chunk after the first
};

// Lays out the RIFF header, the "fmt " chunk, an optional LIST chunk, the "data" chunk and an
// optional second "data" chunk, then patches the RIFF size at offset 4. For the defaults "data"
// sits at byte 36 and the samples start at 44, offsets that the refusal cases edit directly.
std::vector<uint8_t> MakeWave(const WaveSpec& w) {
  std::vector<uint8_t> v;
  Append(v, "RIFF");
  Append32(v, 0);
  Append(v, "WAVE");
  Append(v, "fmt ");
  Append32(v, w.fmt18 ? 18 : 16);
  Append16(v, w.tag);
  Append16(v, 1);
  Append32(v, 8000);
  // Byte rate and block align assume one channel; with 4 bits both come out as 0, since bits / 8
  // is 0.
  Append32(v, 8000 * (w.bits / 8));
  Append16(v, w.bits / 8);
  Append16(v, w.bits);
  if (w.fmt18) Append16(v, 0);
  if (w.listFirst) {
    Append(v, "LIST");
    Append32(v, 10);
    // Ten bytes of LIST payload, matching the size field written just above, so a chunk walk lands
    // exactly on "data".
    v.insert(v.end(), {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 0, 0});
  }
  Append(v, "data");
  Append32(v, w.sizeField >= 0 ? uint32_t(w.sizeField) : w.dataBytes);
  size_t start = v.size();
  v.resize(start + w.dataBytes);
  // Sample bytes follow i*29+3 (mod 256) of their file offset, a fixed pattern that lets a test
  // compare each byte with its value before a call.
  for (size_t i = start; i < v.size(); ++i) v[i] = uint8_t(i * 29 + 3);
  if (w.secondData) {
    Append(v, "data");
    Append32(v, 800);
    v.resize(v.size() + 800, 0x55);
  }
  // The RIFF size counts every byte after the first eight.
  uint32_t riff = uint32_t(v.size() - 8);
  std::memcpy(v.data() + 4, &riff, 4);
  return v;
}

// Returns the offset just past the first "data" id and its 4-byte size found at or after byte 12,
// or 0 when none is found; it matches the four bytes wherever they occur rather than walking
// chunks.
size_t DataStart(const std::vector<uint8_t>& v) {
  for (size_t i = 12; i + 8 <= v.size(); ++i)
    if (std::memcmp(v.data() + i, "data", 4) == 0) return i + 8;
  return 0;
}

// A fresh steg.WAVE object seen through its steg.ICarrierDirect face; callers hold it in a Ref.
zk::ICarrierDirect* NewWave() { return Create<zk::ICarrierDirect>("steg.WAVE", "steg.ICarrierDirect"); }

// The placement face of a carrier object (one more reference).
zk::ICarrierPlacement* PlacementOf(zk::IBase* carrier) {
  return Face<zk::ICarrierPlacement>(carrier, zk::kIdCarrierPlacement);
}

// Runs each test once per StreamKind, building carriers as memory or file streams from the same
// bytes.
class WaveTest : public ::testing::TestWithParam<StreamKind> {
 protected:
  Ref<zk::IFileStrem> Stream(const std::vector<uint8_t>& b) { return Ref<zk::IFileStrem>(MakeStream(GetParam(), b)); }
  // Checks that GetCapacity and GetHiddenSize agree in both status and value on the same stream,
  // and returns that value; expect names the status both must give.
  uint64_t Capacity(const std::vector<uint8_t>& b, StatusCode expect = 0) {
    auto s = Stream(b);
    uint64_t c = 0, h = 0;
    EXPECT_EQ(wave->GetCapacity(s.get(), &c), expect);
    EXPECT_EQ(wave->GetHiddenSize(s.get(), &h), expect);
    EXPECT_EQ(c, h);
    return c;
  }
  // One carrier object per test; a placement set through PlacementOf stays in force for later
  // calls on it.
  Ref<zk::ICarrierDirect> wave{NewWave()};
};

// Carrier kind 2 with only the direct face: Embed and Wipe change the given stream in place and
// take no output stream.
TEST(WaveClassTest, IsADirectSoundCarrier) {
  Ref<zk::ICarrierDirect> w(NewWave());
  ASSERT_NE(w.get(), nullptr);
  EXPECT_EQ(w->GetCarrierKind(), 2);
  void* general = nullptr;
  ASSERT_EQ(w->QueryInterface("steg.ICarrier", &general), 0);
  EXPECT_EQ(general, static_cast<void*>(w.get()));
  // QueryInterface handed out a reference that no Ref owns, so it is released by hand.
  static_cast<zk::IBase*>(general)->Release();
  void* copy = nullptr;
  EXPECT_EQ(w->QueryInterface("steg.ICarrierCopy", &copy), zk::kNotImplemented);
  Ref<zk::IFileStrem> s(MakeStream(StreamKind::Memory, MakeWave({})));
  EXPECT_EQ(w->Extract(s.get(), nullptr, 1), zk::kInvalidArg);
  EXPECT_EQ(w->Embed(s.get(), nullptr), zk::kInvalidArg);
  EXPECT_EQ(w->Wipe(nullptr), zk::kInvalidArg);
}

// Capacity is one bit per sample of the first data chunk, rounded down to whole bytes.
TEST_P(WaveTest, CapacityOfTheFirstDataChunk) {
  WaveSpec mono16;
  mono16.dataBytes = 160000;
  // 160,000 bytes / 2 = 80,000 samples = 10,000 bytes.
  EXPECT_EQ(Capacity(MakeWave(mono16)), 10000u);
  WaveSpec eight;
  eight.bits = 8;
  eight.dataBytes = 17;
  // 17 eight-bit samples hold 2 whole bytes; the seventeenth bit is unused.
  EXPECT_EQ(Capacity(MakeWave(eight)), 2u);
  WaveSpec withList = mono16;
  withList.listFirst = true;
  withList.fmt18 = true;
  EXPECT_EQ(Capacity(MakeWave(withList)), 10000u);
  WaveSpec two;
  two.secondData = true;  // only the first chunk counts
  // The first chunk holds 160 bytes, 80 samples, 10 bytes; the 800 bytes of the second do not
  // count.
  EXPECT_EQ(Capacity(MakeWave(two)), 10u);
  WaveSpec clamped;
  clamped.sizeField = 0xFFFFFFF0;  // cut to the 160 bytes really there
  EXPECT_EQ(Capacity(MakeWave(clamped)), 10u);
  WaveSpec wide;
  wide.bits = 24;
  wide.dataBytes = 70000;
  // 70,000 / 3 = 23,333 samples; 23,333 / 8 = 2,916 bytes with five bits left over.
  EXPECT_EQ(Capacity(MakeWave(wide)), 2916u);
}

// Every case must give kInvalidFormat from all four calls, even Extract of zero bytes, and the
// stream must keep its bytes.
TEST_P(WaveTest, RefusesDamagedAndHostileHeaders) {
  auto base = MakeWave({});
  // Copies the default wave and applies one edit, so each case differs from a valid file in a
  // single place.
  auto with = [&](auto change) {
    auto v = base;
    change(v);
    return v;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  WaveSpec floatTag;
  floatTag.tag = 3;
  WaveSpec fourBits;
  fourBits.bits = 4;
  WaveSpec noRoom;
  // 7 samples hold no whole byte, so a capacity of 0 is refused as a format error rather than
  // reported.
  noRoom.dataBytes = 15;  // 7 samples
  std::vector<Case> cases = {
      {"floating point", MakeWave(floatTag)},
      {"4 bits per sample", MakeWave(fourBits)},
      {"not RIFF", with([](auto& v) { v[0] = 'X'; })},
      {"not WAVE", with([](auto& v) { v[8] = 'X'; })},
      {"no fmt", with([](auto& v) { v[12] = 'X'; })},
      {"short", with([](auto& v) { v.resize(30); })},
      {"empty", {}},
      {"no data chunk", with([](auto& v) { v[36] = 'X'; })},
      {"no room", MakeWave(noRoom)},
      {"chunk header cut", with([](auto& v) { v.resize(40); })},
      // A chunk claiming 4 GiB before the data: no seek past the end, no loop.
      {"huge chunk", with([](auto& v) {
         // Spoiling the old "data" id and inserting a JUNK header of size 0xFFFFFFFF before it
         // leaves no data chunk to find; a walk that follows that size lands about 4 GiB past the
         // end.
         v[36] = 'J';
         uint8_t extra[12] = {'J', 'U', 'N', 'K', 0xFF, 0xFF, 0xFF, 0xFF, 'd', 'a', 't', 'a'};
         v.insert(v.begin() + 36, extra, extra + 8);
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Capacity(c.bytes, zk::kInvalidFormat);
    auto s = Stream(c.bytes);
    Ref<zk::IFileStrem> data(MakeStream(StreamKind::Memory, {1}));
    EXPECT_EQ(wave->Embed(s.get(), data.get()), zk::kInvalidFormat);
    EXPECT_EQ(wave->Wipe(s.get()), zk::kInvalidFormat);
    Ref<zk::IFileStrem> out(MakeStream(StreamKind::Memory, {}));
    // The refusal comes from the header check, before the count is looked at.
    EXPECT_EQ(wave->Extract(s.get(), out.get(), 0), zk::kInvalidFormat);
    // After every refused call the carrier bytes are unchanged.
    EXPECT_EQ(StreamBytes(s.get()), c.bytes);
  }
}

// 1,000 bytes of 16-bit samples are 500 samples and 62 bytes of capacity; the second data chunk
// must not be touched.
TEST_P(WaveTest, EmbedTouchesBitZeroOfTheFirstSamplesOnly) {
  WaveSpec shape;
  shape.dataBytes = 1000;
  shape.secondData = true;
  const auto before = MakeWave(shape);
  const size_t start = DataStart(before);
  auto s = Stream(before);
  Ref<zk::IFileStrem> data(MakeStream(StreamKind::Memory, {0xA5, 0x01}));
  ASSERT_EQ(wave->Embed(s.get(), data.get()), 0);
  auto after = StreamBytes(s.get());
  // Secret bits in the order they are placed: bit k of byte k/8, from bit 0, so 0xA5 then 0x01
  // read as 0x01A5.
  const uint32_t bits = 0x01A5;
  for (size_t i = 0; i < after.size(); ++i) {
    size_t k = (i - start) / 2;
    // Only the low byte (even offset) of the first 16 samples may change, and only its bit 0;
    // every other byte, the header and the second chunk included, must stay the same.
    if (i >= start && (i - start) % 2 == 0 && k < 16) {
      EXPECT_EQ(after[i], (before[i] & 0xFE) | ((bits >> k) & 1)) << i;
    } else {
      EXPECT_EQ(after[i], before[i]) << i;
    }
  }
  Ref<zk::IFileStrem> out(MakeStream(StreamKind::Memory, {}));
  ASSERT_EQ(wave->Extract(s.get(), out.get(), 2), 0);
  EXPECT_EQ(ToHex(StreamBytes(out.get())), "a501");
  // Extract past capacity gives kInvalidArg here, while Embed of the same count below gives
  // kTooMuch.
  EXPECT_EQ(wave->Extract(s.get(), out.get(), 63), zk::kInvalidArg);  // capacity 62
  Ref<zk::IFileStrem> big(MakeStream(StreamKind::Memory, Pattern(63, 1)));
  EXPECT_EQ(wave->Embed(s.get(), big.get()), zk::kTooMuch);
}

// Carriers written by earlier builds: offsets counted again in every
// 65,536-byte piece, so 24-bit places drift.
TEST_P(WaveTest, EarlierTwentyFourBitPlacesStartAgainInEveryPiece) {
  // 70,000 bytes of 24-bit samples reach 4,464 bytes into the second 65,536-byte piece.
  WaveSpec shape;
  shape.bits = 24;
  shape.dataBytes = 70000;
  const auto before = MakeWave(shape);
  auto s = Stream(before);
  Ref<zk::ICarrierPlacement> placement(PlacementOf(wave.get()));
  ASSERT_NE(placement.get(), nullptr);
  ASSERT_EQ(placement->SetPlacement(zk::kPlacementEarlier), 0);
  // Wipes under the earlier placement first, so places the secret does not reach read with bit 0
  // cleared.
  ASSERT_EQ(wave->Wipe(s.get()), 0);
  Ref<zk::IFileStrem> ones(MakeStream(StreamKind::Memory, std::vector<uint8_t>(2916, 0xFF)));
  ASSERT_EQ(wave->Embed(s.get(), ones.get()), 0);
  auto after = StreamBytes(s.get());
  const size_t start = DataStart(after);
  // 21,846 places at 0, 3, ..., 65,535 in the first piece; the other 1,482
  // at 65,536, 65,539, ... in the second.
  for (size_t off = 0; off < 70000; ++off) {
    // Under the earlier placement a place is an offset divisible by 3 within its piece, not within
    // the chunk; 65,536 leaves remainder 1, so the second piece's places fall on middle bytes.
    size_t inPiece = off % 65536;
    bool place = inPiece % 3 == 0;
    // 2,916 bytes are 23,328 bits: all 21,846 places of the first piece, then 1,482 of the 1,488
    // in the second.
    bool used = place && (off < 65536 || inPiece / 3 < 1482);
    uint8_t b = before[start + off];
    // Used places carry 1 from the 0xFF data, unused places keep the bit 0 cleared by Wipe, and
    // all other bytes stay as built.
    ASSERT_EQ(after[start + off], used ? b | 1 : place ? b & 0xFE : b) << off;
  }
  Ref<zk::IFileStrem> out(MakeStream(StreamKind::Memory, {}));
  ASSERT_EQ(wave->Extract(s.get(), out.get(), 2916), 0);
  EXPECT_EQ(StreamBytes(out.get()), std::vector<uint8_t>(2916, 0xFF));
}

// Every sample width: the places are the bytes 0, n, 2n, ... of the whole
// chunk, the low byte of every sample, also past the first 64 KiB (for 8,
// 16 and 32 bits the earlier placement was the same, 65,536 being a
// multiple of n; for 24 bits it was not).
TEST_P(WaveTest, PlacesAreTheLowByteOfEverySample) {
  // 140,000 bytes span three 64 KiB pieces, so each width reaches places past both piece edges.
  for (uint16_t bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    const uint32_t n = bits / 8;
    WaveSpec shape;
    shape.bits = bits;
    shape.dataBytes = 140000;  // three pieces
    const auto before = MakeWave(shape);
    auto s = Stream(before);
    uint64_t capacity = 0;
    ASSERT_EQ(wave->GetCapacity(s.get(), &capacity), 0);
    // Three bytes short of capacity, so there are trailing places that Embed must leave alone.
    const auto secret = Pattern(capacity - 3, bits);
    Ref<zk::IFileStrem> data(MakeStream(StreamKind::Memory, secret));
    ASSERT_EQ(wave->Embed(s.get(), data.get()), 0);
    const auto after = StreamBytes(s.get());
    const size_t start = DataStart(after);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      const size_t off = i - start;
      // A place holds data only while its sample index off / n is below the number of secret bits;
      // the i >= start check comes first because off wraps for header bytes.
      const bool place = i >= start && off % n == 0 && off / n < secret.size() * 8;
      const uint8_t expect =
          place ? uint8_t((before[i] & 0xFE) | ((secret[off / n / 8] >> (off / n % 8)) & 1)) : before[i];
      ASSERT_EQ(after[i], expect) << "byte " << i;
    }
    Ref<zk::IFileStrem> out(MakeStream(StreamKind::Memory, {}));
    ASSERT_EQ(wave->Extract(s.get(), out.get(), secret.size()), 0);
    EXPECT_EQ(StreamBytes(out.get()), secret);
    // Wipe clears bit 0 of the low bytes only.
    ASSERT_EQ(wave->Wipe(s.get()), 0);
    const auto wiped = StreamBytes(s.get());
    for (size_t i = 0; i < wiped.size(); ++i) {
      // Wipe clears bit 0 of every low byte in the chunk, including those past the secret.
      const bool place = i >= start && (i - start) % n == 0;
      ASSERT_EQ(wiped[i], place ? before[i] & 0xFE : before[i]) << "byte " << i;
    }
  }
}

// The two placements differ only for 24-bit secrets that reach past the
// places of the first piece (21,845 places, 2,730 bytes and 5 bits).
TEST_P(WaveTest, PlacementsDifferOnlyPastTheFirstTwentyFourBitPiece) {
  // PlacementDiffers reports 1 when count bytes would land on different bytes under the two
  // placements, and 0 when they agree.
  Ref<zk::ICarrierPlacement> placement(PlacementOf(wave.get()));
  ASSERT_NE(placement.get(), nullptr);
  // A value other than the two named placements is refused.
  EXPECT_EQ(placement->SetPlacement(2), zk::kInvalidArg);
  struct Case {
    uint16_t bits;
    uint32_t dataBytes;
    uint64_t count;
    int32_t differs;
  } cases[] = {{24, 140000, 2730, 0}, {24, 140000, 2731, 1}, {24, 65536, 2730, 0}, {24, 65540, 2730, 0},
               {16, 140000, 8000, 0}, {8, 140000, 17000, 0}, {32, 140000, 4000, 0}};
  // 2,730 bytes (21,840 bits) stay within the first piece's places; 2,731 bytes (21,848 bits) need
  // places past offset 65,535, where the placements split. With 65,536 or 65,540 bytes the count
  // fits the first piece anyway, and for 8, 16 and 32 bits 65,536 divides by n.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.dataBytes << " bytes, " << c.count);
    WaveSpec shape;
    shape.bits = c.bits;
    shape.dataBytes = c.dataBytes;
    auto s = Stream(MakeWave(shape));
    int32_t differs = -1;
    ASSERT_EQ(placement->PlacementDiffers(s.get(), c.count, &differs), 0);
    EXPECT_EQ(differs, c.differs);
  }
}

TEST_P(WaveTest, RoundTripsAndWipesToZeros) {
  // A placement set through this face changes how the same wave object embeds, extracts and wipes.
  Ref<zk::ICarrierPlacement> placement(PlacementOf(wave.get()));
  ASSERT_NE(placement.get(), nullptr);
  for (auto [bits, where] : std::vector<std::pair<uint16_t, int32_t>>{{8, zk::kPlacementCurrent},
                                                                      {16, zk::kPlacementCurrent},
                                                                      {24, zk::kPlacementCurrent},
                                                                      {32, zk::kPlacementCurrent},
                                                                      {24, zk::kPlacementEarlier}}) {
    SCOPED_TRACE(testing::Message() << bits << " bits, placement " << where);
    // Each width runs under the current placement and 24 bits also under the earlier one, all over
    // three pieces.
    ASSERT_EQ(placement->SetPlacement(where), 0);
    WaveSpec shape;
    shape.bits = bits;
    shape.dataBytes = 140000;  // three pieces
    shape.listFirst = true;
    auto s = Stream(MakeWave(shape));
    uint64_t capacity = 0;
    ASSERT_EQ(wave->GetCapacity(s.get(), &capacity), 0);
    // Embeds overwrite each other in the same stream, from an empty secret up to a full one; each
    // must read back exactly.
    for (uint64_t n : {uint64_t(0), uint64_t(1), uint64_t(777), capacity}) {
      auto secret = Pattern(n, uint32_t(n * bits));
      Ref<zk::IFileStrem> data(MakeStream(StreamKind::Memory, secret));
      ASSERT_EQ(wave->Embed(s.get(), data.get()), 0);
      Ref<zk::IFileStrem> out(MakeStream(StreamKind::Memory, {}));
      ASSERT_EQ(wave->Extract(s.get(), out.get(), n), 0);
      EXPECT_EQ(StreamBytes(out.get()), secret);
    }
    // After Wipe every place reads 0, so a full-capacity Extract gives only zero bytes.
    ASSERT_EQ(wave->Wipe(s.get()), 0);
    Ref<zk::IFileStrem> out(MakeStream(StreamKind::Memory, {}));
    ASSERT_EQ(wave->Extract(s.get(), out.get(), capacity), 0);
    EXPECT_EQ(StreamBytes(out.get()), std::vector<uint8_t>(capacity, 0));
  }
}

// With the data failing at its first read, Embed returns kReadError and the carrier keeps every
// byte.
TEST_P(WaveTest, FailingDataLeavesTheCarrierAlone) {
  auto s = Stream(MakeWave({}));
  auto before = StreamBytes(s.get());
  Ref<FakeStream> failing(FakeStream::Make(Pattern(5, 3)));
  failing->failReadAfter = 0;
  EXPECT_EQ(wave->Embed(s.get(), failing.get()), zk::kReadError);
  EXPECT_EQ(StreamBytes(s.get()), before);
}

INSTANTIATE_TEST_SUITE_P(Streams, WaveTest, ::testing::Values(StreamKind::Memory, StreamKind::File),
                         [](const auto& info) { return std::string(KindName(info.param)); });

class WaveFixtureTest : public ::testing::TestWithParam<std::tuple<const char*, StreamKind>> {};

// The largest change of a sample between two versions of a PCM file (same
// layout), read apart from the carrier: the "data" chunk found by walking
// the chunks, little-endian samples of bits / 8 bytes.
int64_t LargestSampleChange(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Bits per sample read from offset 34, its place when "fmt " is the first chunk at byte 12 with
  // the usual layout; n is the sample width in bytes.
  const uint32_t n = uint32_t(a[34] | (a[35] << 8)) / 8;
  size_t at = 12;
  // Walks chunk headers from byte 12, skipping 8 plus each little-endian size, until the "data"
  // id.
  while (at + 8 <= a.size() && std::memcmp(a.data() + at, "data", 4) != 0)
    at += 8 + (uint32_t(a[at + 4]) | uint32_t(a[at + 5]) << 8 | uint32_t(a[at + 6]) << 16 | uint32_t(a[at + 7]) << 24);
  // Fails the test when the walk ran off the end without finding "data".
  EXPECT_LT(at + 8, a.size());
  int64_t largest = 0;
  // Samples are read as unsigned little-endian integers of n bytes from both files at the same
  // offsets; flipping bit 0 of a low byte changes a sample by 1, of a middle byte by 256.
  for (size_t i = at + 8; i + n <= a.size(); i += n) {
    int64_t x = 0, y = 0;
    for (uint32_t k = 0; k < n; ++k) {
      x |= int64_t(a[i + k]) << (8 * k);
      y |= int64_t(b[i + k]) << (8 * k);
    }
    largest = std::max(largest, x > y ? x - y : y - x);
  }
  return largest;
}

// Both sox runs must succeed; the decode is not tried when the header check fails.
bool SoxAccepts(const std::string& path) {
  // Reads the header and decodes every sample.
  return ToolAccepts("sox --i " + path) && ToolAccepts("sox " + path + " -n");
}

// One stream is embedded into three times, from a single byte up to full capacity, and each result
// is checked against the original fixture.
TEST_P(WaveFixtureTest, StaysAValidSoundForSox) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  const auto [name, kind] = GetParam();
  const auto original = ReadFile(FixtureDir() + "/" + name);
  ASSERT_FALSE(original.empty()) << name;
  TempDir dir;
  const std::string path = dir.File("carrier.wav");
  Ref<zk::ICarrierDirect> wave(NewWave());
  Ref<zk::IFileStrem> s(MakeStream(kind, original));
  uint64_t capacity = 0;
  ASSERT_EQ(wave->GetCapacity(s.get(), &capacity), 0);
  for (uint64_t n : {uint64_t(1), uint64_t(2048), capacity}) {
    SCOPED_TRACE(n);
    auto secret = Pattern(n, uint32_t(n));
    Ref<zk::IFileStrem> data(MakeStream(StreamKind::Memory, secret));
    ASSERT_EQ(wave->Embed(s.get(), data.get()), 0);
    auto changed = StreamBytes(s.get());
    ASSERT_EQ(changed.size(), original.size());
    // x | 1 hides bit 0, so equal values mean no other bit of any byte moved, header included.
    for (size_t i = 0; i < changed.size(); ++i) ASSERT_EQ(changed[i] | 1, original[i] | 1) << i;
    EXPECT_LE(LargestSampleChange(original, changed), 1);
    WriteFile(path, changed);
    EXPECT_TRUE(SoxAccepts(path));
    Ref<zk::IFileStrem> out(MakeStream(StreamKind::Memory, {}));
    ASSERT_EQ(wave->Extract(s.get(), out.get(), n), 0);
    EXPECT_EQ(StreamBytes(out.get()), secret);
  }
  ASSERT_EQ(wave->Wipe(s.get()), 0);
  EXPECT_LE(LargestSampleChange(original, StreamBytes(s.get())), 1);
  WriteFile(path, StreamBytes(s.get()));
  EXPECT_TRUE(SoxAccepts(path));
  Ref<zk::IFileStrem> out(MakeStream(StreamKind::Memory, {}));
  ASSERT_EQ(wave->Extract(s.get(), out.get(), capacity), 0);
  EXPECT_EQ(StreamBytes(out.get()), std::vector<uint8_t>(capacity, 0));
}

// The fault the 24-bit fixture shows: the earlier placement moved samples
// past the first 64 KiB by 256 steps (bit 0 of their middle byte; from the
// third piece on, of the top byte: 65,536 steps); the current one by at
// most one step, and both give the secret back.
TEST(WaveFixturePlacement, TwentyFourBitsOnlyEverChangeTheLowByte) {
  const auto original = Fixture("wav24_mono.wav");
  ASSERT_EQ(original.size(), 72044u);
  for (int32_t where : {zk::kPlacementCurrent, zk::kPlacementEarlier}) {
    SCOPED_TRACE(where);
    Ref<zk::ICarrierDirect> wave(NewWave());
    Ref<zk::ICarrierPlacement> placement(PlacementOf(wave.get()));
    ASSERT_EQ(placement->SetPlacement(where), 0);
    Ref<zk::IFileStrem> s(MakeStream(StreamKind::Memory, original));
    uint64_t capacity = 0;
    ASSERT_EQ(wave->GetCapacity(s.get(), &capacity), 0);
    ASSERT_EQ(capacity, 3000u);  // 24,000 samples
    const auto secret = Pattern(capacity, 24);
    Ref<zk::IFileStrem> data(MakeStream(StreamKind::Memory, secret));
    ASSERT_EQ(wave->Embed(s.get(), data.get()), 0);
    const int64_t largest = LargestSampleChange(original, StreamBytes(s.get()));
    if (where == zk::kPlacementCurrent) {
      EXPECT_LE(largest, 1);
    } else {
      // 24,000 samples are 72,000 bytes, past 65,536 but short of 131,072, so the earlier
      // placement hits only middle bytes here, giving 256 rather than 65,536.
      EXPECT_EQ(largest, 256);
    }
    Ref<zk::IFileStrem> out(MakeStream(StreamKind::Memory, {}));
    ASSERT_EQ(wave->Extract(s.get(), out.get(), capacity), 0);
    EXPECT_EQ(StreamBytes(out.get()), secret);
  }
}

// Each fixture runs over memory and file streams; test names join the file name before its dot
// with the stream kind's name.
INSTANTIATE_TEST_SUITE_P(Fixtures, WaveFixtureTest,
                         ::testing::Combine(::testing::Values("wav8_mono.wav", "wav16_mono.wav", "wav24_mono.wav"),
                                            ::testing::Values(StreamKind::Memory, StreamKind::File)),
                         [](const auto& info) {
                           std::string n = std::get<0>(info.param);
                           return n.substr(0, n.find('.')) + "_" + KindName(std::get<1>(info.param));
                         });

}  // namespace
