// Where the in-place carriers put their bits in real files: a bitmap with
// ImageMagick's default 124-byte header keeps its header byte for byte and
// changes by at most one step per colour (`identify`, `compare`), and
// known embeds into the BMP and 24-bit WAVE fixtures give exactly the files
// that fixtures/placements.py computes apart from the carrier code, in the
// current and in the earlier placement (the one old carriers hold).
#include <gtest/gtest.h>

#include "CarrierTestSupport.h"
#include "ZkTestSupport.h"
#include "zk5Steg.h"

using namespace zktest;
using namespace stegtest;

namespace {

uint64_t Fnv1a64(const std::vector<uint8_t>& v) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t x : v) h = (h ^ x) * 0x100000001B3ull;
  return h;
}

uint32_t Le32(const std::vector<uint8_t>& v, size_t at) {
  return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

// The secret placements.py hides: count bytes (7 i + 3) mod 256.
std::vector<uint8_t> KnownSecret(size_t count) {
  std::vector<uint8_t> v(count);
  for (size_t i = 0; i < count; ++i) v[i] = uint8_t(7 * i + 3);
  return v;
}

zk::ICarrierDirect* NewCarrier(const char* cls) { return Create<zk::ICarrierDirect>(cls, "steg.ICarrierDirect"); }

struct Pin {
  const char* fixture;
  const char* cls;
  int32_t placement;
  size_t count;
  uint64_t fnv;  // python3 placements.py <fixture> <current|earlier> <count>
};

class PinnedPlacementTest : public ::testing::TestWithParam<Pin> {};

TEST_P(PinnedPlacementTest, EmbedGivesTheFileComputedApart) {
  const Pin& p = GetParam();
  const auto original = Fixture(p.fixture);
  Ref<zk::ICarrierDirect> carrier(NewCarrier(p.cls));
  Ref<zk::ICarrierPlacement> placement(Face<zk::ICarrierPlacement>(carrier.get(), zk::kIdCarrierPlacement));
  ASSERT_NE(placement.get(), nullptr);
  ASSERT_EQ(placement->SetPlacement(p.placement), 0);
  Ref<zk::IFileStrem> s(MakeStream(StreamKind::File, original));
  const auto secret = KnownSecret(p.count);
  Ref<zk::IFileStrem> data(MakeStream(StreamKind::Memory, secret));
  ASSERT_EQ(carrier->Embed(s.get(), data.get()), 0);
  const auto changed = StreamBytes(s.get());
  ASSERT_EQ(changed.size(), original.size());
  EXPECT_EQ(Fnv1a64(changed), p.fnv);
  Ref<zk::IFileStrem> out(MakeStream(StreamKind::Memory, {}));
  ASSERT_EQ(carrier->Extract(s.get(), out.get(), p.count), 0);
  EXPECT_EQ(StreamBytes(out.get()), secret);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PinnedPlacementTest,
    ::testing::Values(Pin{"bmp124_21x16.bmp", "steg.BMP", zk::kPlacementCurrent, 126, 0x6532f36555361e2aull},
                      Pin{"bmp124_21x16.bmp", "steg.BMP", zk::kPlacementEarlier, 126, 0x23619583d1243ce9ull},
                      Pin{"bmp24_80x70.bmp", "steg.BMP", zk::kPlacementCurrent, 2100, 0xf0a628e41135c72dull},
                      Pin{"wav24_mono.wav", "steg.WAVE", zk::kPlacementCurrent, 3000, 0xb7b9ed7203bbdda5ull},
                      Pin{"wav24_mono.wav", "steg.WAVE", zk::kPlacementEarlier, 3000, 0xf01ef7596951e836ull}),
    [](const auto& info) {
      std::string n = info.param.fixture;
      return n.substr(0, n.find('.')) + (info.param.placement == zk::kPlacementCurrent ? "_current" : "_earlier");
    });

// ImageMagick's default bitmap (124-byte header, pixels at 138): Embed and
// Wipe leave bytes 0..137 as they were and only bit 0 of pixel bytes
// changes; ImageMagick still reads it and sees no pixel more than one step
// away from the original.
TEST(BmpLargeHeaderTest, HeaderStaysAndPixelsMoveOneStepAtMost) {
  const auto original = Fixture("bmp124_21x16.bmp");
  const uint32_t pixels = Le32(original, 10);
  ASSERT_EQ(Le32(original, 14), 124u);
  ASSERT_EQ(pixels, 138u);
  TempDir dir;
  const std::string before = dir.File("before.bmp"), after = dir.File("after.bmp");
  WriteFile(before, original);
  Ref<zk::ICarrierDirect> bmp(NewCarrier("steg.BMP"));
  Ref<zk::IFileStrem> s(MakeStream(StreamKind::File, original));
  uint64_t capacity = 0;
  ASSERT_EQ(bmp->GetCapacity(s.get(), &capacity), 0);
  ASSERT_EQ(capacity, 126u);
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    const auto now = StreamBytes(s.get());
    ASSERT_EQ(now.size(), original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + pixels, now.begin()));
    for (size_t i = pixels; i < now.size(); ++i) ASSERT_EQ(now[i] | 1, original[i] | 1) << i;
    if (!HaveTool("identify") || !HaveTool("compare")) return;
    WriteFile(after, now);
    EXPECT_TRUE(ToolAccepts("identify -regard-warnings " + after));
    // The colour space ImageMagick reads from the header is the original's.
    std::string a, b;
    RunOn("identify -format %[colorspace]:%[type]", original, "a.bmp", &a);
    RunOn("identify -format %[colorspace]:%[type]", now, "b.bmp", &b);
    EXPECT_EQ(a, b);
    // Within a fuzz of half a step in 255 no pixel differs.
    EXPECT_TRUE(ToolAccepts("compare -metric AE -fuzz 0.5% " + before + " " + after + " null:"));
  };
  Ref<zk::IFileStrem> data(MakeStream(StreamKind::Memory, Pattern(capacity, 5)));
  ASSERT_EQ(bmp->Embed(s.get(), data.get()), 0);
  check("after Embed");
  ASSERT_EQ(bmp->Wipe(s.get()), 0);
  check("after Wipe");
}

// The earlier BMP placement (from 54) differs wherever the pixels start
// elsewhere; a pixel offset inside the headers or a run past the end of
// the file is refused now (-14), while the earlier placement, which never
// looked at the offset, still reads such a file.
TEST(BmpLargeHeaderTest, PlacementsAndPixelOffsets) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t differs;
    StatusCode current;
  };
  auto with = [](const char* name, uint32_t offset) {
    auto v = Fixture(name);
    for (int i = 0; i < 4; ++i) v[10 + i] = uint8_t(offset >> (8 * i));
    return v;
  };
  const std::vector<Case> cases = {
      {"40-byte header at 54", Fixture("bmp24_80x70.bmp"), 0, zk::kOk},
      {"124-byte header at 138", Fixture("bmp124_21x16.bmp"), 1, zk::kOk},
      {"offset inside the header", with("bmp124_21x16.bmp", 137), 1, zk::kInvalidFormat},
      {"offset 0", with("bmp24_80x70.bmp", 0), 1, zk::kInvalidFormat},
      {"run past the end", with("bmp124_21x16.bmp", 155), 1, zk::kInvalidFormat},
      {"last possible offset", with("bmp124_21x16.bmp", 154), 1, zk::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ref<zk::ICarrierDirect> bmp(NewCarrier("steg.BMP"));
    Ref<zk::ICarrierPlacement> placement(Face<zk::ICarrierPlacement>(bmp.get(), zk::kIdCarrierPlacement));
    ASSERT_NE(placement.get(), nullptr);
    Ref<zk::IFileStrem> s(MakeStream(StreamKind::Memory, c.bytes));
    int32_t differs = -1;
    ASSERT_EQ(placement->PlacementDiffers(s.get(), 0, &differs), 0);
    EXPECT_EQ(differs, c.differs);
    uint64_t capacity = 0;
    EXPECT_EQ(bmp->GetCapacity(s.get(), &capacity), c.current);
    Ref<zk::IFileStrem> data(MakeStream(StreamKind::Memory, {0x5A}));
    EXPECT_EQ(bmp->Embed(s.get(), data.get()), c.current);
    if (c.current != zk::kOk) { EXPECT_EQ(StreamBytes(s.get()), c.bytes); }  // never changed
    ASSERT_EQ(placement->SetPlacement(zk::kPlacementEarlier), 0);
    EXPECT_EQ(bmp->GetCapacity(s.get(), &capacity), zk::kOk);
  }
}

}  // namespace
