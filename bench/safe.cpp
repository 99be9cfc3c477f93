// A safe secret (password, the cipher and hash of the shipped kiv_config.txt
// read at run time, plain .kvs file) of a tree of many
// small files and of one of a few large ones: add all (compressed), commit,
// reopen, extract all; beside the same run's figures for the same bytes
// through the stages the safe is made of (arc.Lzpxj encode and decode, a
// storage.DynFlowCtrl over temporary files written, packed, opened and
// read, cipher.FileStreamCFB written and read), and beside
//   tar c DIR | gpg --symmetric   and   gpg -d | tar x
//   7z a -p -mhe=on               and   7z x
// (every peer's output tree compared with the input before its time counts)
// when those programs are present. Each safe run happens in a child process
// whose peak memory is reported. A third pair of runs adds and commits
// 1,000 and 10,000 files of 1-4 KiB to show the cost per file.
//
// KIV_SAFE_BENCH_SCALE (default 1) scales the file counts: 1 means 10,000
// files of 1-64 KiB and 100 files of 10 MB.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ProgramFolder.h"
#include "EngineFactories.h"
#include "kvSafeDriver.h"
#include "zk5BlockCipher.h"
#include "zk5Cipher.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;


// Wall-clock seconds since from on the steady clock, so waits for the disk count in every figure.
double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Any nonzero status ends the whole program with exit code 3. In the forked child this is how a
// failure reaches the parent's exit-status test.
void Check(StatusCode st, const char* what) {
  if (st != 0) {
    std::fprintf(stderr, "%s failed: %d\n", what, st);
    std::exit(3);
  }
}

// One scratch folder per process id, built on the first call. The trees, secret files, peer
// outputs and figures file all live under it, and main removes it at the end.
std::string Root() {
  static std::string root = "/tmp/kiv_bench_safe_" + std::to_string(getpid());
  return root;
}

// A missing value, an unparsable one (atof gives 0) or a negative one all give 1.
double Scale() {
  const char* s = std::getenv("KIV_SAFE_BENCH_SCALE");
  double v = s ? std::atof(s) : 1.0;
  return v > 0 ? v : 1.0;
}

// File bytes of a kind a folder of documents holds: runs of words with
// numbers, now and then a stretch of random bytes.
std::vector<uint8_t> Content(size_t n, std::mt19937& rng) {
  static const char* words[] = {"the", "safe", "keeps", "folder", "report", "of", "quarter", "and", "file",
                                "data", "number", "secret", "table", "value", "line"};
  std::vector<uint8_t> v;
  v.reserve(n);
  while (v.size() < n) {
    // About one step in 16 writes up to 200 random bytes, so the content is not all easy text.
    if (rng() % 16 == 0) {
      for (int i = 0; i < 200 && v.size() < n; ++i) v.push_back(uint8_t(rng()));
    } else {
      // Three words in four end with a space; the rest end with a number below 1000 and a newline.
      std::string w = std::string(words[rng() % std::size(words)]) + (rng() % 4 ? " " : std::to_string(rng() % 1000) + "\n");
      // A word is cut where it would pass n, so the result is exactly n bytes long.
      for (char c : w) {
        if (v.size() < n) v.push_back(uint8_t(c));
      }
    }
  }
  return v;
}

// A generated input folder. name also names its secret file and output folders, and bytes is the
// sum of the file sizes.
struct Tree {
  std::string name;
  std::string dir;
  std::vector<std::string> files;  // names inside dir
  uint64_t bytes = 0;
};

Tree MakeTree(const std::string& name, size_t count, size_t minSize, size_t maxSize, uint32_t seed) {
  Tree t;
  t.name = name;
  t.dir = Root() + "/" + name;
  fs::create_directories(t.dir);
  std::mt19937 rng(seed);
  for (size_t i = 0; i < count; ++i) {
    // The size is uniform in [minSize, maxSize]. Equal bounds, as in the large run's 10,000,000,
    // give that size and draw no number.
    const size_t size = minSize + (maxSize > minSize ? rng() % (maxSize - minSize + 1) : 0);
    std::vector<uint8_t> bytes = Content(size, rng);
    std::string file = "f" + std::to_string(i) + ".dat";
    std::ofstream(t.dir + "/" + file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                std::streamsize(bytes.size()));
    t.files.push_back(file);
    t.bytes += size;
  }
  return t;
}

// A file that cannot be opened reads as empty.
std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The caller owns the returned stream. The name comes from the file system and is freed with
// zk_free once the file exists.
zk::IFileStrem* TempStream(zk::IFileSystem* fsys) {
  char* name = nullptr;
  Check(fsys->MakeTempName(&name), "MakeTempName");
  zk::IFileStrem* s = nullptr;
  Check(fsys->CreateFile(name, 0x8042, 0x180, &s), "temporary file");
  zk_free(name);
  return s;
}

// ---------------------------------------------------------------- the safe

struct SafeFigures {
  // Seconds of each safe phase, as measured in the child.
  double add = 0, commit = 0, reopen = 0, extract = 0;
  uint64_t secretBytes = 0;
  // The child's peak resident size from wait4's ru_maxrss, which Linux reports in KiB; Print
  // divides by 1024 to get MB.
  long peakKiB = 0;
  bool realSecret = false;
};

// Every run uses the same password and the hash and cipher indexes of the shipped settings, which
// are read once on the first call.
zk::SecretParams Params() {
  zk::SecretParams p{};
  p.contentType = zk::kContentSafe;
  p.format = zk::kFormatSecretFile;
  static const zkbench::ShippedSettings shipped = zkbench::ReadShippedSettings();
  p.hashIndex = uint8_t(shipped.hash);
  p.cipherIndex = uint8_t(shipped.cipher);
  p.headerByte = 1;
  const char pw[] = "a benchmark password";
  // sizeof counts the closing zero, hence the minus one: the key is 20 bytes, the same length
  // SetPassword gets in the stage run.
  p.keyLength = sizeof pw - 1;
  std::memcpy(p.key, pw, sizeof pw - 1);
  return p;
}

// Takes over the content reference: it asks for the ISafe face, then releases the IBase reference
// that Create or Open handed out.
zk::ISafe* AsSafe(zk::IBase* content) {
  auto* safe = zktest::MustFace<zk::ISafe>(content, zk::id::KivISafe);
  content->Release();
  return safe;
}

// Runs in a child process: the figures go to `out`.
void RunSafe(const Tree& t, bool extract, const std::string& out) {
  SafeFigures f;
  const std::string path = Root() + "/" + t.name + ".kvs";
  zk::IKivSecret* secret = nullptr;
  Check(zk::engine::MakeSecret(nullptr, &secret), "secret (is kiv.Secret built?)");
  f.realSecret = true;
  zk::SecretParams p = Params();
  zk::IBase* content = nullptr;
  Check(secret->Create(path.c_str(), &p, &content), "Create");
  zk::ISafe* safe = AsSafe(content);

  // Timing starts after Create, so only the adding of the files counts as add.
  auto start = Clock::now();
  for (const std::string& file : t.files) Check(safe->AddFile("\\", (t.dir + "/" + file).c_str(), 1, nullptr), "AddFile");
  f.add = Seconds(start);
  start = Clock::now();
  Check(safe->Commit(), "Commit");
  f.commit = Seconds(start);
  // The safe face is released before the secret is closed, and the size is read only after Close.
  safe->Release();
  secret->Close();
  f.secretBytes = fs::file_size(path);

  start = Clock::now();
  content = nullptr;
  // Reopen is timed from Open up to getting the safe face.
  Check(secret->Open(path.c_str(), &p, &content), "Open");
  safe = AsSafe(content);
  f.reopen = Seconds(start);
  if (extract) {
    const std::string outDir = Root() + "/" + t.name + ".safe-out";
    fs::create_directories(outDir);
    start = Clock::now();
    for (const std::string& file : t.files) {
      Check(safe->ExtractFile(("\\" + file).c_str(), (outDir + "/" + file).c_str(), nullptr), "ExtractFile");
    }
    // The batch ends with the safe: its new files are flushed then.
    safe->Release();
    // Nulled so that the release after the extract block is skipped on this path.
    safe = nullptr;
    f.extract = Seconds(start);
    // Every file came back whole (after the time).
    for (const std::string& file : t.files) {
      if (ReadWhole(outDir + "/" + file) != ReadWhole(t.dir + "/" + file)) Check(-1, "extracted bytes");
    }
    fs::remove_all(outDir);
  }
  if (safe) safe->Release();
  secret->Release();
  fs::remove(path);
  // Written space-separated in the order SafeInChild reads them back. peakKiB is not written: the
  // parent fills it from wait4.
  std::ofstream(out) << f.add << " " << f.commit << " " << f.reopen << " " << f.extract << " " << f.secretBytes;
}

SafeFigures SafeInChild(const Tree& t, bool extract) {
  // The same figures file serves every run and is overwritten each time.
  const std::string out = Root() + "/figures.txt";
  // Flushes stdio before the fork so that text still buffered in the parent is not printed again
  // by the child.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    RunSafe(t, extract, out);
    // _Exit runs no atexit handlers or static destructors, and it does not flush the stdio buffers
    // the child inherited.
    std::_Exit(0);
  }
  int status = 0;
  struct rusage ru {};
  // wait4 also returns the child's resource use. ru_maxrss there covers only the child, not the
  // parent's trees and stage buffers.
  wait4(pid, &status, 0, &ru);
  SafeFigures f;
  // A crash, or an exit through Check in the child, ends the parent with code 3.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the safe run of %s failed\n", t.name.c_str());
    std::exit(3);
  }
  std::ifstream(out) >> f.add >> f.commit >> f.reopen >> f.extract >> f.secretBytes;
  f.peakKiB = ru.ru_maxrss;
  f.realSecret = true;
  return f;
}

// ---------------------------------------------------------------- stages

struct StageFigures {
  // Seconds of each stage, measured in this process on the same tree.
  double lzEncode = 0, lzDecode = 0, flowWrite = 0, flowPackOpen = 0, flowRead = 0, cipherWrite = 0,
         cipherRead = 0;
  double Sum() const { return lzEncode + lzDecode + flowWrite + flowPackOpen + flowRead + cipherWrite + cipherRead; }
};

// Each stage takes the previous one's output: the coded bytes feed the flows, and the packed
// container feeds the cipher stream. Every failing status ends the program through Check.
StageFigures Stages(const Tree& t) {
  StageFigures s;
  zk::IFileSystem* fsys = zkbench::MustCreate<zk::IFileSystem>(zk::id::FosFileSys, zk::id::StreamIFileSystem);
  zk::IArc* arc = zkbench::MustCreate<zk::IArc>(zk::id::ArcLzpxj, zk::id::ArcIArc);
  // Lzpxj: every file from its disk file into memory, then back.
  std::vector<zk::IFileStrem*> coded;
  uint64_t codedBytes = 0;
  auto start = Clock::now();
  for (const std::string& file : t.files) {
    zk::IFileStrem* in = nullptr;
    Check(fsys->OpenFile((t.dir + "/" + file).c_str(), 0x8000, &in), "open");
    uint64_t size = 0;
    in->GetSize(&size);
    zk::IFileStrem* out = zkbench::MustCreate<zk::IFileStrem>(zk::id::StorageMemStream, zk::id::StreamIFileStrem);
    arc->Init(0);
    Check(arc->Encode(in, out, nullptr, uint32_t(size)), "Encode");
    in->Release();
    uint64_t n = 0;
    out->GetSize(&n);
    codedBytes += n;
    // One memory stream per file is kept as the input of the decode and flow stages; they are
    // released only after the flows are read.
    coded.push_back(out);
  }
  s.lzEncode = Seconds(start);
  start = Clock::now();
  for (size_t i = 0; i < coded.size(); ++i) {
    // Decode needs the original size, which is taken again from the disk file.
    uint64_t size = fs::file_size(t.dir + "/" + t.files[i]);
    zk::IFileStrem* back = zkbench::MustCreate<zk::IFileStrem>(zk::id::StorageMemStream, zk::id::StreamIFileStrem);
    // Rewound, because encoding left the stream at its end.
    coded[i]->Seek(0, 0);
    arc->Init(0);
    Check(arc->Decode(uint32_t(size), coded[i], back, nullptr), "Decode");
    back->Release();
  }
  s.lzDecode = Seconds(start);

  // Flow container: the coded bytes, one flow per file, over temporary files.
  zk::IFileStrem* container = TempStream(fsys);
  zk::IFileStrem* work = TempStream(fsys);
  zk::IFlowControl* flows = zkbench::MustCreate<zk::IFlowControl>(zk::id::StorageDynFlowCtrl, zk::id::StreamIFlowControl);
  std::vector<uint8_t> piece(65536);
  start = Clock::now();
  Check(flows->Create(container, work, 0, 0, 1), "flow Create");
  for (size_t i = 0; i < coded.size(); ++i) {
    zk::IFileStrem* flow = nullptr;
    // File i goes into flow i + 2, and OpenFlow below uses the same numbering.
    Check(flows->CreateFlow(uint32_t(i + 2), &flow), "CreateFlow");
    coded[i]->Seek(0, 0);
    for (;;) {
      uint32_t got = 0;
      coded[i]->Read(piece.data(), uint32_t(piece.size()), &got);
      // A read of zero bytes ends the copy. The read status is not checked.
      if (!got) break;
      Check(flow->Write(piece.data(), got), "flow Write");
    }
    flow->Release();
  }
  s.flowWrite = Seconds(start);
  start = Clock::now();
  // Pack and a fresh Open over a second work file are timed together as one figure.
  Check(flows->Pack(), "Pack");
  zk::IFileStrem* work2 = TempStream(fsys);
  zk::IFlowControl* again = zkbench::MustCreate<zk::IFlowControl>(zk::id::StorageDynFlowCtrl, zk::id::StreamIFlowControl);
  // The container is rewound before it is opened again.
  container->Seek(0, 0);
  Check(again->Open(container, work2, 0, 0), "flow Open");
  s.flowPackOpen = Seconds(start);
  start = Clock::now();
  for (size_t i = 0; i < coded.size(); ++i) {
    zk::IFileStrem* flow = nullptr;
    Check(again->OpenFlow(uint32_t(i + 2), &flow), "OpenFlow");
    for (;;) {
      uint32_t got = 0;
      flow->Read(piece.data(), uint32_t(piece.size()), &got);
      if (!got) break;
    }
    flow->Release();
  }
  s.flowRead = Seconds(start);
  uint64_t containerBytes = 0;
  container->GetSize(&containerBytes);
  for (auto* c : coded) c->Release();
  again->Release();
  flows->Release();
  work2->Release();
  work->Release();

  // Cipher stream: the container's bytes encrypted into a file and read back.
  zk::IBlockCipher* bc = zkbench::MustCreate<zk::IBlockCipher>(zk::id::CipherAES32, zk::id::CryptoIBlockCipher);
  zk::IPassword* pw = zkbench::MustCreate<zk::IPassword>(zk::id::CipherSetPassword, zk::id::CryptoIPassword);
  Check(pw->SetPassword(bc, "a benchmark password", 20), "SetPassword");
  // The bytes after the first three are zero.
  uint8_t iv[16] = {1, 2, 3};
  const std::string path = Root() + "/cipher.bin";
  zk::IFileStrem* file = nullptr;
  Check(fsys->CreateFile(path.c_str(), 0x8002, 0x180, &file), "cipher file");
  auto* cfs = zkbench::MustCreate<zk::ICipherFileStream>(zk::id::CipherFileStreamCFB, zk::id::CryptoICipherFileStream);
  Check(cfs->Attach(file, bc, iv, 16), "Attach");
  zk::IFileStrem* enc = zktest::Face<zk::IFileStrem>(cfs, zk::id::StreamIFileStrem);
  start = Clock::now();
  container->Seek(0, 0);
  for (;;) {
    uint32_t got = 0;
    container->Read(piece.data(), uint32_t(piece.size()), &got);
    if (!got) break;
    Check(enc->Write(piece.data(), got), "cipher Write");
  }
  // Commit falls inside the write time, so any bytes it still writes out count as writing.
  enc->Commit();
  s.cipherWrite = Seconds(start);
  start = Clock::now();
  // Reads back through the same stream from its start, which decrypts the whole container once.
  enc->Seek(0, 0);
  for (;;) {
    uint32_t got = 0;
    enc->Read(piece.data(), uint32_t(piece.size()), &got);
    if (!got) break;
  }
  s.cipherRead = Seconds(start);
  enc->Release();
  cfs->Release();
  file->Release();
  fs::remove(path);
  bc->Release();
  pw->Release();
  container->Release();
  arc->Release();
  fsys->Release();
  (void)codedBytes;
  (void)containerBytes;
  return s;
}

// ---------------------------------------------------------------- peers

bool Have(const char* program) {
  // Asks the shell's command -v. Any nonzero result from system counts as absent.
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// -1 marks a failed command, and Print shows any negative figure as '-'.
double Shell(const std::string& command) {
  auto start = Clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return -1;
  }
  return Seconds(start);
}

struct PeerFigures {
  double gpgPack = -1, gpgUnpack = -1, zPack = -1, zUnpack = -1;
};

// Whether a peer's output tree holds the input's files with their bytes.
bool SameTree(const std::string& a, const std::string& b) {
  // diff -rq exits with zero only when both trees hold the same files with the same bytes. Both
  // paths are single-quoted.
  const bool same = std::system(("diff -rq '" + a + "' '" + b + "' >/dev/null 2>&1").c_str()) == 0;
  if (!same) std::fprintf(stderr, "bench_safe: %s differs from %s\n", b.c_str(), a.c_str());
  return same;
}

// Each peer is skipped when its programs are absent, and its figures then stay -1.
PeerFigures Peers(const Tree& t) {
  PeerFigures p;
  const std::string r = Root();
  if (Have("gpg") && Have("tar")) {
    const std::string home = r + "/gnupg";
    fs::create_directories(home);
    // A separate gpg home under the scratch root keeps the run away from the user's own gpg
    // folder; it is made owner-only.
    fs::permissions(home, fs::perms::owner_all);
    const std::string gpg = "gpg --homedir " + home +
                            " --batch --yes --quiet --pinentry-mode loopback --passphrase 'a benchmark password'";
    p.gpgPack = Shell("tar c -C " + t.dir + " . | " + gpg + " --symmetric -o " + r + "/tree.gpg");
    fs::create_directories(r + "/gpg-out");
    p.gpgUnpack = Shell(gpg + " -d " + r + "/tree.gpg | tar x -C " + r + "/gpg-out");
    // A mismatch turns the unpack time into -1, so it prints as '-'; the pack time is kept.
    if (!SameTree(t.dir, r + "/gpg-out")) p.gpgUnpack = -1;
    fs::remove_all(r + "/gpg-out");
    fs::remove(r + "/tree.gpg");
  }
  if (Have("7z")) {
    // The password is joined to 7z's -p switch, and -mhe=on also encrypts the archive's headers.
    p.zPack = Shell("7z a -bd -y -mhe=on '-pa benchmark password' " + r + "/tree.7z " + t.dir + "/. >/dev/null");
    p.zUnpack = Shell("7z x -bd -y '-pa benchmark password' -o" + r + "/7z-out " + r + "/tree.7z >/dev/null");
    if (!SameTree(t.dir, r + "/7z-out")) p.zUnpack = -1;
    fs::remove_all(r + "/7z-out");
    fs::remove(r + "/tree.7z");
  }
  return p;
}

// ---------------------------------------------------------------- runs

struct Result {
  Tree tree;
  SafeFigures safe;
  StageFigures stages;
  PeerFigures peers;
};
// One entry per tree, in run order, which gives Print its columns.
std::vector<Result>& Results() {
  static std::vector<Result> r;
  return r;
}
// Per-file runs keyed by file count: 1000 and 10000.
std::map<size_t, SafeFigures>& PerFile() {
  static std::map<size_t, SafeFigures> m;
  return m;
}

// Loads the component libraries once per process, before any run, so forked children inherit them
// already loaded. A library that fails to load ends the program with code 3.
void Load() {
  static bool loaded = [] {
    const std::string dir = zk::ProgramFolder();
    for (const char* lib : {"zk5storage.so", "zk5cipher.so", "zk5arc.so", "zk5steg.so"}) {
      if (!dlopen((dir + lib).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
        std::fprintf(stderr, "cannot load %s\n", lib);
        std::exit(3);
      }
    }
    return true;
  }();
  (void)loaded;
}

void RunTree(benchmark::State& state, const char* name, size_t count, size_t minSize, size_t maxSize) {
  Load();
  for (auto _ : state) {
    Result r;
    // The seed is the file count, so a tree of a given scale has the same files on every run.
    r.tree = MakeTree(name, count, minSize, maxSize, uint32_t(count));
    // The safe runs first in a child, then the stages and the peers in this process, all on the
    // same tree; the tree is removed only after all three.
    r.safe = SafeInChild(r.tree, true);
    r.stages = Stages(r.tree);
    r.peers = Peers(r.tree);
    state.counters["MB"] = double(r.tree.bytes) / 1e6;
    state.counters["safe_s"] = r.safe.add + r.safe.commit + r.safe.reopen + r.safe.extract;
    fs::remove_all(r.tree.dir);
    Results().push_back(std::move(r));
  }
}

void BM_SmallFiles(benchmark::State& state) {
  // The count scales directly: scale 0.5 gives 5,000 files.
  RunTree(state, "small", size_t(10000 * Scale()), 1024, 65536);
}
void BM_LargeFiles(benchmark::State& state) {
  // At least one large file remains at any scale: scale 0.001 would give 0 without the max.
  RunTree(state, "large", std::max<size_t>(1, size_t(100 * Scale())), 10000000, 10000000);
}
void BM_PerFile(benchmark::State& state) {
  Load();
  for (auto _ : state) {
    for (size_t count : {size_t(1000), size_t(10000)}) {
      // Both counts use seed 7 and sizes of 1-4 KiB. There is no extract, so only add and commit
      // are compared.
      Tree t = MakeTree("perfile" + std::to_string(count), count, 1024, 4096, 7);
      PerFile()[count] = SafeInChild(t, false);
      fs::remove_all(t.dir);
    }
  }
}
// Each benchmark runs its body once; the figures come from Results and PerFile, not from the
// library's timing.
BENCHMARK(BM_SmallFiles)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LargeFiles)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_PerFile)->Iterations(1)->Unit(benchmark::kSecond);

// The header names two columns, many small and few large, which assumes Results holds the small
// run and then the large one.
void Print() {
  std::printf("\nseconds (wall clock)        %12s %12s\n", "many small", "few large");
  // Prints one value per result; a negative value, which means not run or failed, prints as '-'.
  auto row = [](const char* label, auto get) {
    std::printf("%-27s", label);
    for (const Result& r : Results()) {
      double v = get(r);
      if (v < 0) std::printf(" %12s", "-");
      else std::printf(" %12.2f", v);
    }
    std::printf("\n");
  };
  row("files", [](const Result& r) { return double(r.tree.files.size()); });
  row("MB", [](const Result& r) { return double(r.tree.bytes) / 1e6; });
  row("safe: add all", [](const Result& r) { return r.safe.add; });
  row("safe: commit", [](const Result& r) { return r.safe.commit; });
  row("safe: reopen", [](const Result& r) { return r.safe.reopen; });
  row("safe: extract all", [](const Result& r) { return r.safe.extract; });
  row("safe: total", [](const Result& r) { return r.safe.add + r.safe.commit + r.safe.reopen + r.safe.extract; });
  row("safe: peak memory MB", [](const Result& r) { return double(r.safe.peakKiB) / 1024; });
  row("secret file MB", [](const Result& r) { return double(r.safe.secretBytes) / 1e6; });
  row("Lzpxj encode", [](const Result& r) { return r.stages.lzEncode; });
  row("Lzpxj decode", [](const Result& r) { return r.stages.lzDecode; });
  row("flows write", [](const Result& r) { return r.stages.flowWrite; });
  row("flows pack + open", [](const Result& r) { return r.stages.flowPackOpen; });
  row("flows read", [](const Result& r) { return r.stages.flowRead; });
  row("cipher stream write", [](const Result& r) { return r.stages.cipherWrite; });
  row("cipher stream read", [](const Result& r) { return r.stages.cipherRead; });
  row("stages: sum", [](const Result& r) { return r.stages.Sum(); });
  // The safe's total wall time over the sum of its stages' times on the same bytes.
  row("safe / stages (goal 1.5)", [](const Result& r) {
    return (r.safe.add + r.safe.commit + r.safe.reopen + r.safe.extract) / r.stages.Sum();
  });
  row("tar | gpg --symmetric", [](const Result& r) { return r.peers.gpgPack; });
  row("gpg -d | tar x", [](const Result& r) { return r.peers.gpgUnpack; });
  row("7z a -p -mhe=on", [](const Result& r) { return r.peers.zPack; });
  row("7z x", [](const Result& r) { return r.peers.zUnpack; });
  // -1 when gpg did not run or failed, so the row shows '-'.
  row("add+commit / tar|gpg", [](const Result& r) {
    return r.peers.gpgPack > 0 ? (r.safe.add + r.safe.commit) / r.peers.gpgPack : -1;
  });
  // Printed only when both per-file runs stored figures.
  if (PerFile().size() == 2) {
    const SafeFigures& a = PerFile()[1000];
    const SafeFigures& b = PerFile()[10000];
    // Ten times the files should cost at most twelve times the add and commit time.
    std::printf("\nadd + commit of 1,000 files of 1-4 KiB: %.3f s; of 10,000: %.3f s; ratio %.2f (goal at most 12)\n",
                a.add + a.commit, b.add + b.commit, (b.add + b.commit) / (a.add + a.commit));
    std::printf("peak memory: %.1f MB and %.1f MB\n", double(a.peakKiB) / 1024, double(b.peakKiB) / 1024);
  }
  std::printf("scale %.2f of 10,000 files of 1-64 KiB and 100 files of 10 MB\n", Scale());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Printed after the benchmark library has finished, so the tables follow its own output.
  Print();
  fs::remove_all(Root());
  return 0;
}
