// steg.MP3 over both stream kinds: the pinned new tag and hidden frames of
// each tag version, the standard size form written and the old one still
// read, padding, extended headers and footers, malformed files, real MP3s
// from lame, id3v2, eyeD3 and mutagen judged with tag readers and mpg123,
// and carriers in the old form made apart from this code.
#include <gtest/gtest.h>

#include <cstring>

#include "Mp3Carrier.h"
#include "CarrierTestSupport.h"

using namespace zktest;
using namespace stegtest;

namespace {

using Bytes_ = std::vector<uint8_t>;

Bytes_ Text(const std::string& s) { return {s.begin(), s.end()}; }
Bytes_ Zeros(size_t n) { return Bytes_(n, 0); }
// Hex text with blanks as grouping only.
std::string Hex(const std::string& grouped) { return zktest::ToHex(zktest::FromHex(grouped)); }

// A few bytes standing in for the audio: a frame sync, then anything.
const Bytes_ kAudio = zktest::FromHex("FFFB9064 00112233 44556677");

Bytes_ Be(uint64_t v, int n) {
  Bytes_ b(n);
  for (int i = n - 1; i >= 0; --i, v >>= 8) b[i] = uint8_t(v);
  return b;
}
// A size field in the old form of earlier builds (7-bit groups in bits
// 1-7) and in the standard synchsafe form (groups in bits 0-6).
Bytes_ Old(uint32_t v) {
  return {uint8_t(((v >> 21) & 0x7F) << 1), uint8_t(((v >> 14) & 0x7F) << 1), uint8_t(((v >> 7) & 0x7F) << 1),
          uint8_t((v & 0x7F) << 1)};
}
Bytes_ Syncsafe(uint32_t v) {
  return {uint8_t((v >> 21) & 0x7F), uint8_t((v >> 14) & 0x7F), uint8_t((v >> 7) & 0x7F), uint8_t(v & 0x7F)};
}
size_t SyncsafeValue(const uint8_t* p) { return size_t(p[0]) << 21 | size_t(p[1]) << 14 | size_t(p[2]) << 7 | p[3]; }
// A frame of versions 3/4 with a plain or given size field; of version 2.
Bytes_ Frame3(const char* id, const Bytes_& data) {
  return Cat(Cat(Cat(Text(id), Be(data.size(), 4)), {0, 0}), data);
}
Bytes_ Frame4(const char* id, const Bytes_& data, const Bytes_& size) {
  return Cat(Cat(Cat(Text(id), size), {0, 0}), data);
}
Bytes_ Frame2(const char* id, const Bytes_& data) { return Cat(Cat(Text(id), Be(data.size(), 3)), data); }
Bytes_ Header(int version, uint8_t flags, const Bytes_& size) {
  return Cat({'I', 'D', '3', uint8_t(version), 0, flags}, size);
}

// Frames of a tag as whole frame bytes, the tag's end given by the caller;
// version-4 frame sizes are standard.
std::vector<Bytes_> Frames(const Bytes_& f, size_t first, size_t end) {
  std::vector<Bytes_> out;
  const int v = f[3];
  const size_t head = v == 2 ? 6 : 10;
  size_t p = first;
  while (p + head <= end && f[p] != 0) {
    size_t n = v == 2 ? (size_t(f[p + 3]) << 16 | size_t(f[p + 4]) << 8 | f[p + 5])
               : v == 3 ? (size_t(f[p + 4]) << 24 | size_t(f[p + 5]) << 16 | size_t(f[p + 6]) << 8 | f[p + 7])
                        : SyncsafeValue(&f[p + 4]);
    if (p + head + n > end) break;
    out.emplace_back(f.begin() + p, f.begin() + p + head + n);
    p += head + n;
  }
  return out;
}
std::vector<Bytes_> Kept(const std::vector<Bytes_>& frames) {
  std::vector<Bytes_> out;
  for (auto& fr : frames)
    if (!(fr[0] == ' ' && fr[1] == ' ' && fr[2] == ' ')) out.push_back(fr);
  return out;
}

class Mp3Carrier : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override { ASSERT_TRUE(mp3_); }
  Ref<zk::ICarrierCopy> mp3_{NewCarrier(zk::id::StegMP3)};
  Streams s_{GetParam()};

  Bytes_ Embed(const Bytes_& carrier, const Bytes_& data, StatusCode want = 0) {
    auto* o = s_.Make();
    EXPECT_EQ(mp3_->Embed(s_.Make(carrier), s_.Make(data), o), want);
    return Bytes(o);
  }
  Bytes_ Wipe(const Bytes_& carrier, StatusCode want = 0) {
    auto* o = s_.Make();
    EXPECT_EQ(mp3_->Wipe(s_.Make(carrier), o), want);
    return Bytes(o);
  }
  StatusCode Hidden(const Bytes_& carrier, uint64_t* n) { return mp3_->GetHiddenSize(s_.Make(carrier), n); }
  uint64_t Hidden(const Bytes_& carrier) {
    uint64_t n = 12345;
    EXPECT_EQ(Hidden(carrier, &n), 0);
    return n;
  }
  StatusCode Capacity(const Bytes_& carrier, uint64_t* n) { return mp3_->GetCapacity(s_.Make(carrier), n); }
  Bytes_ Extract(const Bytes_& carrier, uint64_t count, StatusCode want = 0) {
    auto* x = s_.Make();
    EXPECT_EQ(mp3_->Extract(s_.Make(carrier), x, count), want);
    return Bytes(x);
  }
  // Embed, then the hidden bytes must come back in full.
  Bytes_ RoundTrip(const Bytes_& carrier, const Bytes_& data) {
    auto e = Embed(carrier, data);
    EXPECT_EQ(Hidden(e), data.size());
    EXPECT_EQ(Extract(e, data.size()), data);
    return e;
  }
};

TEST(Mp3SizeField, Forms) {
  struct Case {
    uint32_t value;
    const char* standard;
  } cases[] = {{111, "0000006f"}, {0x0FFFFFFF, "7f7f7f7f"}, {0x204081, "01010101"}, {1606, "00000c46"}};
  for (const Case& c : cases) {
    Bytes_ b(4);
    zk::steg::Mp3::PutSyncsafe(b.data(), c.value);
    EXPECT_EQ(zktest::ToHex(b), c.standard);
    EXPECT_EQ(zk::steg::Mp3::SyncsafeOf(b.data()), c.value);
    EXPECT_EQ(zk::steg::Mp3::OldFormOf(Old(c.value).data()), c.value);
  }
  EXPECT_EQ(zktest::ToHex(Old(110)), "000000dc");
  EXPECT_EQ(zktest::ToHex(Old(0x0FFFFFFF)), "fefefefe");
  const uint8_t b[4] = {0x02, 0x02, 0x02, 0x02};
  EXPECT_EQ(zk::steg::Mp3::OldFormOf(b), 0x204081u);
  EXPECT_EQ(zk::steg::Mp3::SyncsafeOf(b), 0x408102u);
  const uint8_t c[4] = {0x00, 0x00, 0x0C, 0x46};
  EXPECT_EQ(zk::steg::Mp3::SyncsafeOf(c), 1606u);
  EXPECT_EQ(zk::steg::Mp3::OldFormOf(c), 803u);
}

TEST_P(Mp3Carrier, KindCapacityAndInterfaces) {
  EXPECT_EQ(mp3_->GetCarrierKind(), 2);
  EXPECT_STREQ(mp3_->GetClassId(), "steg.MP3");
  void* p = nullptr;
  ASSERT_EQ(mp3_->QueryInterface(zk::id::StegICarrier, &p), 0);
  EXPECT_EQ(p, static_cast<void*>(mp3_.get()));
  static_cast<zk::IBase*>(p)->Release();
  EXPECT_EQ(mp3_->QueryInterface(zk::id::StegICarrierDirect, &p), -7);
  uint64_t cap = 0;
  // Without a tag the new tag's frame header comes off, so the tag size
  // field still holds the whole tag.
  EXPECT_EQ(Capacity(kAudio, &cap), 0);
  EXPECT_EQ(cap, 0x0FFFFFFFu - 10);
}

// 100 bytes into a file that starts with a frame sync: a new version-3 tag
// of size 111 in the synchsafe form (0x6F), four blanks, the size 100, two
// zero flag bytes, the data, one zero byte of padding that makes the size
// odd, then the whole carrier.
TEST_P(Mp3Carrier, NewTagPinned) {
  auto data = LcgPattern(100);
  auto out = RoundTrip(kAudio, data);
  auto want = Cat(Cat(Cat(zktest::FromHex("494433 03 00 00 0000006F 20202020 00000064 0000"), data), {0}), kAudio);
  EXPECT_EQ(zktest::ToHex(out), zktest::ToHex(want));
  // An output that held more before is cut to the new file.
  auto* o = s_.Make(LcgPattern(300000, 3));
  ASSERT_EQ(mp3_->Embed(s_.Make(kAudio), s_.Make(data), o), 0);
  EXPECT_EQ(Bytes(o), want);
  // Wipe leaves a file without a tag as it is; empty data still makes a tag.
  EXPECT_EQ(Wipe(kAudio), kAudio);
  EXPECT_EQ(zktest::ToHex(Embed(kAudio, {})),
            Hex("494433 03 00 00 0000000B  20202020 00000000 0000 00") + zktest::ToHex(kAudio));
  // An odd size needs no padding; embedding again gives the same file.
  auto odd = RoundTrip(kAudio, LcgPattern(101));
  EXPECT_EQ(zktest::ToHex(Bytes_(odd.begin(), odd.begin() + 20)), Hex("494433 03 00 00 0000006F 20202020 00000065 0000"));
  EXPECT_EQ(odd.size(), 20 + 101 + kAudio.size());
  EXPECT_EQ(Embed(odd, data), want);
  EXPECT_EQ(Embed(out, LcgPattern(101)), odd);
}

// A small version-3 tag written with the standard size encoding (20 =
// 0x14, which the own reading takes for 10): a title frame, seven bytes of
// padding, then audio. The hidden frame goes after the title, the padding
// stays inside the tag, and the new size counts every byte written. An even
// size loses one zero of an odd run of padding.
TEST_P(Mp3Carrier, SmallTagPinned) {
  auto title = Frame3("TIT2", {0, 'H', 'i'});
  auto f = Cat(Cat(Cat(Header(3, 0, {0, 0, 0, 0x14}), title), Zeros(7)), kAudio);
  uint64_t n = 0;
  EXPECT_EQ(Hidden(f, &n), -3);  // padding before any hidden frame
  EXPECT_EQ(Capacity(f, &n), 0);
  EXPECT_EQ(n, 0x0FFFFFFFu - 13 - 10 - 7);
  auto e = RoundTrip(f, Text("abc"));
  EXPECT_EQ(zktest::ToHex(e), Hex("494433 03 00 00 00000021"     // size 33
                                  "54495432 00000003 0000 004869"  // TIT2, copied
                                  "20202020 00000003 0000 616263"  // hidden frame
                                  "00000000000000" +               // padding
                                  zktest::ToHex(kAudio)));
  auto w = Wipe(e);
  EXPECT_EQ(zktest::ToHex(w), Hex("494433 03 00 00 0000001D"  // size 30 - 1
                                  "54495432 00000003 0000 004869"
                                  "20202020 00000000 0000"
                                  "000000000000" +
                                  zktest::ToHex(kAudio)));
  EXPECT_EQ(Hidden(w), 0u);
  EXPECT_EQ(Wipe(w), w);
  // A second Embed replaces the hidden frame.
  EXPECT_EQ(Embed(e, Text("abc")), e);
  EXPECT_EQ(Embed(RoundTrip(e, LcgPattern(500)), Text("abc")), e);
}

// Version 2: three-character identifiers, 3-byte sizes, no extended header.
TEST_P(Mp3Carrier, Version2Tag) {
  auto title = Frame2("TT2", {0, 'H', 'i'});
  auto old = Frame2("   ", Text("old"));
  auto f = Cat(Cat(Cat(Header(2, 0, Old(9 + 9)), title), old), kAudio);
  EXPECT_EQ(Hidden(f), 3u);
  EXPECT_EQ(Extract(f, 3), Text("old"));
  uint64_t cap = 0;
  EXPECT_EQ(Capacity(f, &cap), 0);
  EXPECT_EQ(cap, 0xFFFFFFu);  // the frame's 3-byte size is the limit
  auto e = RoundTrip(f, Text("abcd"));
  EXPECT_EQ(zktest::ToHex(e), Hex("494433 02 00 00 00000013"  // size 9 + 6 + 4 = 19
                                  "545432 000003 004869"
                                  "202020 000004 61626364" +
                                  zktest::ToHex(kAudio)));
  EXPECT_EQ(zktest::ToHex(Wipe(e)),
            Hex("494433 02 00 00 0000000F  545432 000003 004869  202020 000000" + zktest::ToHex(kAudio)));
}

// Version 4: frame and extended header sizes in the standard form, the
// hidden frame's size too (here every size field's bits allow both
// readings), an extended header and a footer.
TEST_P(Mp3Carrier, Version4Tag) {
  auto title = Frame4("TIT2", Cat({3}, Text("Tone.")), Syncsafe(6));
  auto album = Frame4("TALB", Cat({3}, Text("Fixtures inABCD and mor")), Syncsafe(24));
  auto ext = zktest::FromHex("0000000C 01 20 05 0A0B0C0D0E");  // 12 bytes, size counts itself
  auto tag = Cat(Cat(ext, title), album);
  auto f = Cat(Cat(Header(4, 0x40, Syncsafe(uint32_t(tag.size()))), tag), kAudio);
  EXPECT_EQ(Hidden(f), 0u);
  for (size_t n : {0, 50, 64, 100, 127, 128, 300, 70000}) {
    SCOPED_TRACE(n);
    auto data = LcgPattern(n, uint32_t(n));
    auto e = RoundTrip(f, data);
    const size_t size = tag.size() + 10 + n;
    const size_t padded = size | 1;  // an even size gets one zero at the end
    EXPECT_EQ(zktest::ToHex(Bytes_(e.begin(), e.begin() + 10)),
              zktest::ToHex(Header(4, 0x40, Syncsafe(uint32_t(padded)))));
    EXPECT_EQ(Bytes_(e.begin() + 10, e.begin() + 10 + tag.size()), tag);
    EXPECT_EQ(zktest::ToHex(Bytes_(e.begin() + 10 + tag.size(), e.begin() + 20 + tag.size())),
              "20202020" + zktest::ToHex(Syncsafe(uint32_t(n))) + "0000");
    EXPECT_EQ(Bytes_(e.begin() + 20 + tag.size(), e.begin() + 20 + tag.size() + n), data);
    EXPECT_EQ(Bytes_(e.begin() + 10 + size, e.end()), Cat(Zeros(padded - size), kAudio));
  }
  // A footer repeats the header: it is rewritten with the new size. A tag
  // with a footer must not be padded, so its size may stay even.
  auto footed = Cat(Cat(Cat(Header(4, 0x50, Syncsafe(uint32_t(tag.size()))), tag),
                        Cat(Text("3DI"), Cat({4, 0, 0x50}, Syncsafe(uint32_t(tag.size()))))), kAudio);
  for (const char* data : {"xyz", "xy"}) {
    SCOPED_TRACE(data);
    auto e = RoundTrip(footed, Text(data));
    const uint32_t size = uint32_t(tag.size() + 10 + std::strlen(data));
    EXPECT_EQ(zktest::ToHex(Bytes_(e.begin(), e.begin() + 10)), zktest::ToHex(Header(4, 0x50, Syncsafe(size))));
    EXPECT_EQ(zktest::ToHex(Bytes_(e.begin() + 10 + size, e.end())),
              zktest::ToHex(Cat(Cat(Text("3DI"), Cat({4, 0, 0x50}, Syncsafe(size))), kAudio)));
  }
  // A tag of an earlier build: the tag size (46) and the hidden frame's
  // size (20) in the old form, both of which would also read as standard.
  auto oldTag = Cat(title, Frame4("    ", LcgPattern(20, 2), Old(20)));
  auto old = Cat(Cat(Header(4, 0, Old(uint32_t(oldTag.size()))), oldTag), kAudio);
  ASSERT_EQ(zktest::ToHex(Bytes_(old.begin() + 6, old.begin() + 10)), "0000005c");
  EXPECT_EQ(Hidden(old), 20u);
  EXPECT_EQ(Extract(old, 20), LcgPattern(20, 2));
  EXPECT_EQ(zktest::ToHex(Wipe(old)), zktest::ToHex(Cat(Cat(Header(4, 0, Syncsafe(27)), title),
                                                        Cat(zktest::FromHex("20202020 00000000 0000 00"), kAudio))));
}

// Version-4 size fields whose bits allow one reading only are read so,
// whatever the frame; a damaged tag keeps its hidden bytes reachable.
TEST_P(Mp3Carrier, Version4ForcedReadings) {
  auto peer = Frame4("TXXX", LcgPattern(64, 1), Old(64));            // 0x80: old form only
  auto hidden = Frame4("    ", Text("hello"), Syncsafe(5));        // 0x05: standard only
  auto tag = Cat(Cat(peer, hidden), Frame4("TIT2", {3, 'x'}, Syncsafe(2)));  // 2: both readings
  auto f = Cat(Cat(Header(4, 0, Syncsafe(uint32_t(tag.size()))), tag), kAudio);
  EXPECT_EQ(Hidden(f), 5u);
  EXPECT_EQ(Extract(f, 5), Text("hello"));
  auto e = RoundTrip(f, Text("abc"));
  EXPECT_EQ(Bytes_(e.begin() + 10, e.begin() + 10 + peer.size()), peer);
  auto title = Frame4("TIT2", {3, 'x'}, Syncsafe(2));
  EXPECT_EQ(Bytes_(e.begin() + 10 + peer.size(), e.begin() + 10 + peer.size() + title.size()), title);
  // An extended header whose size field reads 6 or 12, followed by a frame
  // cut short (found by fuzzing): Embed and Extract agree.
  auto damaged = zktest::FromHex(
      "49443304005000000 02b 0000000c 5432 000000 06 0000 03546f6e5a652e20202020 0000000a0000 68656c6c6f"
      "3344490400500000202b fffb9064001122334455663a");
  RoundTrip(damaged, LcgPattern(10));
  // A tag with a footer (never padded) whose frames are garbage: after an
  // Embed of 10 bytes its size is 64, 0x40, which also reads as an old 32
  // that the hidden frame's size would fit. The footer repeating the header
  // at the standard end decides (found by fuzzing).
  auto footed = zktest::FromHex(
      "4944330400310000002c 7b999999999999d366ffffffffffff094943334449e5344451 00"
      "7b999999999999d366ffffffffffff094943334449e5344451 00802c66");
  auto g = RoundTrip(footed, Bytes_{'k', 'i', 'v', 0, 0xFF, ' ', ' ', ' ', ' ', 'z'});
  EXPECT_EQ(zktest::ToHex(Bytes_(g.begin(), g.begin() + 10)), "49443304003100000040");
  EXPECT_EQ(zktest::ToHex(Bytes_(g.end() - 11, g.end())), "3344490400310000004066");
}

// Version 3 extended header (its size leaves itself out) is copied as it
// is; several hidden frames all go, a large frame stays byte for byte.
TEST_P(Mp3Carrier, ExtendedHeaderAndLargeFrames) {
  auto ext = zktest::FromHex("00000006 0000 00000000");
  auto picture = Frame3("APIC", LcgPattern(70000, 9));
  auto tag = Cat(Cat(Cat(Cat(ext, Frame3("    ", Text("one"))), picture), Frame3("    ", Text("two"))),
                 Frame3("TIT2", {0, 'x'}));
  auto f = Cat(Cat(Header(3, 0x40, Syncsafe(uint32_t(tag.size()))), tag), kAudio);
  EXPECT_EQ(Hidden(f), 3u);
  EXPECT_EQ(Extract(f, 3), Text("one"));
  EXPECT_EQ(Extract(f, 4, -15), Bytes_{});
  uint64_t cap = 0;
  EXPECT_EQ(Capacity(f, &cap), 0);
  EXPECT_EQ(cap, 0x0FFFFFFFu - 10 - picture.size() - 12 - 10);
  auto data = LcgPattern(200000, 4);
  auto e = RoundTrip(f, data);
  const uint32_t size = uint32_t(10 + picture.size() + 12 + 10 + data.size());
  ASSERT_EQ(size % 2, 0u);  // one zero of padding makes it odd
  auto want = Cat(Cat(Cat(Cat(Header(3, 0x40, Syncsafe(size + 1)), ext), Cat(picture, Frame3("TIT2", {0, 'x'}))),
                      Frame3("    ", data)),
                  Cat({0}, kAudio));
  EXPECT_TRUE(e == want);
}

// The tag size read in whichever form the bits allow and the file bears
// out; a frame that would cross the tag's end stops the walk. What is
// written is standard and odd, so that it has one reading only.
TEST_P(Mp3Carrier, SizeEncodingsAndClippedWalks) {
  auto title = Frame3("TIT2", {0, 'H', 'i'});  // 13 bytes
  auto hidden = Frame3("    ", Text("secret"));  // 16 bytes
  auto frames = Cat(title, hidden);
  struct Case {
    const char* what;
    Bytes_ file;
    uint64_t hidden;
    size_t after = 12;  // bytes after the tag
  } cases[] = {
      // 29 in the old form: 0x3A, which also reads as a standard 58, past
      // the end of the file; the old walk ends exactly at the tag's end.
      {"old, exact", Cat(Cat(Header(3, 0, Old(29)), frames), kAudio), 6},
      // The same with more audio: the standard reading runs into it.
      {"old, exact, longer", Cat(Cat(Header(3, 0, Old(29)), frames), Cat(kAudio, Cat(kAudio, kAudio))), 6, 36},
      // 29 = 0x1D standard: bit 0 set, so only the standard reading.
      {"standard, bit 0", Cat(Cat(Header(3, 0, Syncsafe(29)), frames), kAudio), 6},
      // 100 in the old form has bit 7 set: old form only.
      {"old, bit 7", Cat(Cat(Cat(Header(3, 0, Old(100)), frames), Zeros(71)), kAudio), 6},
      // 58 standard = 0x3A, which the old reading takes for 29: the
      // padding up to 58 and the audio after it decide for the standard one.
      {"standard, padded", Cat(Cat(Cat(Header(3, 0, Syncsafe(58)), frames), Zeros(29)), kAudio), 6},
      // 40 standard = 0x28, old 20: the hidden frame crosses the old end.
      {"standard, old would cut", Cat(Cat(Cat(Header(3, 0, Syncsafe(40)), frames), Zeros(11)), kAudio), 6},
      // 21 = 0x15, bit 0 set: standard; the hidden frame crosses the end
      // and is not seen.
      {"clipped", Cat(Cat(Header(3, 0, {0, 0, 0, 0x15}), frames), kAudio), 0, 20},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Hidden(c.file), c.hidden);
    auto e = RoundTrip(c.file, Text("new data"));
    EXPECT_EQ(Bytes_(e.begin() + 10, e.begin() + 23), title);
    EXPECT_EQ(Bytes_(e.end() - kAudio.size(), e.end()), kAudio);
    EXPECT_EQ(Wipe(Wipe(e)), Wipe(e));
    for (const Bytes_& out : {e, Wipe(e)}) {
      EXPECT_EQ(out[9] & 1, 1);  // the old form has bit 0 clear
      const size_t end = 10 + SyncsafeValue(&out[6]);
      // What followed the tag follows it still.
      EXPECT_EQ(Bytes_(out.begin() + end, out.end()), Bytes_(c.file.end() - c.after, c.file.end()));
    }
  }
  // Both readings fit equally (a zero run after the frames, no frame sync
  // after either end): an old tag of 29 followed by zeros, or a standard
  // one of 58 with padding. The standard one is taken and its padding stays
  // in the tag.
  auto tie = Cat(Cat(Cat(Header(3, 0, Syncsafe(58)), frames), Zeros(29)), Text("JUNKJUNK"));
  ASSERT_EQ(Header(3, 0, Syncsafe(58)), Header(3, 0, Old(29)));
  EXPECT_EQ(Hidden(tie), 6u);
  auto e = RoundTrip(tie, Text("new data"));
  // 13 + 18 + 29 of padding is even: the padding loses one zero.
  EXPECT_EQ(zktest::ToHex(e), zktest::ToHex(Cat(Cat(Cat(Cat(Header(3, 0, Syncsafe(59)), title), Frame3("    ", Text("new data"))),
                                                    Zeros(28)),
                                                Text("JUNKJUNK"))));
  // Bit 7 in one byte and bit 0 in another: neither form.
  uint64_t n = 0;
  EXPECT_EQ(Capacity(Cat(Cat(Header(3, 0, {0, 0, 0x81, 0x01}), frames), kAudio), &n), -14);
}

TEST_P(Mp3Carrier, MalformedFiles) {
  auto good = Cat(Cat(Header(3, 0, Old(13)), Frame3("TIT2", {0, 'H', 'i'})), kAudio);
  uint64_t n = 0;
  struct Case {
    const char* what;
    Bytes_ file;
  } cases[] = {
      {"RIFF", Cat(Text("RIFF"), Zeros(40))},
      {"empty", {}},
      {"one byte", {0xFF}},
      {"sync of 10 bits", {0xFF, 0xC0, 0, 0}},
      {"header cut short", Bytes_(good.begin(), good.begin() + 9)},
      {"version 5", Cat(Header(5, 0, Old(0)), kAudio)},
      {"version 1", Cat(Header(1, 0, Old(0)), kAudio)},
      {"tag past the end", Bytes_(good.begin(), good.begin() + 22)},
      {"extended header past the tag", Cat(Cat(Header(3, 0x40, Old(4)), {0, 0, 0, 6}), kAudio)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Capacity(c.file, &n), -14);
    EXPECT_EQ(Hidden(c.file, &n), -14);
    auto* o = s_.Make(Text("untouched"));
    EXPECT_EQ(mp3_->Wipe(s_.Make(c.file), o), -14);
    EXPECT_EQ(mp3_->Embed(s_.Make(c.file), s_.Make(Text("x")), o), -14);
    EXPECT_EQ(Bytes(o), Text("untouched"));
  }
  // Nothing hidden: no tag, or padding first.
  EXPECT_EQ(Hidden(kAudio, &n), -3);
  EXPECT_EQ(Extract(kAudio, 1, -3), Bytes_{});
  EXPECT_EQ(Extract(Cat(Cat(Header(3, 0, Old(4)), Zeros(4)), kAudio), 1, -3), Bytes_{});
  EXPECT_EQ(Extract(good, 1, -15), Bytes_{});
  EXPECT_EQ(Extract(good, 0), Bytes_{});
  // A tag with nothing at all, and one of only padding.
  EXPECT_EQ(Hidden(Cat(Header(3, 0, Old(0)), kAudio)), 0u);
  EXPECT_EQ(Hidden(Cat(Header(4, 0, Old(0)), kAudio)), 0u);
}

TEST_P(Mp3Carrier, StreamsAndShortData) {
  auto* c = s_.Make(kAudio);
  auto* d = s_.Make(Text("x"));
  EXPECT_EQ(mp3_->Embed(nullptr, d, s_.Make()), -2);
  EXPECT_EQ(mp3_->Embed(c, nullptr, s_.Make()), -2);
  EXPECT_EQ(mp3_->Embed(c, d, nullptr), -2);
  EXPECT_EQ(mp3_->Embed(c, d, c), -2);
  EXPECT_EQ(mp3_->Wipe(c, c), -2);
  EXPECT_EQ(mp3_->Wipe(nullptr, d), -2);
  EXPECT_EQ(mp3_->Extract(c, nullptr, 1), -2);
  uint64_t n = 0;
  EXPECT_EQ(mp3_->GetCapacity(nullptr, &n), -2);
  EXPECT_EQ(mp3_->GetHiddenSize(nullptr, &n), -2);
  EXPECT_EQ(Bytes(c), kAudio);
  // Data whose reads fail: the error, never success.
  Ref<zktest::FakeStream> failing(zktest::FakeStream::Make(LcgPattern(30, 3)));
  failing->failReadAfter = 0;
  auto* o = s_.Make();
  EXPECT_EQ(mp3_->Embed(c, failing.get(), o), -104);
}

// The decoded samples of an MP3 (mpg123, raw output); empty when it fails.
std::string Decoded(const Bytes_& mp3) {
  std::string pcm;
  if (RunOn("mpg123 -q -s", mp3, "d.mp3", &pcm) != 0) return "";
  return pcm;
}

// What tag readers list: mutagen's mid3v2 for every version, id3v2 (which
// knows version 3 only) for version 3. Each kept frame must be listed.
void ExpectTagListed(const Bytes_& o, const std::vector<Bytes_>& kept, bool id3v2, bool mid3v2) {
  for (const bool mutagen : {true, false}) {
    if ((mutagen && !mid3v2) || (!mutagen && (!id3v2 || o[3] != 3))) continue;
    std::string listing;
    EXPECT_EQ(RunOn(mutagen ? "mid3v2 -l" : "id3v2 -l", o, "t.mp3", &listing), 0) << listing;
    EXPECT_EQ(listing.find("synchsafe"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("No ID3 tag"), std::string::npos) << listing;
    for (auto& fr : kept) {
      std::string id(fr.begin(), fr.begin() + 4);
      EXPECT_NE(listing.find(mutagen ? id + "=" : id + " ("), std::string::npos) << id << "\n" << listing;
    }
  }
}

// Real files: lame's MP3s without a tag (CBR, and VBR with a Xing frame),
// version-3 tags from id3v2, eyeD3 and mutagen (with a cover picture), and
// version-4 tags from mutagen and eyeD3 (with a cover, over the VBR file).
// After Embed and Wipe every other frame is there byte for byte, the tag
// size is standard and odd, the audio follows the tag unchanged, mpg123
// decodes the same samples as from the original, tag readers still list
// every frame, and the hidden bytes come back.
TEST_P(Mp3Carrier, RealFilesStayValid) {
  const bool id3v2 = HaveTool("id3v2");
  const bool mid3v2 = HaveTool("mid3v2");
  const bool mpg123 = HaveTool("mpg123");
  for (const char* name : {"mp3_plain.mp3", "mp3_vbr.mp3", "mp3_id3v23.mp3", "mp3_id3v24.mp3", "mp3_apic.mp3",
                           "mp3_cbr_v23.mp3", "mp3_vbr_v24.mp3"}) {
    SCOPED_TRACE(name);
    auto f = Fixture(name);
    ASSERT_GE(f.size(), 10u);
    const bool tagged = f[0] == 'I';
    const size_t oldEnd = tagged ? 10 + SyncsafeValue(&f[6]) : 0;
    const Bytes_ audio(f.begin() + oldEnd, f.end());
    ASSERT_EQ(audio[0], 0xFF);
    auto kept = tagged ? Kept(Frames(f, 10, oldEnd)) : std::vector<Bytes_>{};
    const std::string samples = mpg123 ? Decoded(f) : "";
    if (mpg123) { ASSERT_GT(samples.size(), 1000u); }
    // More hidden bytes than the audio has: a tag taken for twice its size
    // would hide all of it.
    auto data = LcgPattern(3000, 5);
    auto e = RoundTrip(f, data);
    auto w = Wipe(e);
    EXPECT_EQ(Hidden(w), 0u);
    for (auto* out : {&e, &w}) {
      SCOPED_TRACE(out == &e ? "embedded" : "wiped");
      const Bytes_& o = *out;
      ASSERT_EQ(zktest::ToHex(Bytes_(o.begin(), o.begin() + 3)), "494433");
      EXPECT_EQ(o[9] & 1, 1);
      const size_t end = 10 + SyncsafeValue(&o[6]);
      ASSERT_LE(end + audio.size(), o.size());
      EXPECT_TRUE(Bytes_(o.begin() + end, o.end()) == audio);
      auto frames = Frames(o, 10, end);
      EXPECT_EQ(Kept(frames), kept);
      ASSERT_EQ(frames.size(), kept.size() + 1);
      EXPECT_EQ(frames.back().size() - (o[3] == 2 ? 6 : 10), out == &e ? data.size() : 0);
      if (mpg123) { EXPECT_TRUE(Decoded(o) == samples) << "mpg123 decodes other samples"; }
      ExpectTagListed(o, kept, id3v2, mid3v2);
    }
    // A second Embed gives the same as the first.
    EXPECT_EQ(Embed(e, data), e);
    EXPECT_EQ(Embed(w, data), e);
  }
  if (!id3v2 || !mid3v2 || !mpg123) GTEST_SKIP() << "id3v2, mid3v2 or mpg123 is not installed";
}

// The bytes of a known embed worked by hand: 100 bytes into
// mp3_cbr_v23.mp3, whose version-3 tag from eyeD3 holds APIC (226 data
// bytes), TIT2 (11) and TPE1 (27), 294 bytes of frames, then 256 zeros of
// padding. New size: 294 + 10 + 100 + 256 = 660, even, so one more zero:
// 661 = 5 x 128 + 21, synchsafe 00 00 05 15. The audio starts at 10 + 661.
TEST_P(Mp3Carrier, KnownEmbedPinned) {
  auto f = Fixture("mp3_cbr_v23.mp3");
  ASSERT_EQ(f.size(), 992u);
  auto data = LcgPattern(100, 8);
  auto e = RoundTrip(f, data);
  ASSERT_EQ(e.size(), 10 + 661 + 432u);
  EXPECT_EQ(zktest::ToHex(Bytes_(e.begin(), e.begin() + 10)), "49443303000000000515");
  EXPECT_EQ(Bytes_(e.begin() + 10, e.begin() + 304), Bytes_(f.begin() + 10, f.begin() + 304));
  EXPECT_EQ(zktest::ToHex(Bytes_(e.begin() + 304, e.begin() + 314)), "20202020000000640000");
  EXPECT_EQ(Bytes_(e.begin() + 314, e.begin() + 414), data);
  EXPECT_EQ(Bytes_(e.begin() + 414, e.begin() + 671), Zeros(257));
  EXPECT_EQ(Bytes_(e.begin() + 671, e.end()), Bytes_(f.begin() + 560, f.end()));
}

// Carriers in the old form, written apart from this code by
// fixtures/make_old_carriers.py: a new tag over mp3_plain.mp3 whose size
// reads in either form, a version-4 tag over mp3_vbr_v24.mp3 whose size and
// hidden frame size both read in either form, and a version-3 tag over
// mp3_cbr_v23.mp3 whose size has bit 7 set. The same secret comes back; an
// Embed or a Wipe gives the same file as from the original, in the
// standard form that mpg123 and the tag readers take.
TEST_P(Mp3Carrier, OldFormCarriersStillOpen) {
  const bool id3v2 = HaveTool("id3v2");
  const bool mid3v2 = HaveTool("mid3v2");
  const bool mpg123 = HaveTool("mpg123");
  const auto secret = [](size_t n) {
    const std::string text = "old form secret 0123456789 ";
    Bytes_ out;
    while (out.size() < n) out.push_back(uint8_t(text[out.size() % text.size()]));
    return out;
  };
  struct Case {
    const char* old;
    const char* original;
    size_t hidden;
    const char* sizeField;
  } cases[] = {{"mp3_old_newtag.mp3", "mp3_plain.mp3", 158, "00000250"},
               {"mp3_old_v24.mp3", "mp3_vbr_v24.mp3", 266, "00000c6e"},
               {"mp3_old_v23.mp3", "mp3_cbr_v23.mp3", 1050, "00001894"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old);
    auto old = Fixture(c.old);
    auto original = Fixture(c.original);
    ASSERT_EQ(zktest::ToHex(Bytes_(old.begin() + 6, old.begin() + 10)), c.sizeField);
    EXPECT_EQ(Hidden(old), c.hidden);
    EXPECT_EQ(Extract(old, c.hidden), secret(c.hidden));
    EXPECT_EQ(Extract(old, c.hidden + 1, -15), Bytes_{});
    uint64_t cap = 0, capOriginal = 0;
    EXPECT_EQ(Capacity(old, &cap), 0);
    EXPECT_EQ(Capacity(original, &capOriginal), 0);
    if (original[0] == 'I') { EXPECT_EQ(cap, capOriginal); }
    auto data = LcgPattern(700, 6);
    auto e = RoundTrip(old, data);
    EXPECT_EQ(e, Embed(original, data));
    EXPECT_EQ(Embed(old, secret(c.hidden)), Embed(original, secret(c.hidden)));
    auto w = Wipe(old);
    // Without a tag the original is left as it is by Wipe; the old carrier
    // keeps its tag, with nothing hidden, as after embedding nothing.
    EXPECT_EQ(w, original[0] == 'I' ? Wipe(original) : Embed(original, {}));
    const size_t oldEnd = original[0] == 'I' ? 10 + SyncsafeValue(&original[6]) : 0;
    const auto kept = oldEnd ? Kept(Frames(original, 10, oldEnd)) : std::vector<Bytes_>{};
    const std::string samples = mpg123 ? Decoded(original) : "";
    for (const Bytes_& o : {e, w}) {
      EXPECT_EQ(o[9] & 1, 1);
      if (mpg123) { EXPECT_TRUE(Decoded(o) == samples) << "mpg123 decodes other samples"; }
      ExpectTagListed(o, kept, id3v2, mid3v2);
    }
  }
  if (!id3v2 || !mid3v2 || !mpg123) GTEST_SKIP() << "id3v2, mid3v2 or mpg123 is not installed";
}

INSTANTIATE_TEST_SUITE_P(Streams, Mp3Carrier, ::testing::Values(Kind::Mem, Kind::File),
                         [](const auto& info) { return KindName(info.param); });

}  // namespace
