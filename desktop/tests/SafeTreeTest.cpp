// The safe's tree walk (SafeTreeUnit) on the in-memory safe and on the real
// engine: a table of names (letter-case twins, bytes that are not UTF-8, the
// longest name the target takes and one byte more, reserved names, a
// backslash, a name the safe answers kInvalidArg for) extracted into a
// target that holds a dangling link, a link to a folder elsewhere, a
// read-only file and a file the user keeps; what was written, kept,
// refused and failed, the closing text, and that nothing was written
// outside the target. The entries an open left out, as the window names
// them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "desktop/CommonUnit.h"
#include "desktop/SafeCommandsUnit.h"
#include "desktop/SafeTextIds.h"
#include "desktop/SafeTreeUnit.h"
#include "desktop/testing/DesktopTestSupport.h"
#include "desktop/testing/FakeEngine.h"
#include "desktop/testing/FakePrompter.h"
#include "desktop/testing/FakeSafeTree.h"
#include "tests/support/ZkTestSupport.h"
#include "zk5main.h"

namespace fs = std::filesystem;

namespace {

using kiv::ReplaceAnswer;
using kiv::TreeReason;
using Names = std::vector<std::string>;
using zktest::ReadBytes;
using zktest::WriteBytes;


// Every entry under root but those under skip, links not followed: its
// kind, and a file's bytes or a link's target.
std::map<std::string, std::string> Snapshot(const fs::path& root, const fs::path& skip) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path p = it->path();
    if (p == skip) {
      it.disable_recursion_pending();
      out[p.string()] = "target";
      continue;
    }
    const fs::file_status s = fs::symlink_status(p);
    if (fs::is_symlink(s)) out[p.string()] = "link " + fs::read_symlink(p).string();
    else if (fs::is_directory(s)) out[p.string()] = "folder";
    else out[p.string()] = "file " + ReadBytes(p);
  }
  return out;
}

// Answers the replace questions from a table by the disk path's name
// (Yes for any other) and records them; stops the batch after a number
// of files when told to.
struct ScriptedUser : kiv::SafeTreeUser {
  void Working(const std::string& path) override { working.push_back(path); }
  bool Cancelled() override { return stopAfter >= 0 && int(working.size()) >= stopAfter; }
  ReplaceAnswer ReplaceOnDisk(const std::string& safePath, const zk::SafeFileInfo&,
                              const std::string& diskPath) override {
    asked.push_back(safePath);
    auto it = answers.find(fs::path(diskPath).filename().string());
    return it == answers.end() ? ReplaceAnswer::kYes : it->second;
  }
  ReplaceAnswer ReplaceInSafe(const std::string& diskPath, const std::string& safePath,
                              const zk::SafeFileInfo&) override {
    asked.push_back(safePath);
    auto it = answers.find(fs::path(diskPath).filename().string());
    return it == answers.end() ? ReplaceAnswer::kYes : it->second;
  }
  std::map<std::string, ReplaceAnswer> answers;
  Names asked, working;
  int stopAfter = -1;
};

// An issue as "path|reason|code|files" for comparing.
Names Issues(const std::vector<kiv::TreeIssue>& list) {
  Names out;
  for (const auto& i : list)
    out.push_back(i.path + "|" + std::to_string(int(i.reason)) + "|" + std::to_string(i.code) + "|" +
                  (i.folder ? std::to_string(i.files) : "-"));
  return out;
}
std::string Issue(const std::string& path, TreeReason why, int code = 0, int files = -1) {
  return path + "|" + std::to_string(int(why)) + "|" + std::to_string(code) + "|" +
         (files < 0 ? "-" : std::to_string(files));
}

// The English texts the program ships (the engine's and the desktop's).
zk::ITextRes* EnglishTexts() {
  if (!zktest::LoadToolkit("zk5storage") || !zktest::LoadToolkit("zk5script")) return nullptr;
  auto* fs = zktest::Create<zk::IFileSystem>(zk::id::FosFileSys, zk::id::StreamIFileSystem);
  auto* t = zktest::Create<zk::ITextRes>(zk::id::ScriptTextRes, zk::id::ScriptITextRes);
  if (!fs || !t) return nullptr;
  zk::IFileStrem* s = nullptr;
  const std::string joined = zktest::ProgramDir() + "/kiv_en.txt";
  const bool ok = fs->OpenFile(joined.c_str(), zk::kOpenBinary, &s) == 0 && t->Load(s) == 0;
  if (s) s->Release();
  fs->Release();
  if (!ok) {
    t->Release();
    return nullptr;
  }
  return t;
}

struct SafeTree : ::testing::Test {
  void SetUp() override {
    desktoptest::App();
    target = fs::path(dir.path()) / "target";
    fs::create_directories(target);
    fs::create_directories(fs::path(dir.path()) / "elsewhere");
    nameMax = kiv::DiskNameMax(target.string());
    longest = std::string(size_t(nameMax), 'n');
    tooLong = std::string(size_t(nameMax) + 1, 'm');
  }
  zktest::TempDir dir;
  fs::path target;
  long nameMax = 0;
  std::string longest, tooLong;
  ScriptedUser user;
};

// The in-memory safe: every name of the table accounted for.
TEST_F(SafeTree, ExtractionAccountsForEveryNameOnTheFakeSafe) {
  auto* safe = new desktoptest::FakeSafeTree();
  safe->PutFile("\\Linked", "inner.txt", "must stay in the safe");
  safe->PutFile("\\Sub", "x.txt", "x");
  safe->root.folders.push_back({"..", {}, {{"deep.txt", "escape", 0}}});
  const std::string notUtf8 = "bad\xff\xfe.bin";
  for (const auto& [name, data] : std::vector<std::pair<std::string, std::string>>{
           {"a.txt", "lower"}, {"A.txt", "upper"}, {"back\\slash", "escape"}, {notUtf8, "bytes"},
           {"dangling", "was a link"}, {"inval.dat", "never"}, {"kept.txt", "from the safe"},
           {tooLong, "too long"}, {longest, "longest"}, {"ro.txt", "replaced"}})
    safe->PutFile("\\", name, data);
  safe->failName["inval.dat"] = zk::kInvalidArg;

  fs::create_symlink(fs::path(dir.path()) / "outside.txt", target / "dangling");
  fs::create_directory_symlink(fs::path(dir.path()) / "elsewhere", target / "Linked");
  WriteBytes(target / "ro.txt", "old read-only");
  fs::permissions(target / "ro.txt", fs::perms::owner_read | fs::perms::group_read);
  WriteBytes(target / "kept.txt", "mine");
  user.answers["kept.txt"] = ReplaceAnswer::kNo;
  const auto before = Snapshot(dir.path(), target);

  std::vector<kiv::SafeTreeItem> items;
  for (const auto& f : safe->root.folders) items.push_back({f.name, true});
  for (const auto& f : safe->root.files) items.push_back({f.name, false});
  const kiv::SafeTreeResult r = kiv::ExtractTree(safe, "\\", items, target.string(), user, nullptr);

  EXPECT_EQ(r.written, (Names{"\\Sub\\x.txt", "\\a.txt", "\\A.txt", "\\" + notUtf8, "\\dangling",
                              "\\" + longest, "\\ro.txt"}));
  EXPECT_EQ(r.declined, (Names{"\\kept.txt"}));
  EXPECT_EQ(Issues(r.refused), (Names{Issue("\\..", TreeReason::kReservedName, 0, 1),
                                      Issue("\\back\\slash", TreeReason::kBadCharacter),
                                      Issue("\\" + tooLong, TreeReason::kNameTooLong)}));
  EXPECT_EQ(Issues(r.failed), (Names{Issue("\\Linked", TreeReason::kLinkInPlace, 0, 1),
                                     Issue("\\inval.dat", TreeReason::kEngine, zk::kInvalidArg)}));
  EXPECT_TRUE(r.notReached.empty());
  EXPECT_FALSE(r.Complete());
  EXPECT_EQ(r.Total(), 13u);
  EXPECT_EQ(r.NotWritten(), 6u);
  // Asked: the link that names nothing, the read-only file, the kept one.
  EXPECT_EQ(user.asked, (Names{"\\dangling", "\\kept.txt", "\\ro.txt"}));
  // On disk: each twin its own bytes, the name that is not UTF-8 as its
  // bytes, the link replaced by the file (never written through).
  EXPECT_EQ(ReadBytes(target / "a.txt"), "lower");
  EXPECT_EQ(ReadBytes(target / "A.txt"), "upper");
  EXPECT_EQ(ReadBytes(target / notUtf8), "bytes");
  EXPECT_EQ(ReadBytes(target / longest), "longest");
  EXPECT_EQ(ReadBytes(target / "Sub" / "x.txt"), "x");
  EXPECT_FALSE(fs::is_symlink(target / "dangling"));
  EXPECT_EQ(ReadBytes(target / "dangling"), "was a link");
  EXPECT_EQ(ReadBytes(target / "ro.txt"), "replaced");
  EXPECT_EQ(ReadBytes(target / "kept.txt"), "mine");
  EXPECT_TRUE(fs::is_symlink(target / "Linked"));
  // Nothing outside the target changed: no outside.txt, elsewhere empty.
  EXPECT_EQ(Snapshot(dir.path(), target), before);
  // The walk never moved the safe's current folder.
  for (const std::string& c : safe->calls) EXPECT_EQ(c.rfind("ChangeFolder", 0), std::string::npos) << c;
  for (const std::string& c : safe->calls) EXPECT_EQ(c.rfind("FolderUp", 0), std::string::npos) << c;

  // The closing text, in the shipped English.
  zk::ITextRes* texts = EnglishTexts();
  ASSERT_NE(texts, nullptr);
  const QString invalid = kiv::GetResText(texts, kiv::ToolkitErrorTextId(zk::kInvalidArg)).trimmed();
  EXPECT_EQ(kiv::SafeTreeText(texts, r, true).toStdString(),
            "6 of 13 files were not written to the disk.\n"
            "\n"
            "You chose to keep these files on the disk:\n"
            "\\kept.txt\n"
            "\n"
            "These names cannot be written to disk, so they were left in the safe:\n"
            "\\.. (folder, files in it: 1): the name is empty, \".\" or \"..\"\n"
            "\\back\\slash: the name holds a slash, a backslash or a NUL byte\n"
            "\\" + std::string(39, 'm') + "..." + std::string(57, 'm') +
            ": the name is longer than the file system there takes\n"
            "\n"
            "These could not be written:\n"
            "\\Linked (folder, files in it: 1): a symbolic link stands where the folder would go, "
            "so its contents were left in the safe\n"
            "\\inval.dat: " + invalid.toStdString());
  // The name that is not UTF-8 is shown with a replacement character.
  EXPECT_EQ(kiv::SafeNameText("\\" + notUtf8), QString::fromUtf8("\\bad\xef\xbf\xbd\xef\xbf\xbd.bin"));
  texts->Release();
  fs::permissions(target / "ro.txt", fs::perms::owner_all);
  safe->Release();
}

// A stop (the replace question's Cancel, or the progress window's) leaves
// the rest not reached, named and counted; a long list is cut after ten
// lines with how many more.
TEST_F(SafeTree, AStopNamesWhatItLeftAndLongListsAreCut) {
  auto* safe = new desktoptest::FakeSafeTree();
  for (int i = 0; i < 14; ++i) safe->PutFile("\\Many", "f" + std::to_string(10 + i), "d");
  safe->PutFile("\\", "first.txt", "1");
  safe->PutFile("\\", "second.txt", "2");
  WriteBytes(target / "first.txt", "mine");
  user.answers["first.txt"] = ReplaceAnswer::kCancel;
  const kiv::SafeTreeResult r = kiv::ExtractTree(
      safe, "\\", {{"first.txt", false}, {"second.txt", false}, {"Many", true}}, target.string(), user, nullptr);
  EXPECT_TRUE(r.stopped);
  EXPECT_TRUE(r.written.empty());
  EXPECT_EQ(r.declined, (Names{"\\first.txt"}));
  ASSERT_EQ(r.notReached.size(), 15u);
  EXPECT_EQ(r.notReached[0], "\\second.txt");
  EXPECT_EQ(r.notReached[1], "\\Many\\f10");
  EXPECT_EQ(r.NotWritten(), 16u);
  EXPECT_FALSE(fs::exists(target / "Many"));
  EXPECT_EQ(ReadBytes(target / "first.txt"), "mine");
  auto* texts = new desktoptest::FakeTextRes();
  const QString text = kiv::SafeTreeText(texts, r, true);
  EXPECT_TRUE(text.endsWith("\n\\Many\\f18\nT2707")) << text.toStdString();
  EXPECT_EQ(text.count('\n'), 2 + 1 + 2 + 10 + 1);
  texts->Release();

  // The progress window's Cancel after the first file.
  fs::remove_all(target);
  fs::create_directories(target);
  ScriptedUser stopping;
  stopping.stopAfter = 1;
  const kiv::SafeTreeResult s = kiv::ExtractTree(
      safe, "\\", {{"first.txt", false}, {"second.txt", false}}, target.string(), stopping, nullptr);
  EXPECT_EQ(s.written, (Names{"\\first.txt"}));
  EXPECT_EQ(s.notReached, (Names{"\\second.txt"}));
  safe->Release();
}

// A folder that cannot be made skips its subtree only; a file where a
// folder would go and a folder where a file would go are named.
TEST_F(SafeTree, AFailedFolderSkipsOnlyItsOwnSubtree) {
  auto* safe = new desktoptest::FakeSafeTree();
  safe->PutFile("\\Blocked", "in.txt", "b");
  safe->PutFile("\\Blocked\\Deeper", "in2.txt", "b");
  safe->PutFile("\\Fine", "ok.txt", "ok");
  safe->PutFile("\\", "Place", "file data");
  WriteBytes(target / "Blocked", "a file");
  fs::create_directories(target / "Place");
  std::vector<kiv::SafeTreeItem> items{{"Blocked", true}, {"Fine", true}, {"Place", false}};
  const kiv::SafeTreeResult r = kiv::ExtractTree(safe, "\\", items, target.string(), user, nullptr);
  EXPECT_EQ(r.written, (Names{"\\Fine\\ok.txt"}));
  EXPECT_EQ(Issues(r.failed), (Names{Issue("\\Blocked", TreeReason::kNotAFolder, 0, 2),
                                     Issue("\\Place", TreeReason::kFolderInPlace)}));
  EXPECT_TRUE(user.asked.empty());
  safe->Release();
}

// Adding: a name with a backslash is refused, a letter-case twin of a file
// the batch itself added is not put in its place, and the rest goes in.
TEST_F(SafeTree, AddingRefusesABackslashAndKeepsTwinsApart) {
  auto* safe = new desktoptest::FakeSafeTree();
  const fs::path in = fs::path(dir.path()) / "in";
  WriteBytes(in / "Twin.txt", "first");
  WriteBytes(in / "twin.txt", "second");
  WriteBytes(in / "back\\slash", "b");
  WriteBytes(in / "sub" / "x.txt", "x");
  const kiv::SafeTreeResult r = kiv::AddTree(safe, "\\", {in.string()}, {}, user, nullptr);
  EXPECT_EQ(safe->Dump(), (Names{"\\in\\", "\\in\\Twin.txt=first", "\\in\\sub\\", "\\in\\sub\\x.txt=x"}));
  EXPECT_EQ(Issues(r.refused), (Names{Issue((in / "back\\slash").string(), TreeReason::kBadCharacter)}));
  EXPECT_EQ(Issues(r.failed), (Names{Issue((in / "twin.txt").string(), TreeReason::kCaseTwin)}));
  EXPECT_TRUE(user.asked.empty());
  EXPECT_TRUE(r.changed);
  safe->Release();
}

// The entries an open left out are named when the safe is shown: path and
// reason, ten and then how many more; a safe without the list says nothing.
TEST_F(SafeTree, EntriesAnOpenLeftOutAreNamed) {
  auto* safe = new desktoptest::FakeSafeTree();
  safe->refused.push_back({"\\", std::string("nul\0byte", 8), false, zk::kRefusedBadCharacter});
  safe->refused.push_back({"\\Docs", "..", true, zk::kRefusedReservedName});
  safe->refused.push_back({"\\Docs", "twin", false, zk::kRefusedDuplicate});
  const std::vector<kiv::TreeIssue> left = kiv::SafeRefusedEntries(safe);
  EXPECT_EQ(Issues(left), (Names{Issue(std::string("\\nul\0byte", 9), TreeReason::kBadCharacter),
                                 Issue("\\Docs\\..", TreeReason::kReservedName, 0, 0),
                                 Issue("\\Docs\\twin", TreeReason::kDuplicate)}));
  zk::ITextRes* texts = EnglishTexts();
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(kiv::TreeIssueText(texts, left[0]),
            QString::fromUtf8("\\nul\xef\xbf\xbd" "byte: the name holds a slash, a backslash or a NUL byte"));
  texts->Release();
  safe->answersRefused = false;
  EXPECT_TRUE(kiv::SafeRefusedEntries(safe).empty());
  safe->Release();
}

// The real engine: a safe in a secret file, the table added from disk and
// extracted again into the target with the link, the read-only file and
// the name one byte too long.
TEST_F(SafeTree, AddAndExtractOnTheRealEngine) {
  ASSERT_TRUE(zktest::LoadToolkit("kiv_safe"));
  auto* driver = zktest::Create<zk::ISafeDriverApp>(zk::id::KivSafeDriverApp, zk::id::KivISafeDriverApp);
  ASSERT_NE(driver, nullptr);
  ASSERT_EQ(driver->Start(), 0);
  zk::IKivSecret* secret = nullptr;
  ASSERT_EQ(driver->CreateSecret(&secret), 0);
  zk::SecretParams params{};
  params.contentType = zk::kContentSafe;
  params.format = zk::kFormatSecretFile;
  params.hashIndex = 2;
  params.cipherIndex = 1;
  params.headerByte = 1;
  params.keyLength = 4;
  std::memcpy(params.key, "pass", 4);
  zk::IBase* content = nullptr;
  ASSERT_EQ(secret->Create(dir.File("box.kvs").c_str(), &params, &content), 0);
  void* p = nullptr;
  ASSERT_EQ(content->QueryInterface(zk::id::KivISafe, &p), 0);
  auto* safe = static_cast<zk::ISafe*>(p);

  const fs::path in = fs::path(dir.path()) / "in";
  const std::string notUtf8 = "bad\xff\xfe.bin";
  WriteBytes(in / "a.txt", "lower");
  WriteBytes(in / "Twin.txt", "first");
  WriteBytes(in / "twin.txt", "second");
  WriteBytes(in / notUtf8, "bytes");
  WriteBytes(in / longest, "longest");
  WriteBytes(in / "long.txt", "one byte too long");
  WriteBytes(in / "back\\slash", "b");
  WriteBytes(in / "sub" / "x.txt", "x");
  // The engine takes no name with a backslash: the walk refuses it first.
  EXPECT_EQ(safe->AddFile("\\", (in / "back\\slash").c_str(), 0, nullptr), zk::kInvalidArg);
  Names paths;
  for (const auto& e : fs::directory_iterator(in)) paths.push_back(e.path().string());
  std::sort(paths.begin(), paths.end());
  const kiv::SafeTreeResult added = kiv::AddTree(safe, "\\", paths, {".txt"}, user, nullptr);
  EXPECT_EQ(added.written.size(), 6u);
  EXPECT_EQ(Issues(added.refused), (Names{Issue((in / "back\\slash").string(), TreeReason::kBadCharacter)}));
  ASSERT_EQ(added.failed.size(), 1u);
  // The twin: refused by the walk, or by the engine's own name check.
  EXPECT_EQ(added.failed[0].path, (in / "twin.txt").string());
  EXPECT_TRUE(added.failed[0].reason == TreeReason::kCaseTwin ||
              (added.failed[0].reason == TreeReason::kEngine && added.failed[0].code == zk::kAlreadyExists));
  ASSERT_EQ(safe->RenameFile("\\long.txt", tooLong.c_str()), 0);

  fs::create_symlink(fs::path(dir.path()) / "outside.txt", target / "a.txt");
  fs::create_directory_symlink(fs::path(dir.path()) / "elsewhere", target / "sub");
  WriteBytes(target / "Twin.txt", "old read-only");
  fs::permissions(target / "Twin.txt", fs::perms::owner_read);
  const auto before = Snapshot(dir.path(), target);
  std::vector<kiv::SafeTreeItem> items;
  for (uint32_t i = 0, n = safe->GetFolderCount("\\"); i < n; ++i) {
    char* name = nullptr;
    ASSERT_EQ(safe->GetFolderAt("\\", i, &name), 0);
    items.push_back({name, true});
    zk_free(name);
  }
  for (uint32_t i = 0, n = safe->GetFileCount("\\"); i < n; ++i) {
    char* name = nullptr;
    ASSERT_EQ(safe->GetFileAt("\\", i, &name, nullptr), 0);
    items.push_back({name, false});
    zk_free(name);
  }
  user.asked.clear();
  const kiv::SafeTreeResult r = kiv::ExtractTree(safe, "\\", items, target.string(), user, nullptr);
  EXPECT_EQ(user.asked, (Names{"\\a.txt", "\\Twin.txt"}));
  EXPECT_EQ(Issues(r.refused), (Names{Issue("\\" + tooLong, TreeReason::kNameTooLong)}));
  // The read-only file is asked about but not replaced, even by root: the
  // engine refuses it and the walk names it with the engine's code.
  std::set<std::string> written(r.written.begin(), r.written.end());
  EXPECT_EQ(written, (std::set<std::string>{"\\a.txt", "\\" + notUtf8, "\\" + longest}));
  EXPECT_EQ(Issues(r.failed), (Names{Issue("\\sub", TreeReason::kLinkInPlace, 0, 1),
                                     Issue("\\Twin.txt", TreeReason::kEngine, zk::kCannotOpen)}));
  EXPECT_EQ(r.Total(), 6u);
  EXPECT_EQ(ReadBytes(target / "a.txt"), "lower");
  EXPECT_FALSE(fs::is_symlink(target / "a.txt"));
  EXPECT_EQ(ReadBytes(target / "Twin.txt"), "old read-only");
  EXPECT_EQ(ReadBytes(target / notUtf8), "bytes");
  EXPECT_EQ(ReadBytes(target / longest), "longest");
  EXPECT_EQ(Snapshot(dir.path(), target), before);
  // Nothing but the written files and the links stands in the target.
  std::set<std::string> there;
  for (const auto& e : fs::directory_iterator(target)) there.insert(e.path().filename().string());
  std::set<std::string> expected{"a.txt", "Twin.txt", notUtf8, "sub", longest};
  EXPECT_EQ(there, expected);

  // A disk file spelled otherwise than the safe's entry replaces that entry
  // after the question, though the safe's own lookups are exact.
  const uint32_t files = safe->GetFileCount("\\");
  WriteBytes(fs::path(dir.path()) / "upper" / "A.TXT", "upper");
  user.asked.clear();
  const kiv::SafeTreeResult again =
      kiv::AddTree(safe, "\\", {(fs::path(dir.path()) / "upper" / "A.TXT").string()}, {}, user, nullptr);
  EXPECT_EQ(user.asked, (Names{"\\a.txt"}));
  EXPECT_EQ(again.written.size(), 1u);
  EXPECT_EQ(safe->GetFileCount("\\"), files);
  zk::SafeFileInfo info{};
  EXPECT_EQ(safe->GetFileInfo("\\", "A.TXT", &info), 0);
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(safe->GetFileInfo("\\", "a.txt", &info), zk::kNotFound);

  safe->Release();
  content->Release();
  secret->Release();
  driver->Release();
}

}  // namespace
