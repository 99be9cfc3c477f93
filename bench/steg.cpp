// Carriers over files of fos.FileSys: embed, extract and wipe on a 100 MB
// BMP, a 100 MB WAVE and a 10 MB text made in /tmp by the benchmark (and
// removed at its end), each beside a plain copy of the same file in 64 KiB
// pieces from one file stream to another in the same run. Every figure is
// MB (10^6 bytes) of carrier file processed per second. After the runs it
// prints each operation's rate over the plain copy's, and the peak memory
// of the process.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ProgramFolder.h"
#include "ZkTestSupport.h"
#include "zk5Clsid.h"
#include "zk5Steg.h"
#include "zk5main.h"

namespace {

using namespace zk;

// The file system object is made on the first call and kept for the whole process. main calls this
// right after loading the library, so a load failure is reported before any carrier is built.
IFileSystem* Fs() {
  static IFileSystem* fs = zktest::Create<IFileSystem>(id::FosFileSys, id::StreamIFileSystem);
  return fs;
}

// Either creates the file with mode 0600 or opens an existing one, in both cases binary and
// read-write. Any failure ends the process with status 1, so callers never get a null stream and
// must Release what they get.
IFileStrem* Open(const std::string& path, bool create) {
  IFileStrem* s = nullptr;
  StatusCode st = create ? Fs()->CreateFile(path.c_str(), kOpenBinary | kOpenReadWrite, 0600, &s)
                         : Fs()->OpenFile(path.c_str(), kOpenBinary | kOpenReadWrite, &s);
  if (st != kOk || !s) {
    std::fprintf(stderr, "cannot open %s (%d)\n", path.c_str(), st);
    std::exit(1);
  }
  return s;
}

// Ends the process on any status other than kOk, so a failed step can never be timed as if it were
// a finished run.
void Check(StatusCode st, const char* what) {
  if (st != kOk) {
    std::fprintf(stderr, "%s failed with %d\n", what, st);
    std::exit(1);
  }
}

using zkbench::Next;

// Stores v little-endian, least significant byte first: Put32(p, 54) writes 36 00 00 00 in hex, as
// the BMP and WAVE header fields need.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Writes header then body bytes from fill(piece, n) in 64 KiB pieces.
template <class Fill>
void MakeFile(const std::string& path, const std::vector<uint8_t>& header, uint64_t body, Fill fill) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // If the file cannot be opened for writing, the process exits without a message.
  if (!f) std::exit(1);
  std::fwrite(header.data(), 1, header.size(), f);
  std::vector<uint8_t> piece(65536);
  for (uint64_t done = 0; done < body;) {
    // The last piece may be short. The BMP body of 100,005,000 bytes gives 1525 full pieces and a
    // last one of 62,600 bytes.
    size_t n = size_t(std::min<uint64_t>(piece.size(), body - done));
    fill(piece.data(), n);
    std::fwrite(piece.data(), 1, n, f);
    done += n;
  }
  std::fclose(f);
}

void MakeBmp(const std::string& path) {
  // Each row is 5000 * 3 = 15,000 bytes, a multiple of 4, so BMP rows need no padding. The body is
  // exactly w * h * 3.
  const uint32_t w = 5000, h = 6667;  // 24 bits: 100,005,054 bytes
  const uint64_t body = uint64_t(w) * h * 3;
  std::vector<uint8_t> hd(54, 0);
  hd[0] = 'B';
  hd[1] = 'M';
  // Standard BMP header fields: file size at offset 2, pixel data offset at 10, info header size
  // at 14, width and height at 18 and 22, then planes and bits per pixel.
  Put32(&hd[2], uint32_t(54 + body));
  Put32(&hd[10], 54);
  Put32(&hd[14], 40);
  Put32(&hd[18], w);
  Put32(&hd[22], h);
  hd[26] = 1;
  hd[28] = 24;
  // A fixed seed, so every run writes the same pixel bytes.
  uint64_t x = 88172645463325252ull;
  MakeFile(path, hd, body, [&](uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(Next(x));
  });
}

void MakeWave(const std::string& path) {
  // 100,000,000 bytes hold 50,000,000 samples, about 1134 seconds at 44,100 Hz.
  const uint32_t body = 100000000;  // 16-bit mono samples
  std::vector<uint8_t> hd(44, 0);
  std::memcpy(&hd[0], "RIFF", 4);
  // The RIFF size counts every byte after its own 8-byte chunk header: 44 + body - 8.
  Put32(&hd[4], 36 + body);
  std::memcpy(&hd[8], "WAVEfmt ", 8);
  Put32(&hd[16], 16);
  hd[20] = 1;  // PCM
  hd[22] = 1;  // mono
  Put32(&hd[24], 44100);
  // The byte rate is 44,100 samples times 2 bytes. The block alignment of 2 and 16 bits per sample
  // follow.
  Put32(&hd[28], 88200);
  hd[32] = 2;
  hd[34] = 16;
  std::memcpy(&hd[36], "data", 4);
  Put32(&hd[40], body);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  MakeFile(path, hd, body, [&](uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = uint8_t(Next(x));
  });
}

// Words of 1 to 9 letters, mostly single blanks, some double blanks, lines
// of about 70 characters, some of them indented.
void MakeText(const std::string& path) {
  // Only column decides lines and indents, and it persists across the 64 KiB pieces because the
  // lambda captures it by reference.
  uint64_t x = 0x2545F4914F6CDD1Dull;
  uint32_t column = 0;
  MakeFile(path, {}, 10000000, [&](uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      uint64_t r = Next(x);
      // Past column 70, each draw has a 1 in 8 chance to end the line, so lines run a little
      // beyond 70 characters.
      if (column > 70 && (r & 7) == 0) {
        p[i] = '\n';
        column = 0;
      } else if (column == 0 && (r & 31) == 1) {
        p[i] = ' ';
      } else if ((r & 7) == 2 && column != 0) {
        p[i] = ' ';
        ++column;
      } else {
        // The letter comes from bits above the low five used by the tests above.
        p[i] = uint8_t('a' + (r >> 8) % 26);
        ++column;
      }
    }
  });
}

// Prepare fills size and capacity. direct picks the interface: ICarrierDirect takes no output
// stream and works on the carrier stream, while ICarrierCopy writes its result to outPath.
struct Carrier {
  const char* name;
  const char* classId;
  std::string path, dataPath, outPath;
  uint64_t size = 0, capacity = 0;
  bool direct = false;
};

std::vector<Carrier>& Carriers() {
  // A function-local static, so the registered lambdas can reach each carrier by index once
  // Prepare has filled the vector.
  static std::vector<Carrier> c;
  return c;
}

// Seconds per operation, by "carrier/operation".
std::map<std::string, double>& Figures() {
  // Each benchmark writes the median of its runs under its own name. PrintTable reads the figures
  // after all runs.
  static std::map<std::string, double> f;
  return f;
}

using Clock = std::chrono::steady_clock;

// Copies the carrier file to the output file in 64 KiB pieces.
void PlainCopy(const Carrier& c) {
  // The baseline uses the same stream interface and piece size as the carriers' input, so the
  // ratios compare like with like. A read that returns 0 bytes ends the loop.
  IFileStrem* in = Open(c.path, false);
  IFileStrem* out = Open(c.outPath, true);
  std::vector<uint8_t> piece(65536);
  for (;;) {
    uint32_t got = 0;
    Check(in->Read(piece.data(), uint32_t(piece.size()), &got), "read");
    if (got == 0) break;
    Check(out->Write(piece.data(), got), "write");
  }
  out->Release();
  in->Release();
}

void RunOperation(const Carrier& c, const std::string& op) {
  // The copy path makes no carrier object, so the baseline includes no object creation.
  if (op == "copy") return PlainCopy(c);
  // A fresh carrier object is made and released on each run, so its setup cost is inside the timed
  // span.
  ICarrier* steg = zktest::Create<ICarrier>(c.classId, id::StegICarrier);
  IFileStrem* carrier = Open(c.path, false);
  // Extract is on the shared interface and reads exactly capacity bytes of hidden data into
  // outPath.
  if (op == "extract") {
    IFileStrem* out = Open(c.outPath, true);
    Check(steg->Extract(carrier, out, c.capacity), "Extract");
    out->Release();
  } else if (c.direct) {
    // This cast depends on the class behind c.classId implementing ICarrierDirect, as the direct
    // flag set in Prepare says.
    auto* direct = static_cast<ICarrierDirect*>(steg);
    if (op == "embed") {
      IFileStrem* data = Open(c.dataPath, false);
      Check(direct->Embed(carrier, data), "Embed");
      data->Release();
    } else {
      Check(direct->Wipe(carrier), "Wipe");
    }
  } else {
    auto* copy = static_cast<ICarrierCopy*>(steg);
    IFileStrem* out = Open(c.outPath, true);
    if (op == "embed") {
      IFileStrem* data = Open(c.dataPath, false);
      Check(copy->Embed(carrier, data, out), "Embed");
      data->Release();
    } else {
      Check(copy->Wipe(carrier, out), "Wipe");
    }
    out->Release();
  }
  carrier->Release();
  steg->Release();
}

void Register() {
  for (size_t i = 0; i < Carriers().size(); ++i) {
    for (const char* op : {"copy", "embed", "extract", "wipe"}) {
      const std::string name = std::string(Carriers()[i].name) + "/" + op;
      // The lambda captures i, op and name by value because it runs after this loop has ended.
      benchmark::RegisterBenchmark(name.c_str(), [i, op, name](benchmark::State& state) {
        const Carrier& c = Carriers()[i];
        std::vector<double> runs;
        for (auto _ : state) {
          // Each call is timed with steady_clock around the call itself. The median of the three
          // runs goes to Figures, separately from the library's own timing.
          auto t0 = Clock::now();
          RunOperation(c, op);
          runs.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
        // Bytes are counted as carrier size per iteration, so the library's rate column also
        // counts carrier MB.
        state.SetBytesProcessed(int64_t(state.iterations() * c.size));
        Figures()[name] = zkbench::Median(runs);
      })->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
}

void Prepare() {
  // The process id in the names keeps concurrent runs from using the same files.
  const std::string base = "/tmp/kiv_bench_steg." + std::to_string(getpid());
  // The order must match the three Make calls below, which address the carriers by index 0, 1 and
  // 2.
  Carriers() = {{"bmp", id::StegBMP, base + ".bmp", base + ".bmp.data", base + ".bmp.out", 0, 0, true},
                {"wave", id::StegWAVE, base + ".wav", base + ".wav.data", base + ".wav.out", 0, 0, true},
                {"text", id::StegText, base + ".txt", base + ".txt.data", base + ".txt.out", 0, 0, false}};
  MakeBmp(Carriers()[0].path);
  MakeWave(Carriers()[1].path);
  MakeText(Carriers()[2].path);
  for (Carrier& c : Carriers()) {
    ICarrier* steg = zktest::Create<ICarrier>(c.classId, id::StegICarrier);
    IFileStrem* s = Open(c.path, false);
    // Size and capacity are measured once, with a throwaway carrier object, before any timed run.
    Check(s->GetSize(&c.size), "GetSize");
    Check(steg->GetCapacity(s, &c.capacity), "GetCapacity");
    s->Release();
    steg->Release();
    // Hidden data filling the whole capacity.
    uint64_t x = c.capacity + 1;
    MakeFile(c.dataPath, {}, c.capacity, [&](uint8_t* p, size_t n) {
      for (size_t i = 0; i < n; ++i) p[i] = uint8_t(Next(x));
    });
  }
}

void Cleanup() {
  for (const Carrier& c : Carriers())
    for (const std::string& p : {c.path, c.dataPath, c.outPath}) std::remove(p.c_str());
}

void PrintTable() {
  std::printf("\n%-6s %12s %9s %12s %12s %12s\n", "file", "size MB", "hidden MB", "copy MB/s", "op", "MB/s (x copy)");
  for (const Carrier& c : Carriers()) {
    // Without the copy figure there is no reference rate, so the whole carrier is left out of the
    // table.
    if (!Figures().count(std::string(c.name) + "/copy")) continue;  // filtered out
    // Rates are carrier MB over median seconds. 100.005 MB in 0.5 s gives 200 MB/s, and the ratio
    // is that rate over the copy rate.
    const double mb = double(c.size) / 1e6;
    const double copy = mb / Figures()[std::string(c.name) + "/copy"];
    for (const char* op : {"embed", "extract", "wipe"}) {
      const double rate = mb / Figures()[std::string(c.name) + "/" + op];
      std::printf("%-6s %12.1f %9.2f %12.0f %12s %8.0f (%.2fx)\n", c.name, mb, double(c.capacity) / 1e6, copy, op,
                  rate, rate / copy);
    }
  }
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives the peak in megabytes of 2^20
  // bytes.
  std::printf("peak resident memory of the process: %.1f MB\n", double(u.ru_maxrss) / 1024.0);
}

}  // namespace

// The order matters. The library must be loaded before Fs is used. Prepare must fill Carriers
// before Register counts them and the lambdas index them. PrintTable needs the figures from the
// runs, and Cleanup removes the files last.
int main(int argc, char** argv) {
  // fos.FileSys comes from zk5storage.so beside the benchmark.
  const std::string dir = zk::ProgramFolder();
  if (dir.empty()) return 1;
  // RTLD_NODELETE keeps the library mapped even though its handle is not kept.
  if (!dlopen((dir + "zk5storage.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) || !Fs()) {
    std::fprintf(stderr, "cannot load zk5storage.so\n");
    return 1;
  }
  Prepare();
  Register();
  zkbench::RunBenchmarks(&argc, argv);
  PrintTable();
  Cleanup();
  return 0;
}
