// The catalogue of a safe: its stored bytes, name order, long names, and
// what damaged catalogues give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ByteOrder.h"
#include "SafeCatalogue.h"
#include "tests/SafeTestSupport.h"

using enginetest::Ref;
using enginetest::Rig;

namespace {

class SafeCatalogueTest : public ::testing::Test {
 protected:
  // Each test loads the engine libraries first, since the safe, the flows and the container used
  // through Rig all come from them.
  void SetUp() override { enginetest::LoadLibraries(); }
};

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Catalogue bytes built field by field.
struct Cat {
  // Bytes accumulated so far. Each method appends and returns *this, so a whole catalogue can be
  // written as one chain.
  std::vector<uint8_t> b;
  Cat& U16(uint16_t v) {
    uint8_t x[2];
    // Numbers go in little-endian, as zk::StoreLE16 and zk::StoreLE32 lay them out.
    zk::StoreLE16(x, v);
    b.insert(b.end(), x, x + 2);
    return *this;
  }
  Cat& U32(uint32_t v) {
    uint8_t x[4];
    zk::StoreLE32(x, v);
    b.insert(b.end(), x, x + 4);
    return *this;
  }
  Cat& Name(const std::string& s) {
    // A name is a 16-bit length followed by its raw bytes with no terminator, so the longest name
    // a record can carry is 65535 bytes.
    U16(uint16_t(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Cat& File(const std::string& name, uint32_t flow, uint32_t size = 0) {
    // A file record is five 32-bit fields (size, three zeros, flow) and then its name. A folder
    // record, as the chains below build it, is its name, a file count, the file records, a folder
    // count and then the folder records.
    U32(size).U32(0).U32(0).U32(0).U32(flow);
    return Name(name);
  }
};

// LoadCatalogue over a container whose flow 1 holds `bytes`, beside
// empty flows 2 to 9.
StatusCode LoadFlow1(Rig& rig, const std::vector<uint8_t>& bytes) {
  rig.Attach();
  // rig.Attach gives a fresh container on every call, so one Rig can load many catalogues in turn.
  EXPECT_EQ(rig.flows->Create(rig.container.get(), rig.work.get(), 0, 0, 1), 0);
  for (uint32_t n = 2; n <= 9; ++n) {
    Ref<zk::IFileStrem> s;
    // Flows 2 to 9 exist but are empty, so the file records below may name them. Flow 10 is the
    // one "the container lacks".
    EXPECT_EQ(rig.flows->CreateFlow(n, s.out()), 0);
  }
  {
    Ref<zk::IFileStrem> s;
    EXPECT_EQ(rig.flows->CreateFlow(1, s.out()), 0);
    // An empty input leaves flow 1 created but holding no bytes. The cut of length zero in
    // DamagedCataloguesGiveAStatus tests exactly this.
    if (!bytes.empty()) {
      EXPECT_EQ(s->Write(bytes.data(), uint32_t(bytes.size())), 0);
    }
  }
  return rig.safe->LoadCatalogue(rig.flows.get(), rig.container.get());
}

std::vector<std::string> FileNames(const zk::engine::FolderNode& f) {
  std::vector<std::string> out;
  // Names come back in the folder's stored order, which is the order the tests check.
  for (const auto& e : f.files) out.push_back(e->name);
  return out;
}

TEST_F(SafeCatalogueTest, EmptySafeIsElevenBytesAndLoadsBack) {
  Rig rig;
  rig.New();
  // The 11 bytes are the root's name record (2 + 1 for "\\") and two 4-byte counts of zero, as Cat
  // would build them.
  EXPECT_EQ(zktest::ToHex(rig.Flow(1)), "01005c0000000000000000");
  EXPECT_EQ(rig.FlowNumbers(), std::vector<uint32_t>{1});
  rig.CommitAndReopen();
  EXPECT_EQ(rig.safe->Root().name, "\\");
  EXPECT_TRUE(rig.safe->Root().files.empty());
  EXPECT_TRUE(rig.safe->Root().subfolders.empty());
  EXPECT_EQ(rig.safe->GetFileCount("\\"), 0u);
  // A null path reaches the root, just as "\\" does.
  EXPECT_EQ(rig.safe->GetFolderCount(nullptr), 0u);
}

// The catalogue and the packed container of a nested safe, against the
// bytes engine/tests/safe_layout.py computes (data/nested_safe.hex).
TEST_F(SafeCatalogueTest, NestedSafeIsPinned) {
  // The file holds two hex lines: the catalogue first, then the packed container.
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "data" / "nested_safe.hex");
  std::string catalogueHex, containerHex;
  std::getline(in, catalogueHex);
  std::getline(in, containerHex);
  // getline leaves the second line empty if the file is missing or short, so this one check covers
  // both lines.
  ASSERT_FALSE(containerHex.empty());

  zktest::TempDir dir;
  // The times are fixed and each file gets a different one, so the pinned bytes do not depend on
  // when the test runs.
  const uint32_t t = 1700000000;
  enginetest::WriteDiskFile(dir.File("report.txt"), Bytes("Quarterly report\n"), t + 1);
  enginetest::WriteDiskFile(dir.File("a.bin"), enginetest::Pattern(700, 3), t + 2);
  enginetest::WriteDiskFile(dir.File("Zeta"), {}, t + 3);
  enginetest::WriteDiskFile(dir.File("_under"), Bytes("under"), t + 4);
  const std::string longName(400, 'L');

  Rig rig;
  rig.New();
  ASSERT_EQ(rig.safe->CreateFolder("\\", "Docs"), 0);
  ASSERT_EQ(rig.safe->CreateFolder("\\Docs", "Old"), 0);
  // Null, "" (next line) and "\\" all name the root. "Docs\\Old\\" below shows that a path may
  // also lack its leading backslash and carry a trailing one.
  ASSERT_EQ(rig.safe->CreateFolder(nullptr, longName.c_str()), 0);
  ASSERT_EQ(rig.safe->CreateFolder("", "b_x"), 0);
  ASSERT_EQ(rig.safe->AddFile("\\Docs", dir.File("report.txt").c_str(), 0, nullptr), 0);
  ASSERT_EQ(rig.safe->AddFile("\\", dir.File("a.bin").c_str(), 0x10, nullptr), 0);
  ASSERT_EQ(rig.safe->AddFile("Docs\\Old\\", dir.File("Zeta").c_str(), 0, nullptr), 0);
  ASSERT_EQ(rig.safe->AddFile(nullptr, dir.File("_under").c_str(), 0, nullptr), 0);
  ASSERT_EQ(rig.safe->Commit(), 0);
  EXPECT_EQ(zktest::ToHex(rig.Flow(1)), catalogueHex);
  EXPECT_EQ(zktest::ToHex(rig.secret->stored), containerHex);

  rig.CommitAndReopen();
  EXPECT_EQ(zktest::ToHex(rig.Flow(1)), catalogueHex);
  // "_under" sorts before "a.bin" because the fold maps letters to lower case: '_' is 95 and 'a'
  // is 97.
  EXPECT_EQ(FileNames(rig.safe->Root()), (std::vector<std::string>{"_under", "a.bin"}));
  // a.bin, the second file added, is the one whose bytes are expected in flow 3.
  EXPECT_EQ(rig.Flow(3), enginetest::Pattern(700, 3));
}

TEST_F(SafeCatalogueTest, NameOrderFoldsAsciiOnly) {
  EXPECT_LT(zk::engine::NameOrder("_x", "a"), 0);
  // "A" folds to 'a' (97), which still sorts after '_' (95).
  EXPECT_LT(zk::engine::NameOrder("_x", "A"), 0);
  EXPECT_EQ(zk::engine::NameOrder("Report.TXT", "report.txt"), 0);
  // When one name is a prefix of the other, the shorter name sorts first.
  EXPECT_LT(zk::engine::NameOrder("ab", "abc"), 0);
  EXPECT_GT(zk::engine::NameOrder("b", "A"), 0);
  // Bytes above 127 are compared as they are: no locale folds them.
  EXPECT_NE(zk::engine::NameOrder("\xc3\x84", "\xc3\xa4"), 0);
  EXPECT_GT(zk::engine::NameOrder("\xe9", "z"), 0);

  Rig rig;
  rig.New();
  for (const char* n : {"b", "A", "a_"}) ASSERT_EQ(rig.safe->CreateFolder("\\", n), 0);
  zk::engine::FolderNode& root = rig.safe->Root();
  for (const char* n : {"b", "A", "a_"}) {
    zk::engine::FileEntry e;
    e.name = n;
    // InsertFile places the entry by NameOrder, so the three are stored sorted whatever order they
    // are inserted in.
    zk::engine::InsertFile(root, std::move(e));
  }
  // "A" and "a" fold equal, so "a_" decides the order as the longer name.
  EXPECT_EQ(FileNames(root), (std::vector<std::string>{"A", "a_", "b"}));
  std::vector<std::string> folders;
  for (const auto& f : root.subfolders) folders.push_back(f->name);
  EXPECT_EQ(folders, (std::vector<std::string>{"A", "a_", "b"}));
  // Equal names keep the order they came in; a lookup finds the entry of
  // exactly the bytes asked for, the folded one (a new name's check) the
  // first of equal name.
  root.files.clear();
  for (const char* n : {"x", "X", "x"}) {
    zk::engine::FileEntry e;
    e.name = n;
    // Each flow records the insertion order: "x" gets 10, "X" gets 11 and the second "x" gets 12.
    e.flow = uint32_t(root.files.size() + 10);
    zk::engine::InsertFile(root, std::move(e));
  }
  EXPECT_EQ(FileNames(root), (std::vector<std::string>{"x", "X", "x"}));
  // The exact lookup skips "x" (10) and finds "X" (11).
  EXPECT_EQ(root.files[zk::engine::FindFileIndex(root, "X")]->flow, 11u);
  EXPECT_EQ(root.files[zk::engine::FindFileIndex(root, "x")]->flow, 10u);
  // A name that is not present gives files.size(), the index one past the end.
  EXPECT_EQ(zk::engine::FindFileIndex(root, "y"), root.files.size());
  // The folded lookup returns the first equal name, which is flow 10, even though the name asked
  // for is "X".
  EXPECT_EQ(root.files[zk::engine::FindFileFolded(root, "X")]->flow, 10u);
}

TEST_F(SafeCatalogueTest, LongNamesAndLargeCatalogues) {
  Rig rig;
  rig.New();
  const std::string longest(65535, 'n');
  ASSERT_EQ(rig.safe->CreateFolder("\\", longest.c_str()), 0);
  // 65536 bytes cannot fit the 16-bit length field.
  EXPECT_EQ(rig.safe->CreateFolder("\\", std::string(65536, 'n').c_str()), zk::kTooMuch);
  // Thousands of entries: the catalogue passes many 64 KiB pieces.
  ASSERT_EQ(rig.safe->CreateFolder("\\", "many"), 0);
  // "many" sorts before the long folder because 'm' comes before 'n', so it is at index 0 and the
  // long name is at index 1.
  zk::engine::FolderNode& many = *rig.safe->Root().subfolders[0];
  ASSERT_EQ(many.name, "many");
  for (uint32_t i = 0; i < 5000; ++i) {
    zk::engine::FileEntry e;
    e.name = "file number " + std::to_string(i) + std::string(40, 'x');
    e.size = i;
    e.flags = i * 7;
    e.created = i * 11;
    e.modified = i * 13;
    e.flow = 0;
    zk::engine::InsertFile(many, std::move(e));
  }
  ASSERT_EQ(rig.safe->Commit(), 0);
  const std::vector<uint8_t> big = rig.Flow(1);
  // More than four 64 KiB pieces, so reading and writing both cross piece boundaries several
  // times.
  EXPECT_GT(big.size(), 4u * 65536);
  rig.CommitAndReopen();
  EXPECT_EQ(rig.Flow(1), big);
  // A null name out is refused, even for an index that exists.
  ASSERT_EQ(rig.safe->GetFolderAt("\\", 1, nullptr), zk::kInvalidArg);
  char* name = nullptr;
  ASSERT_EQ(rig.safe->GetFolderAt("\\", 1, &name), 0);
  EXPECT_EQ(zktest::TakeString(name), longest);
  EXPECT_EQ(rig.safe->GetFileCount("\\many"), 5000u);
  // Writing the smaller catalogue over the larger one leaves no old bytes.
  ASSERT_EQ(rig.safe->DeleteFolder("\\many"), 0);
  ASSERT_EQ(rig.safe->Commit(), 0);
  // The expected size is 11 bytes for the root plus 65545 for the long-named folder (2 + 65535 +
  // two counts), 65556 in all.
  EXPECT_EQ(rig.Flow(1).size(), 2u + 1 + 4 + 4 + (2 + 65535 + 4 + 4));

  // A name the record cannot carry stops the writing with -15.
  rig.safe->Root().subfolders[0]->name.push_back('n');
  EXPECT_EQ(rig.safe->Commit(), zk::kTooMuch);
}

TEST_F(SafeCatalogueTest, FolderWithEmptyNameAndMissingFlowOne) {
  Rig rig;
  Cat c;
  // A root with no files and one subfolder whose name is empty and which holds nothing.
  c.Name("\\").U32(0).U32(1).Name("").U32(0).U32(0);
  // A folder without a name cannot be reached by a path or made on disk:
  // it is refused, and written back as it was.
  ASSERT_EQ(LoadFlow1(rig, c.b), 0);
  EXPECT_TRUE(rig.safe->Root().subfolders.empty());
  ASSERT_EQ(rig.safe->Root().refusedFolders.size(), 1u);
  EXPECT_EQ(rig.safe->Root().refusedFolders[0].node->name, "");
  EXPECT_EQ(rig.safe->Root().refusedFolders[0].reason, zk::kRefusedReservedName);
  // LoadFlow1 only loads, so the commit is given rig.secret before it runs.
  rig.safe->SetProvider(rig.secret);
  ASSERT_EQ(rig.safe->Commit(), 0);
  EXPECT_EQ(rig.Flow(1), c.b);

  rig.Attach();
  ASSERT_EQ(rig.flows->Create(rig.container.get(), rig.work.get(), 0, 0, 1), 0);
  // A container with no flow 1 gives kNotFound, and the tree stays empty.
  EXPECT_EQ(rig.safe->LoadCatalogue(rig.flows.get(), rig.container.get()), zk::kNotFound);
  EXPECT_TRUE(rig.safe->Root().files.empty() && rig.safe->Root().subfolders.empty());
  // flow 1 made twice
  Rig again;
  again.New();
  // A new safe already holds flow 1, so saving a catalogue makes flow 1 a second time.
  EXPECT_EQ(again.safe->SaveCatalogue(again.flows.get(), again.container.get()), zk::kAlreadyExists);
}

TEST_F(SafeCatalogueTest, DamagedCataloguesGiveAStatus) {
  Cat good;
  good.Name("\\").U32(2).File("a", 2, 5).File("b", 3).U32(1).Name("d").U32(1).File("c", 4).U32(0);
  Rig rig;
  ASSERT_EQ(LoadFlow1(rig, good.b), 0);

  // Every cut of a sound catalogue.
  for (size_t n = 0; n < good.b.size(); ++n) {
    // Every proper prefix, the empty one included, must fail as kInvalidFormat rather than load a
    // partial tree.
    std::vector<uint8_t> cut(good.b.begin(), good.b.begin() + std::ptrdiff_t(n));
    EXPECT_EQ(LoadFlow1(rig, cut), zk::kInvalidFormat) << n;
  }

  Cat deep;
  // Each step opens one more level: a folder "a" with no files and one subfolder.
  for (int i = 0; i < 100000; ++i) deep.Name("a").U32(0).U32(1);
  deep.Name("a").U32(0).U32(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Each case is invalid as a whole. Counts the bytes cannot back, names past the end of the flow,
  // nesting past the limit, and entries claiming flow 1, a shared flow or an absent flow all fail
  // the load.
  std::vector<Case> cases = {
      {"huge file count", Cat().Name("\\").U32(0xFFFFFFFF).File("a", 2).b},
      {"huge folder count", Cat().Name("\\").U32(0).U32(0x40000000).Name("x").U32(0).U32(0).b},
      {"name longer than the flow", Cat().Name("\\").U32(1).U32(0).U32(0).U32(0).U32(0).U32(2).U16(0xFFFF).b},
      {"nesting 100,000 deep", deep.b},
      {"refused file on flow 1", Cat().Name("\\").U32(1).File("..", 1).U32(0).b},
      {"a refused and a sound file on one flow", Cat().Name("\\").U32(2).File("a", 2).File("a", 2).U32(0).b},
      {"file in a refused folder on a missing flow",
       Cat().Name("\\").U32(0).U32(1).Name("..").U32(1).File("a", 10).U32(0).b},
      {"file on flow 1", Cat().Name("\\").U32(1).File("a", 1).U32(0).b},
      {"two files on one flow", Cat().Name("\\").U32(2).File("a", 2).File("b", 2).U32(0).b},
      {"file on a flow the container lacks", Cat().Name("\\").U32(1).File("a", 10).U32(0).b},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadFlow1(rig, c.bytes), zk::kInvalidFormat) << c.what;

  // One bad name costs only its own entry: the rest opens.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool isFolder;
    int32_t reason;
  } refused[] = {
      {"file named ..", Cat().Name("\\").U32(2).File("..", 2).File("ok", 3).U32(0).b, false,
       zk::kRefusedReservedName},
      {"folder named .", Cat().Name("\\").U32(1).File("ok", 3).U32(1).Name(".").U32(0).U32(0).b, true,
       zk::kRefusedReservedName},
      {"name with a slash", Cat().Name("\\").U32(2).File("../x", 2).File("ok", 3).U32(0).b, false,
       zk::kRefusedBadCharacter},
      {"name with a backslash",
       Cat().Name("\\").U32(1).File("ok", 3).U32(1).Name("a\\b").U32(1).File("in", 2).U32(0).b, true,
       zk::kRefusedBadCharacter},
      {"name with NUL", Cat().Name("\\").U32(2).File(std::string("a\0b", 3), 2).File("ok", 3).U32(0).b, false,
       zk::kRefusedBadCharacter},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(LoadFlow1(rig, c.bytes), 0);
    const zk::engine::FolderNode& root = rig.safe->Root();
    // Each refused case holds exactly one bad entry and one file "ok" on flow 3. Only "ok" stays
    // in the tree.
    ASSERT_EQ(root.files.size(), 1u);
    EXPECT_EQ(root.files[0]->name, "ok");
    EXPECT_TRUE(root.subfolders.empty());
    EXPECT_EQ(root.refusedFiles.size() + root.refusedFolders.size(), 1u);
    EXPECT_EQ(rig.safe->GetRefusedCount(), 1u);
    int32_t isFolder = -1, reason = -1;
    // The folder, name and length outs may be null when only the kind and the reason are wanted.
    EXPECT_EQ(rig.safe->GetRefusedAt(0, nullptr, nullptr, nullptr, &isFolder, &reason), 0);
    EXPECT_EQ(isFolder, c.isFolder ? 1 : 0);
    EXPECT_EQ(reason, c.reason);
    // Written back byte for byte.
    rig.safe->SetProvider(rig.secret);
    ASSERT_EQ(rig.safe->Commit(), 0);
    EXPECT_EQ(rig.Flow(1), c.bytes);
  }

  // Nesting up to the limit is read.
  Cat limit;
  // The first "a" is the root's own name. kMaxDepth folders then chain below it, one per step.
  for (uint32_t i = 0; i < zk::engine::kMaxDepth; ++i) limit.Name("a").U32(0).U32(1);
  limit.Name("a").U32(0).U32(0);
  EXPECT_EQ(LoadFlow1(rig, limit.b), 0);
  EXPECT_EQ(zk::engine::SubtreeHeight(rig.safe->Root()), zk::engine::kMaxDepth);
  // and no deeper folder can be made or moved in
  std::string path;
  // This path walks to the deepest folder, so a folder made in it would sit one level past
  // kMaxDepth.
  for (uint32_t i = 0; i < zk::engine::kMaxDepth; ++i) path += "\\a";
  EXPECT_EQ(rig.safe->CreateFolder(path.c_str(), "b"), zk::kTooMuch);
  // The same name directly under the root is within the limit.
  EXPECT_EQ(rig.safe->CreateFolder("\\", "b"), 0);
  EXPECT_EQ(rig.safe->MoveFolder("\\b", path.c_str()), zk::kTooMuch);
}

}  // namespace
