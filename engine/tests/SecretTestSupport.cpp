/*
 * Helpers for engine tests that build carrier files with command-line tools, check those files
 * with other tools after hiding, and run a single hide or recover through a fresh secret object.
 * Each Save or Read helper makes its own secret with NewSecret, fills SecretParams with Params,
 * calls Create or Open, and then reaches the message or file interface of the returned content.
 * Tools are looked up through the shell. A missing tool gives an empty carrier path, or a check
 * that counts as passed. FixedClock replaces the engine's clock and mask seams with functions that
 * return file-scope values.
 */
#include "tests/SecretTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "EngineTables.h"
#include "SecretFormat.h"
#include "tests/SeamTestSupport.h"

namespace enginetest {

zk::IKivSecret* NewSecret() {
  // Libraries are loaded before MakeSecret. The check is EXPECT, not ASSERT, so a failed call
  // still returns whatever s holds, which is null if MakeSecret left it unset.
  LoadLibraries();
  zk::IKivSecret* s = nullptr;
  EXPECT_EQ(zk::engine::MakeSecret(nullptr, &s), 0);
  return s;
}

zk::SecretParams Params(int type, int format, int hash, int cipher, const std::string& password) {
  zk::SecretParams p;
  // The struct is zeroed so that every field not set below, including the unused tail of key,
  // starts at 0.
  std::memset(&p, 0, sizeof p);
  p.contentType = uint8_t(type);
  p.format = uint8_t(format);
  p.hashIndex = uint8_t(hash);
  p.cipherIndex = uint8_t(cipher);
  p.headerByte = 1;
  p.keyLength = uint16_t(password.size());
  // At most 520 bytes are copied into key, while keyLength keeps the full password length.
  std::memcpy(p.key, password.data(), password.size() < 520 ? password.size() : 520);
  return p;
}

const std::vector<CarrierKind>& AllCarriers() {
  static const std::vector<CarrierKind> kinds = {
      {"BMP", zk::kFormatBMP, "bmp"},   {"PNG", zk::kFormatPNG, "png"},
      {"JPEG", zk::kFormatJPEG, "jpg"}, {"GIF", zk::kFormatGIF, "gif"},
      {"Text", zk::kFormatText, "txt"}, {"WAVE", zk::kFormatWAVE, "wav"},
      {"MP3", zk::kFormatMP3, "mp3"},   {"ZIP", zk::kFormatZIP, "zip"}};
  return kinds;
}

bool HaveTool(const char* tool) {
  // command -v exits with 0 only when the shell can find the tool, and both its output streams are
  // discarded.
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

namespace {
// The parentheses make the redirection apply to the whole compound command, such as an && chain or
// a for loop, and not just to its last part.
bool Run(const std::string& cmd) { return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()) == 0; }

std::string SourceDir() {
  std::string here = __FILE__;
  // This keeps the directory of this source file with its trailing slash. With no '/' in __FILE__,
  // npos + 1 wraps to 0 and the result is empty.
  return here.substr(0, here.find_last_of('/') + 1);
}
}  // namespace

std::string MakeCarrierFile(const CarrierKind& kind, const zktest::TempDir& dir, const std::string& name,
                            uint64_t capacity) {
  // An empty return means the carrier could not be made, either because a tool is missing or
  // because a command failed. The path is returned only after the tool has written it.
  const std::string path = dir.File(name + "." + kind.extension);
  const std::string q = "'" + path + "'";
  switch (kind.format) {
    case zk::kFormatBMP: {
      if (!HaveTool("convert")) return "";
      // One hidden bit per colour byte: side x side x 3 / 8 bytes.
      uint64_t side = 16;
      while (side * side * 3 / 8 < capacity + 64) side *= 2;
      std::string s = std::to_string(side);
      if (!Run("convert -size " + s + "x" + s + " gradient:red-blue -type TrueColor BMP3:" + q)) return "";
      break;
    }
    case zk::kFormatPNG:
      if (!HaveTool("convert") || !Run("convert -size 32x32 gradient:red-blue " + q)) return "";
      break;
    case zk::kFormatJPEG:
      if (!HaveTool("convert") || !Run("convert -size 32x32 gradient:white-black -quality 80 " + q)) return "";
      break;
    case zk::kFormatGIF:
      if (!HaveTool("convert") || !Run("convert -size 16x16 xc:red " + q)) return "";
      break;
    case zk::kFormatText:
      // The licence text four times over: about 17 KB of hiding places.
      if (!Run("for i in 1 2 3 4; do cat '" + SourceDir() + "../../steg/tests/fixtures/gpl3.txt'; done > " + q))
        return "";
      break;
    case zk::kFormatWAVE: {
      if (!HaveTool("sox")) return "";
      // 16-bit mono at 8 kHz: one hidden bit per sample byte.
      uint64_t seconds = (capacity + 64) * 8 / 16000 + 1;
      if (!Run("sox -n -r 8000 -b 16 -c 1 " + q + " synth " + std::to_string(seconds) + " sine 300 vol 0.5"))
        return "";
      break;
    }
    case zk::kFormatMP3: {
      if (!HaveTool("sox") || !HaveTool("lame")) return "";
      // The MP3 is encoded from a short tone WAV written next to it.
      std::string wav = dir.File(name + "-tone.wav");
      if (!Run("sox -n -r 8000 -c 1 -b 16 '" + wav + "' synth 0.5 sine 440 vol 0.5") ||
          !Run("lame --quiet -m m -b 8 --resample 8 '" + wav + "' " + q))
        return "";
      break;
    }
    case zk::kFormatZIP: {
      if (!HaveTool("zip")) return "";
      std::string folder = dir.File(name + "-zipped");
      if (!Run("mkdir -p '" + folder + "' && printf 'hello zip\\n' > '" + folder + "/a.txt'")) return "";
      // Zipping from inside the folder stores the entry as plain a.txt, and -X leaves out extra
      // file attributes.
      if (!Run("cd '" + folder + "' && zip -X -q " + q + " a.txt")) return "";
      break;
    }
    default:
      return "";
  }
  return path;
}

bool ToolAccepts(const CarrierKind& kind, const std::string& path, const std::vector<uint8_t>& original) {
  const std::string q = "'" + path + "'";
  switch (kind.format) {
    case zk::kFormatBMP:
    case zk::kFormatPNG:
    case zk::kFormatJPEG:
    case zk::kFormatGIF:
      // The -regard-warnings option makes a warning count as a failure. Without identify, the
      // image is accepted.
      return !HaveTool("identify") || Run("identify -regard-warnings " + q);
    case zk::kFormatWAVE:
      // sox --i reads only the header, while the second command decodes the whole file to the null
      // output.
      return !HaveTool("sox") || (Run("sox --i " + q) && Run("sox " + q + " -n"));
    case zk::kFormatMP3: {
      // The audio behind the tag must be the original's, byte for byte, and
      // start where the tag's standard synchsafe size says; mutagen must
      // read the tag.
      const auto audioStart = [](const std::vector<uint8_t>& f) {
        size_t size = 0;
        // A file shorter than 10 bytes, or not starting with 'I', is taken to have no tag, so its
        // audio starts at 0.
        if (f.size() < 10 || f[0] != 'I') return size_t(0);
        // Each of bytes 6 to 9 gives 7 bits. For example, 00 00 02 01 gives 2 << 7 | 1 = 257, so
        // the audio starts at 267.
        for (int i = 6; i < 10; ++i) size = size << 7 | (f[i] & 0x7F);
        return 10 + size;
      };
      const std::vector<uint8_t> now = zktest::ReadFile(path);
      const size_t from = audioStart(original), at = audioStart(now);
      // The bounds are checked before subtracting, and the lengths are compared before std::equal
      // runs, so neither read can pass the end of its vector.
      if (from > original.size() || at > now.size() || now.size() - at != original.size() - from ||
          !std::equal(original.begin() + ptrdiff_t(from), original.end(), now.begin() + ptrdiff_t(at)))
        return false;
      return !HaveTool("mid3v2") || Run("mid3v2 -l " + q);
    }
    case zk::kFormatZIP:
      // unzip -t tests the entries and zip -T tests the archive. Both must pass when unzip is
      // present.
      return !HaveTool("unzip") || (Run("unzip -t " + q) && Run("zip -T " + q));
    default:
      // Text and any other format get no tool check.
      return true;
  }
}

StatusCode SaveMessage(const std::string& path, int format, int hash, int cipher, const std::string& password,
                       const std::string& text) {
  Ref<zk::IKivSecret> secret(NewSecret());
  zk::SecretParams p = Params(zk::kContentMessage, format, hash, cipher, password);
  Ref<zk::IBase> content;
  StatusCode st = secret->Create(path.c_str(), &p, content.out());
  if (st != 0) return st;
  Ref<zk::IMessage> message(Face<zk::IMessage>(content.get(), zk::id::KivIMessage));
  // -7 is returned when the created content does not expose the message interface.
  if (!message) return -7;
  return message->SetText(text.c_str());
}

StatusCode SaveFile(const std::string& path, int format, int hash, int cipher, const std::string& password,
                    const std::string& diskPath, int flags, zk::IProgress* progress) {
  Ref<zk::IKivSecret> secret(NewSecret());
  zk::SecretParams p = Params(zk::kContentFile, format, hash, cipher, password);
  Ref<zk::IBase> content;
  StatusCode st = secret->Create(path.c_str(), &p, content.out());
  if (st != 0) return st;
  Ref<zk::IKivFile> file(Face<zk::IKivFile>(content.get(), zk::id::KivIKivFile));
  if (!file) return -7;
  return file->LoadFromDisk(diskPath.c_str(), flags, progress);
}

StatusCode ReadMessage(const std::string& path, int format, const std::string& password, std::string* text) {
  Ref<zk::IKivSecret> secret(NewSecret());
  // Only the format and the password are filled in for Open. Type, hash and cipher are left at 0.
  zk::SecretParams p = Params(0, format, 0, 0, password);
  Ref<zk::IBase> content;
  StatusCode st = secret->Open(path.c_str(), &p, content.out());
  if (st != 0) return st;
  Ref<zk::IMessage> message(Face<zk::IMessage>(content.get(), zk::id::KivIMessage));
  if (!message) return -7;
  char* out = nullptr;
  st = message->GetText(&out);
  // A null text from GetText becomes an empty string, and the status from GetText is still
  // returned. The engine's buffer is released with zk_free.
  text->assign(out ? out : "");
  if (out) zk_free(out);
  return st;
}

StatusCode ReadFileBack(const std::string& path, int format, const std::string& password,
                        const std::string& outPath) {
  Ref<zk::IKivSecret> secret(NewSecret());
  zk::SecretParams p = Params(0, format, 0, 0, password);
  Ref<zk::IBase> content;
  StatusCode st = secret->Open(path.c_str(), &p, content.out());
  if (st != 0) return st;
  Ref<zk::IKivFile> file(Face<zk::IKivFile>(content.get(), zk::id::KivIKivFile));
  if (!file) return -7;
  // A null progress is passed to SaveToDisk.
  return file->SaveToDisk(outPath.c_str(), nullptr);
}

std::vector<uint8_t> AllByteValues(size_t repeat) {
  std::vector<uint8_t> v;
  // Each pass appends 0 to 255 in order, so repeat 2 gives 512 bytes, and repeat 0 gives an empty
  // vector.
  for (size_t r = 0; r < repeat; ++r)
    for (int i = 0; i < 256; ++i) v.push_back(uint8_t(i));
  return v;
}

namespace {
// These are shared by every FixedClock, because the seams take plain function pointers that cannot
// carry their own values.
uint32_t gNow = 0;
uint16_t gMask = 0;
uint32_t FixedNow() { return gNow; }
int32_t FixedMask() { return gMask; }
}  // namespace

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  // Only the direct entries of the folder are listed, by file name and in sorted order.
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Because the values live in file-scope globals, a later FixedClock overwrites an earlier one's
// values.
FixedClock::FixedClock(uint32_t now, uint16_t mask) {
  gNow = now;
  gMask = mask;
  zk::engine::SetClockForTests(&FixedNow);
  zk::engine::seam::mask = &FixedMask;
}

FixedClock::~FixedClock() {
  // Both seams are reset to null, whatever the values were before this object was made.
  zk::engine::SetClockForTests(nullptr);
  zk::engine::seam::mask = nullptr;
}

}  // namespace enginetest
