// Safes whose catalogues no Kivora build writes (fixtures/hostile_catalogues.txt,
// made by fixtures/hostile_catalogues.py from the format's description):
// names that differ only in case, equal names, names that cannot be file
// names, long names. What opens, what is reachable by its exact name with
// its own bytes, what kiv.ISafeRefused lists, what an extraction writes,
// and that a commit writes the catalogue back as it was. Then extraction
// over what a target folder already holds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/SafeTestSupport.h"

using enginetest::Ref;
using enginetest::Rig;

namespace {

namespace fs = std::filesystem;

struct Hostile {
  std::vector<uint8_t> catalogue;
  std::map<uint32_t, std::vector<uint8_t>> flows;
};

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

const std::map<std::string, Hostile>& Fixtures() {
  static const std::map<std::string, Hostile> all = [] {
    std::map<std::string, Hostile> out;
    const std::string here = __FILE__;
    std::ifstream in(here.substr(0, here.find_last_of('/') + 1) + "fixtures/hostile_catalogues.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string name, cat, flows;
      std::getline(fields, name, '\t');
      std::getline(fields, cat, '\t');
      std::getline(fields, flows, '\t');
      Hostile h;
      h.catalogue = FromHex(cat);
      std::istringstream list(flows);
      std::string item;
      while (std::getline(list, item, ',')) {
        const size_t colon = item.find(':');
        h.flows[uint32_t(std::stoul(item.substr(0, colon)))] = FromHex(item.substr(colon + 1));
      }
      out[name] = std::move(h);
    }
    return out;
  }();
  return all;
}

const Hostile& Fixture(const std::string& name) {
  auto it = Fixtures().find(name);
  if (it == Fixtures().end()) {
    ADD_FAILURE() << "no fixture " << name;
    static const Hostile none;
    return none;
  }
  return it->second;
}

// A container holding the fixture's flows and its catalogue in flow 1,
// loaded by a fresh safe; LoadCatalogue's result.
StatusCode Open(Rig& rig, const Hostile& h) {
  rig.Attach();
  EXPECT_EQ(rig.flows->Create(rig.container.get(), rig.work.get(), 0, 0, 1), 0);
  auto put = [&](uint32_t n, const std::vector<uint8_t>& bytes) {
    Ref<zk::IFileStrem> s;
    EXPECT_EQ(rig.flows->CreateFlow(n, s.out()), 0);
    if (!bytes.empty()) {
      EXPECT_EQ(s->Write(bytes.data(), uint32_t(bytes.size())), 0);
    }
  };
  put(1, h.catalogue);
  for (const auto& [n, bytes] : h.flows) put(n, bytes);
  StatusCode st = rig.safe->LoadCatalogue(rig.flows.get(), rig.container.get());
  rig.safe->SetProvider(rig.secret);
  return st;
}

std::vector<uint8_t> Read(zk::ISafe* safe, const std::string& path, StatusCode* st = nullptr) {
  char* data = nullptr;
  const StatusCode rc = safe->ReadFile(path.c_str(), &data, nullptr);
  if (st) *st = rc;
  std::vector<uint8_t> out;
  if (rc == 0) {
    // The block holds the bytes and a zero; the entry's size says how many.
    const size_t cut = path.find_last_of('\\');
    const std::string folder = cut == std::string::npos ? "" : cut == 0 ? "\\" : path.substr(0, cut);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    zk::SafeFileInfo info{};
    EXPECT_EQ(safe->GetFileInfo(folder.c_str(), name.c_str(), &info), 0) << path;
    out.assign(data, data + info.size);
  }
  if (data) zk_free(data);
  return out;
}

struct RefusedRow {
  std::string folder;
  std::string name;
  int32_t isFolder;
  int32_t reason;
  bool operator==(const RefusedRow&) const = default;
};

std::vector<RefusedRow> Refused(zk::engine::Safe* safe) {
  std::vector<RefusedRow> out;
  const uint32_t n = safe->GetRefusedCount();
  for (uint32_t i = 0; i < n; ++i) {
    char* folder = nullptr;
    char* name = nullptr;
    uint32_t length = 0;
    RefusedRow r{};
    EXPECT_EQ(safe->GetRefusedAt(i, &folder, &name, &length, &r.isFolder, &r.reason), 0);
    r.folder = folder ? folder : "";
    r.name.assign(name, length);
    zk_free(folder);
    zk_free(name);
    out.push_back(r);
  }
  return out;
}

std::ostream& operator<<(std::ostream& o, const RefusedRow& r) {
  return o << "{" << r.folder << " | " << zktest::ToHex(std::vector<uint8_t>(r.name.begin(), r.name.end())) << " | "
           << r.isFolder << " | " << r.reason << "}";
}

// Every file of the tree by its full path, as the listing gives it.
void ListFiles(zk::ISafe* safe, const std::string& folder, std::set<std::string>& out) {
  const uint32_t files = safe->GetFileCount(folder.c_str());
  for (uint32_t i = 0; i < files; ++i) {
    char* name = nullptr;
    ASSERT_EQ(safe->GetFileAt(folder.c_str(), i, &name, nullptr), 0);
    out.insert((folder == "\\" ? folder : folder + "\\") + name);
    zk_free(name);
  }
  const uint32_t folders = safe->GetFolderCount(folder.c_str());
  for (uint32_t i = 0; i < folders; ++i) {
    char* name = nullptr;
    ASSERT_EQ(safe->GetFolderAt(folder.c_str(), i, &name), 0);
    const std::string sub = (folder == "\\" ? folder : folder + "\\") + name;
    zk_free(name);
    ListFiles(safe, sub, out);
  }
}

// Extracts the tree as the desktop does: each file under its own name,
// each folder made first. Returns what failed (disk path relative to the
// target: status; a folder that cannot be made: kAlreadyExists).
void ExtractTree(zk::ISafe* safe, const std::string& folder, const std::string& disk, const std::string& rel,
                 std::map<std::string, StatusCode>& failed) {
  const uint32_t files = safe->GetFileCount(folder.c_str());
  for (uint32_t i = 0; i < files; ++i) {
    char* name = nullptr;
    ASSERT_EQ(safe->GetFileAt(folder.c_str(), i, &name, nullptr), 0);
    const std::string n = name;
    zk_free(name);
    const std::string path = (folder == "\\" ? folder : folder + "\\") + n;
    const StatusCode rc = safe->ExtractFile(path.c_str(), (disk + "/" + n).c_str(), nullptr);
    if (rc != 0) failed[rel + n] = rc;
  }
  const uint32_t folders = safe->GetFolderCount(folder.c_str());
  for (uint32_t i = 0; i < folders; ++i) {
    char* name = nullptr;
    ASSERT_EQ(safe->GetFolderAt(folder.c_str(), i, &name), 0);
    const std::string n = name;
    zk_free(name);
    if (mkdir((disk + "/" + n).c_str(), 0700) != 0) {
      failed[rel + n + "/"] = zk::kAlreadyExists;
      continue;
    }
    ExtractTree(safe, (folder == "\\" ? folder : folder + "\\") + n, disk + "/" + n, rel + n + "/", failed);
  }
}

// Every regular file under a folder, relative path to bytes.
std::map<std::string, std::vector<uint8_t>> DiskFiles(const std::string& folder) {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = zktest::ReadFile(e.path().string());
  }
  return out;
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

class SafeHostileTest : public ::testing::Test {
 protected:
  void SetUp() override { enginetest::LoadLibraries(); }
  zktest::TempDir dir;
};

const std::string n255(255, 'n'), n256(256, 'n');

TEST_F(SafeHostileTest, EveryCatalogueOpensAsFarAsItsBytesAllow) {
  using zk::kRefusedBadCharacter;
  using zk::kRefusedDuplicate;
  using zk::kRefusedReservedName;
  const struct Row {
    const char* name;
    // Reachable by exact path, with the bytes of that flow.
    std::map<std::string, uint32_t> reachable;
    std::vector<std::string> notFound;
    std::vector<RefusedRow> refused;
    // What the extraction writes (relative path: flow) and what fails.
    std::map<std::string, uint32_t> written;
    std::map<std::string, StatusCode> failed;
  } rows[] = {
      {"case_twin_files", {{"\\Readme.txt", 2}, {"\\readme.txt", 3}}, {"\\README.TXT"}, {},
       {{"Readme.txt", 2}, {"readme.txt", 3}}, {}},
      {"case_twin_folders", {{"\\Dir\\a", 2}, {"\\dir\\a", 3}}, {"\\DIR\\a"}, {}, {{"Dir/a", 2}, {"dir/a", 3}}, {}},
      {"equal_files", {{"\\other", 4}, {"\\same.txt", 2}}, {}, {{"\\", "same.txt", 0, kRefusedDuplicate}},
       {{"other", 4}, {"same.txt", 2}}, {}},
      {"equal_folders", {{"\\top", 4}, {"\\F\\x", 2}}, {"\\F\\y"}, {{"\\", "F", 1, kRefusedDuplicate}},
       {{"top", 4}, {"F/x", 2}}, {}},
      {"dotdot_file", {{"\\ok", 3}}, {"\\.."}, {{"\\", "..", 0, kRefusedReservedName}}, {{"ok", 3}}, {}},
      {"dotdot_folder", {{"\\ok", 3}}, {"\\..\\evil", "\\evil"}, {{"\\", "..", 1, kRefusedReservedName}},
       {{"ok", 3}}, {}},
      {"slash", {{"\\ok", 4}}, {"\\a/b", "\\../up\\x"},
       {{"\\", "a/b", 0, kRefusedBadCharacter}, {"\\", "../up", 1, kRefusedBadCharacter}}, {{"ok", 4}}, {}},
      {"nul", {{"\\ok", 3}}, {"\\a"}, {{"\\", std::string("a\0b", 3), 0, kRefusedBadCharacter}}, {{"ok", 3}}, {}},
      {"backslash", {{"\\ok", 3}}, {"\\a\\b", "\\b"}, {{"\\", "a\\b", 0, kRefusedBadCharacter}}, {{"ok", 3}}, {}},
      {"dot_and_empty", {{"\\ok", 4}}, {"\\."},
       {{"\\", "", 0, kRefusedReservedName}, {"\\", ".", 0, kRefusedReservedName}}, {{"ok", 4}}, {}},
      {"long_names", {{"\\" + n255, 2}, {"\\" + n256, 3}}, {}, {}, {{n255, 2}}, {{n256, zk::kTooMuch}}},
      {"not_utf8", {{"\\caf\xe9", 3}, {"\\\xff\xfe.txt", 2}}, {"\\caf\xc3\xa9"}, {},
       {{"caf\xe9", 3}, {"\xff\xfe.txt", 2}}, {}},
      {"part_like", {{"\\.ok.txt.abcdefghij.part", 2}, {"\\ok.txt", 3}}, {}, {},
       {{".ok.txt.abcdefghij.part", 2}, {"ok.txt", 3}}, {}},
      {"file_and_folder", {{"\\same", 2}, {"\\same\\inner", 3}}, {}, {}, {{"same", 2}},
       {{"same/", zk::kAlreadyExists}}},
      {"refused_in_folder", {{"\\top", 4}, {"\\D\\k", 3}}, {"\\D\\.."}, {{"\\D", "..", 0, kRefusedReservedName}},
       {{"top", 4}, {"D/k", 3}}, {}},
  };
  EXPECT_EQ(Fixtures().size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Hostile& h = Fixture(row.name);
    Rig rig;
    ASSERT_EQ(Open(rig, h), 0);
    zk::engine::Safe* safe = rig.safe;

    std::set<std::string> listed, expected;
    ListFiles(safe, "\\", listed);
    for (const auto& [path, flow] : row.reachable) expected.insert(path);
    EXPECT_EQ(listed, expected);
    for (const auto& [path, flow] : row.reachable) {
      SCOPED_TRACE(path);
      StatusCode st = -1;
      EXPECT_EQ(Read(safe, path, &st), h.flows.at(flow));
      EXPECT_EQ(st, 0);
    }
    for (const std::string& path : row.notFound) {
      char* data = nullptr;
      EXPECT_EQ(safe->ReadFile(path.c_str(), &data, nullptr), zk::kNotFound) << path;
      EXPECT_EQ(data, nullptr);
    }
    EXPECT_EQ(Refused(safe), row.refused);

    // Extraction: into the target only, each file with its own bytes.
    const std::string target = dir.File("target");
    fs::remove_all(target);
    const std::set<std::string> before = Names(dir.path());
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    std::map<std::string, StatusCode> failed;
    ExtractTree(safe, "\\", target, "", failed);
    EXPECT_EQ(failed, row.failed);
    std::map<std::string, std::vector<uint8_t>> want;
    for (const auto& [path, flow] : row.written) want[path] = h.flows.at(flow);
    EXPECT_EQ(DiskFiles(target), want);
    std::set<std::string> after = Names(dir.path());
    after.erase("target");
    EXPECT_EQ(after, before);

    // A commit writes the catalogue back byte for byte: no entry, refused
    // or not, and no flow is lost.
    const std::vector<uint32_t> flows = rig.FlowNumbers();
    ASSERT_EQ(safe->Commit(), 0);
    EXPECT_EQ(rig.Flow(1), h.catalogue);
    ASSERT_EQ(rig.Open(rig.secret->stored), 0);
    EXPECT_EQ(rig.FlowNumbers(), flows);
    EXPECT_EQ(Refused(rig.safe), row.refused);
  }
}

// Each of two names that differ only in case is its own entry for every
// operation; the safe itself still makes no such pair.
TEST_F(SafeHostileTest, CaseTwinsAreTwoEntriesForEveryOperation) {
  const Hostile& h = Fixture("case_twin_files");
  const auto& upper = h.flows.at(2);  // Readme.txt
  const auto& lower = h.flows.at(3);  // readme.txt
  Rig rig;
  ASSERT_EQ(Open(rig, h), 0);
  zk::SafeFileInfo info{};
  ASSERT_EQ(rig.safe->GetFileInfo("\\", "readme.txt", &info), 0);
  EXPECT_EQ(info.size, lower.size());
  ASSERT_EQ(rig.safe->GetFileInfo("\\", "Readme.txt", &info), 0);
  EXPECT_EQ(info.size, upper.size());
  EXPECT_EQ(rig.safe->GetFileInfo("\\", "README.txt", &info), zk::kNotFound);
  // New names equal to one of them under the fold are refused.
  EXPECT_EQ(rig.safe->RenameFile("\\readme.txt", "README.TXT"), zk::kAlreadyExists);
  EXPECT_EQ(rig.safe->CopyFile("\\Readme.txt", "\\README.txt", nullptr), zk::kAlreadyExists);
  // A copy, a move and a rename each take the twin named.
  ASSERT_EQ(rig.safe->CopyFile("\\readme.txt", "\\copy", nullptr), 0);
  EXPECT_EQ(Read(rig.safe, "\\copy"), lower);
  ASSERT_EQ(rig.safe->CreateFolder("\\", "sub"), 0);
  ASSERT_EQ(rig.safe->MoveFile("\\readme.txt", "\\sub"), 0);
  EXPECT_EQ(Read(rig.safe, "\\sub\\readme.txt"), lower);
  EXPECT_EQ(Read(rig.safe, "\\Readme.txt"), upper);
  ASSERT_EQ(rig.safe->MoveFile("\\sub\\readme.txt", "\\"), zk::kAlreadyExists);
  ASSERT_EQ(rig.safe->RenameFile("\\Readme.txt", "upper"), 0);
  ASSERT_EQ(rig.safe->MoveFile("\\sub\\readme.txt", "\\"), 0);
  EXPECT_EQ(Read(rig.safe, "\\upper"), upper);
  EXPECT_EQ(Read(rig.safe, "\\readme.txt"), lower);

  // Deleting one twin deletes that one, in the tree and in the container.
  ASSERT_EQ(Open(rig, h), 0);
  ASSERT_EQ(rig.safe->DeleteFile("\\readme.txt"), 0);
  EXPECT_EQ(Read(rig.safe, "\\Readme.txt"), upper);
  rig.CommitAndReopen();
  EXPECT_EQ(rig.safe->GetFileCount("\\"), 1u);
  EXPECT_EQ(Read(rig.safe, "\\Readme.txt"), upper);
  ASSERT_EQ(Open(rig, h), 0);
  ASSERT_EQ(rig.safe->DeleteFile("\\Readme.txt"), 0);
  rig.CommitAndReopen();
  EXPECT_EQ(Read(rig.safe, "\\readme.txt"), lower);
  EXPECT_EQ(rig.safe->GetFileCount("\\"), 1u);

  // Folder twins: change folder, stats, rename, move and delete.
  const Hostile& hf = Fixture("case_twin_folders");
  const auto& dirUpper = hf.flows.at(2);
  const auto& dirLower = hf.flows.at(3);
  ASSERT_EQ(Open(rig, hf), 0);
  EXPECT_EQ(rig.safe->CreateFolder("\\", "DIR"), zk::kAlreadyExists);
  ASSERT_EQ(rig.safe->ChangeFolder("\\dir"), 0);
  EXPECT_EQ(Read(rig.safe, "a"), dirLower);
  ASSERT_EQ(rig.safe->ChangeFolder("\\Dir"), 0);
  EXPECT_EQ(Read(rig.safe, "a"), dirUpper);
  uint32_t files = 0, size = 0;
  ASSERT_EQ(rig.safe->GetFolderStats("\\dir", nullptr, &files, &size, nullptr), 0);
  EXPECT_EQ(size, dirLower.size());
  ASSERT_EQ(rig.safe->MoveFolder("\\dir", "\\Dir"), 0);
  EXPECT_EQ(Read(rig.safe, "\\Dir\\dir\\a"), dirLower);
  EXPECT_EQ(Read(rig.safe, "\\Dir\\a"), dirUpper);
  ASSERT_EQ(Open(rig, hf), 0);
  ASSERT_EQ(rig.safe->RenameFolder("\\dir", "other"), 0);
  EXPECT_EQ(Read(rig.safe, "\\other\\a"), dirLower);
  EXPECT_EQ(Read(rig.safe, "\\Dir\\a"), dirUpper);
  ASSERT_EQ(Open(rig, hf), 0);
  ASSERT_EQ(rig.safe->DeleteFolder("\\dir"), 0);
  rig.CommitAndReopen();
  EXPECT_EQ(Read(rig.safe, "\\Dir\\a"), dirUpper);
  EXPECT_EQ(rig.safe->GetFolderCount("\\"), 1u);
}

// Refused entries travel with their folder, are written back by every
// commit, and go (with their flows) only with a folder that is deleted.
TEST_F(SafeHostileTest, RefusedEntriesStayWithTheirFolder) {
  const Hostile& h = Fixture("refused_in_folder");
  Rig rig;
  ASSERT_EQ(Open(rig, h), 0);
  // Asked of the safe's kiv.ISafe, as the desktop program has it.
  {
    zk::ISafe* face = rig.safe;
    void* p = nullptr;
    ASSERT_EQ(face->QueryInterface(zk::id::KivISafeRefused, &p), 0);
    Ref<zk::ISafeRefused> refused(static_cast<zk::ISafeRefused*>(p));
    EXPECT_EQ(refused->GetRefusedCount(), 1u);
    char* name = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(refused->GetRefusedAt(0, nullptr, &name, &length, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(name, length), "..");
    zk_free(name);
  }
  EXPECT_EQ(rig.safe->GetRefusedAt(1, nullptr, nullptr, nullptr, nullptr, nullptr), zk::kInvalidArg);
  EXPECT_EQ(rig.safe->GetRefusedAt(0, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(rig.safe->RenameFolder("\\D", "E"), 0);
  ASSERT_EQ(rig.safe->CreateFolder("\\", "S"), 0);
  ASSERT_EQ(rig.safe->MoveFolder("\\E", "\\S"), 0);
  const std::vector<RefusedRow> moved = {{"\\S\\E", "..", 0, zk::kRefusedReservedName}};
  EXPECT_EQ(Refused(rig.safe), moved);
  rig.CommitAndReopen();
  EXPECT_EQ(Refused(rig.safe), moved);
  EXPECT_EQ(rig.FlowNumbers(), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(rig.Flow(2), h.flows.at(2));
  ASSERT_EQ(rig.safe->DeleteFolder("\\S\\E"), 0);
  EXPECT_TRUE(Refused(rig.safe).empty());
  rig.CommitAndReopen();
  EXPECT_EQ(rig.FlowNumbers(), (std::vector<uint32_t>{1, 4}));
  EXPECT_TRUE(Refused(rig.safe).empty());

  // A refused duplicate stays when its visible twin is deleted, and is the
  // one the next open shows.
  const Hostile& eq = Fixture("equal_folders");
  ASSERT_EQ(Open(rig, eq), 0);
  ASSERT_EQ(rig.safe->DeleteFolder("\\F"), 0);
  EXPECT_EQ(rig.safe->GetRefusedCount(), 1u);
  rig.CommitAndReopen();
  EXPECT_EQ(rig.safe->GetRefusedCount(), 0u);
  EXPECT_EQ(Read(rig.safe, "\\F\\y"), eq.flows.at(3));
  // A new safe has none.
  rig.New();
  EXPECT_EQ(rig.safe->GetRefusedCount(), 0u);
}

// Extraction over what the target folder holds: a file is written, or a
// status says why not; never success for a file that is not there.
TEST_F(SafeHostileTest, ExtractionOverWhatTheTargetHolds) {
  Rig rig;
  rig.New();
  const std::string disk = dir.File("source.bin");
  zktest::WriteFile(disk, {'n', 'e', 'w'});
  ASSERT_EQ(rig.safe->AddFile("\\", disk.c_str(), 0, nullptr), 0);
  const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
  const std::string target = dir.File("t");
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  const std::string folder = dir.File("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  zktest::WriteFile(folder + "/inside", {'i'});

  // A link that leads nowhere is replaced by the file, not written through.
  ASSERT_EQ(symlink((target + "/nowhere").c_str(), (target + "/dangling").c_str()), 0);
  EXPECT_EQ(rig.safe->ExtractFile("\\source.bin", (target + "/dangling").c_str(), nullptr), 0);
  EXPECT_FALSE(fs::is_symlink(target + "/dangling"));
  EXPECT_EQ(zktest::ReadFile(target + "/dangling"), bytes);
  EXPECT_FALSE(fs::exists(target + "/nowhere"));

  // A link to a folder, a folder, a file without write permission: -101,
  // and each stays as it was.
  ASSERT_EQ(symlink(folder.c_str(), (target + "/tofolder").c_str()), 0);
  EXPECT_EQ(rig.safe->ExtractFile("\\source.bin", (target + "/tofolder").c_str(), nullptr), zk::kCannotOpen);
  EXPECT_TRUE(fs::is_symlink(target + "/tofolder"));
  EXPECT_EQ(Names(folder), std::set<std::string>{"inside"});
  EXPECT_EQ(rig.safe->ExtractFile("\\source.bin", folder.c_str(), nullptr), zk::kCannotOpen);
  EXPECT_EQ(Names(folder), std::set<std::string>{"inside"});
  const std::string readOnly = target + "/readonly";
  zktest::WriteFile(readOnly, {'o', 'l', 'd'});
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  EXPECT_EQ(rig.safe->ExtractFile("\\source.bin", readOnly.c_str(), nullptr), zk::kCannotOpen);
  EXPECT_EQ(zktest::ReadFile(readOnly), (std::vector<uint8_t>{'o', 'l', 'd'}));

  // A name longer than a file name can be: -15, nothing made.
  EXPECT_EQ(rig.safe->ExtractFile("\\source.bin", (target + "/" + n256).c_str(), nullptr), zk::kTooMuch);
  // A path through a folder that is not there.
  EXPECT_EQ(rig.safe->ExtractFile("\\source.bin", (target + "/absent/x").c_str(), nullptr), zk::kCannotOpen);
  EXPECT_EQ(Names(target), (std::set<std::string>{"dangling", "tofolder", "readonly"}));

  // Names of 238 to 255 bytes, whose part files need a cut name.
  for (size_t n : {238u, 239u, 240u, 255u}) {
    const std::string name(n, 'L');
    ASSERT_EQ(rig.safe->ExtractFile("\\source.bin", (target + "/" + name).c_str(), nullptr), 0) << n;
    EXPECT_EQ(zktest::ReadFile(target + "/" + name), bytes);
    // Over the file now there: replaced in place.
    ASSERT_EQ(rig.safe->ExtractFile("\\source.bin", (target + "/" + name).c_str(), nullptr), 0) << n;
    fs::remove(target + "/" + name);
  }
  EXPECT_EQ(Names(target), (std::set<std::string>{"dangling", "tofolder", "readonly"}));
}

}  // namespace
