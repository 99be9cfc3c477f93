// The main window's units on faces of their own, without the window: the
// message commands on a bare editor, the one-file view on bare rows, the
// safe's view and commands on a bare list and tree over an in-memory safe,
// the open chain on a bare owner. What a unit needs from the window is its
// face (MainViews.h) and the open secret.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <functional>

#include "desktop/CommonUnit.h"
#include "desktop/EnvOptUnit.h"
#include "desktop/ExplorerExtUnit.h"
#include "desktop/KivEvent.h"
#include "desktop/MainViews.h"
#include "desktop/MessageCommandsUnit.h"
#include "desktop/NewSecretChainUnit.h"
#include "desktop/OneFileUnit.h"
#include "desktop/OpenSecret.h"
#include "desktop/SafeCommandsUnit.h"
#include "desktop/SafeTextIds.h"
#include "desktop/SafeViewUnit.h"
#include "desktop/WaitHourglassUnit.h"
#include "desktop/WizardTextIds.h"
#include "desktop/testing/DesktopTestSupport.h"
#include "desktop/testing/FakeChainSecret.h"
#include "desktop/testing/FakePrompter.h"
#include "desktop/testing/FakeSafeTree.h"
#include "desktop/testing/FakeSecret.h"
#include "desktop/testing/PageScriptTestSupport.h"
#include "tests/support/ZkTestSupport.h"

namespace {

// Both faces over bare widgets; counts how often the states were asked for
// and which content commands were passed on.
struct BareFace : kiv::MessageEditView, kiv::OneFileView {
  BareFace() {
    rows.setColumnCount(2);
    for (int i = 0; i < 6; ++i) rows.addTopLevelItem(new QTreeWidgetItem(&rows));
  }
  ~BareFace() {
    model.Release();
    texts->Release();
    params->Release();
  }
  QWidget* Owner() override { return &owner; }
  zk::ITextRes* Texts() const override { return texts; }
  zk::IAppParam* Params() const override { return params; }
  kiv::OpenSecret& Model() override { return model; }
  void ApplyStates() override { ++applied; }
  QPlainTextEdit& Memo() override { return memo; }
  QTreeWidget& FileRows() override { return rows; }
  QLabel& FileIcon() override { return icon; }
  kiv::kvTExplorerExt& ExplorerExt() override { return icons; }
  QString MenuCaption(const char* item) const override { return item; }
  bool ContentCommand(const QString& name) override {
    commands.push_back(name);
    return true;
  }

  QWidget owner;
  QPlainTextEdit memo{&owner};
  QTreeWidget rows{&owner};
  QLabel icon{&owner};
  desktoptest::FakeTextRes* texts = new desktoptest::FakeTextRes();
  desktoptest::FakeAppParam* params = new desktoptest::FakeAppParam();
  kiv::kvTExplorerExt icons{[](const QString&) { return kiv::ExtensionLook{}; }};
  kiv::OpenSecret model;
  int applied = 0;
  std::vector<QString> commands;
};

TEST(UnitFaces, MessageCommandsWorkOnTheEditorTheyAreGiven) {
  desktoptest::App();
  BareFace face;
  auto* message = new desktoptest::FakeMessage();
  face.model.Show(new desktoptest::FakeSecret(), message, kiv::OpenKind::kMessage, "/tmp/m.kvs", false);
  ASSERT_TRUE(face.model.Saved());
  face.memo.setPlainText("alpha beta");
  QTextCursor c = face.memo.textCursor();
  c.setPosition(0);
  c.setPosition(5, QTextCursor::KeepAnchor);
  face.memo.setTextCursor(c);

  EXPECT_TRUE(kiv::RunMessageCommand(face, "mnEditCut"));
  EXPECT_EQ(face.memo.toPlainText(), " beta");
  EXPECT_EQ(QApplication::clipboard()->text(), "alpha");
  EXPECT_FALSE(face.model.Saved()) << "a change of the text";
  EXPECT_GT(face.applied, 0) << "the states follow";
  EXPECT_FALSE(kiv::RunMessageCommand(face, "mnFileAdd"));

  // Find's dialog belongs to the face's window.
  EXPECT_TRUE(kiv::RunMessageCommand(face, "mnEditFind"));
  kiv::TSearchDialog* find = kiv::FindTextDialog(face);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(find->parent(), &face.owner);
  find->close();

  // No message shown: the commands are not the unit's.
  face.model.Discard();
  EXPECT_FALSE(kiv::RunMessageCommand(face, "mnEditCut"));
}

TEST(UnitFaces, OneFileViewFillsTheRowsItIsGiven) {
  desktoptest::App();
  BareFace face;
  auto* file = new desktoptest::FakeFile();
  file->name = "letter.txt";
  file->info.size = 1234;
  file->info.storedSize = 1234;
  file->infoResult = zk::kOk;
  face.model.Show(new desktoptest::FakeSecret(), file, kiv::OpenKind::kFile, "/tmp/f.kvs", false);
  kiv::FillOneFileView(face);
  EXPECT_EQ(face.rows.topLevelItem(1)->text(1), "letter.txt");
  EXPECT_EQ(face.rows.topLevelItem(2)->text(1), kiv::FormatGroupedNumber(1234));
  EXPECT_FALSE(face.icon.pixmap().isNull());

  // Asked for a file while no one-file secret is shown: File, Add goes to
  // whichever unit the face has for it.
  face.model.Discard();
  kiv::AskFileForNewSecret(face);
  EXPECT_EQ(face.commands, std::vector<QString>{"mnFileAdd"});
  kiv::FillOneFileView(face);
  EXPECT_EQ(face.rows.topLevelItem(1)->text(1), "");
}

// The safe's face over a bare list, tree and path line; the safe shown is
// an in-memory one, made afresh by Show.
struct BareSafe : kiv::SafeWindowView {
  BareSafe() {
    kiv::SetSilent(true);
    list.setColumnCount(3);
  }
  ~BareSafe() {
    model.Release();
    if (tree) tree->Release();
    texts->Release();
    params->Release();
  }
  QWidget* Owner() override { return &owner; }
  zk::ITextRes* Texts() const override { return texts; }
  zk::IAppParam* Params() const override { return params; }
  kiv::OpenSecret& Model() override { return model; }
  void ApplyStates() override { ++applied; }
  QTreeWidget& SafeFolders() override { return folders; }
  QTreeWidget& SafeList() override { return list; }
  QLabel& SafePathLine() override { return pathLine; }
  kiv::kvTExplorerExt& ExplorerExt() override { return icons; }
  QFont MessageFont() const override { return {}; }
  std::vector<std::string>& WorkingFiles() override { return working; }

  // A fresh safe (a.txt, b.bin, Docs\note.txt, Docs\Old, Music) shown as
  // saved, its view refreshed.
  void Show() {
    if (tree) tree->Release();
    tree = new desktoptest::FakeSafeTree();
    tree->PutFile("\\", "a.txt", "alpha");
    tree->PutFile("\\", "b.bin", "beta");
    tree->PutFile("\\Docs", "note.txt", "note");
    tree->MakeFolders("\\Docs\\Old");
    tree->MakeFolders("\\Music");
    tree->AddRef();
    model.Show(new desktoptest::FakeSecret(), tree, kiv::OpenKind::kSafe, "/tmp/safe.kvs", false);
    kiv::RefreshSafeView(*this);
  }
  std::vector<std::string> ListNames() const {
    std::vector<std::string> n;
    for (int i = 0; i < list.topLevelItemCount(); ++i) n.push_back(list.topLevelItem(i)->text(0).toStdString());
    return n;
  }
  std::vector<std::string> TreePaths() const {
    std::vector<std::string> n;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* i) {
      n.push_back(kiv::kvTSafeView::NodePath(i));
      for (int c = 0; c < i->childCount(); ++c) walk(i->child(c));
    };
    if (folders.topLevelItemCount()) walk(folders.topLevelItem(0));
    return n;
  }
  QTreeWidgetItem* Item(const std::string& name) {
    auto found = list.findItems(QString::fromStdString(name), Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << name;
    return found.empty() ? nullptr : found[0];
  }
  void Select(const std::vector<std::string>& names) {
    list.clearSelection();
    for (const std::string& n : names)
      if (QTreeWidgetItem* i = Item(n)) i->setSelected(true);
    if (!names.empty()) list.setCurrentItem(Item(names[0]), 0, QItemSelectionModel::NoUpdate);
  }

  QWidget owner;
  QTreeWidget folders{&owner};
  QTreeWidget list{&owner};
  QLabel pathLine{&owner};
  desktoptest::FakeTextRes* texts = new desktoptest::FakeTextRes();
  desktoptest::FakeAppParam* params = new desktoptest::FakeAppParam();
  kiv::kvTExplorerExt icons{[](const QString&) { return kiv::ExtensionLook{}; }};
  kiv::OpenSecret model;
  desktoptest::FakeSafeTree* tree = nullptr;
  std::vector<std::string> working;
  int applied = 0;
};

using Names = std::vector<std::string>;

QString ErrorText(zk::ITextRes* texts, int32_t prefix, StatusCode code) {
  return kiv::GetResText(texts, prefix) + "\n " + kiv::GetResText(texts, kiv::ToolkitErrorTextId(code));
}

TEST(UnitFaces, SafeViewFillsTheListTreeAndPathLineItIsGiven) {
  desktoptest::App();
  BareSafe face;
  face.Show();
  // The view belongs to the face's window and fills the face's widgets.
  EXPECT_NE(face.owner.findChild<kiv::kvTSafeView*>("SafeView"), nullptr);
  EXPECT_EQ(face.ListNames(), (Names{"Docs", "Music", "a.txt", "b.bin"}));
  EXPECT_EQ(face.TreePaths(), (Names{"\\", "\\Docs\\", "\\Docs\\Old\\", "\\Music\\"}));
  EXPECT_EQ(face.pathLine.text(), "/");
  EXPECT_EQ(face.Item("b.bin")->text(1), "4");
  EXPECT_FALSE(face.Item("b.bin")->icon(0).isNull()) << "the face's icon cache";

  // Into a folder and out through the tree.
  kiv::kvTSafeView& view = kiv::SafeView(face);
  view.ListViewSafeDblClick(face.Item("Docs"));
  EXPECT_EQ(face.ListNames(), (Names{"..", "Old", "note.txt"}));
  EXPECT_EQ(face.pathLine.text(), "/Docs");
  EXPECT_EQ(kiv::kvTSafeView::NodePath(face.folders.currentItem()), "\\Docs\\");
  view.TreeViewSafeClick(face.folders.topLevelItem(0));
  EXPECT_EQ(face.pathLine.text(), "/");
  EXPECT_EQ(face.ListNames(), (Names{"Docs", "Music", "a.txt", "b.bin"}));
  EXPECT_TRUE(face.model.Saved()) << "moving about changes nothing";

  // A folder the safe no longer has leaves the tree at the next refresh.
  face.tree->root.folders.erase(face.tree->root.folders.begin());  // Docs
  kiv::RefreshSafeView(face);
  EXPECT_EQ(face.TreePaths(), (Names{"\\", "\\Music\\"}));

  // No safe shown: everything empties.
  face.model.Discard();
  kiv::RefreshSafeView(face);
  EXPECT_EQ(face.list.topLevelItemCount(), 0);
  EXPECT_EQ(face.folders.topLevelItemCount(), 0);
  EXPECT_EQ(face.pathLine.text(), "");
  EXPECT_FALSE(kiv::RunSafeCommand(face, "mnFileDelete")) << "not the safe's without a safe";
}

TEST(UnitFaces, SafeDeleteAsksFirstAndOnlyAWorkingDeleteMarksTheSafeUnsaved) {
  desktoptest::App();
  struct Case {
    const char* name;
    const char* folder;  // changed into first, or null
    Names select;
    kiv::BoxAnswer answer;
    const char* failing;  // the engine call made to fail, or null
    Names changes;        // what the engine was asked to change
    bool saved;
    Names list;
  };
  const Case cases[] = {
      {"yes", nullptr, {"Music", "b.bin"}, kiv::BoxAnswer::kYes, nullptr,
       {"DeleteFolder(Music)", "DeleteFile(b.bin)"}, false, {"Docs", "a.txt"}},
      {"no", nullptr, {"Music", "b.bin"}, kiv::BoxAnswer::kNo, nullptr, {}, true,
       {"Docs", "Music", "a.txt", "b.bin"}},
      {"up is never deleted", "Docs", {"..", "Old"}, kiv::BoxAnswer::kYes, nullptr,
       {"DeleteFolder(Old)"}, false, {"..", "note.txt"}},
      {"failed", nullptr, {"b.bin"}, kiv::BoxAnswer::kYes, "DeleteFile", {"DeleteFile(b.bin)"}, true,
       {"Docs", "Music", "a.txt", "b.bin"}},
      {"one of two failed", nullptr, {"Music", "b.bin"}, kiv::BoxAnswer::kYes, "DeleteFile",
       {"DeleteFolder(Music)", "DeleteFile(b.bin)"}, false, {"Docs", "a.txt", "b.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BareSafe face;
    desktoptest::FakePrompter prompter;
    face.Show();
    if (c.folder) kiv::SafeView(face).ListViewSafeDblClick(face.Item(c.folder));
    face.Select(c.select);
    if (c.failing) face.tree->fail[c.failing] = zk::kAccessDenied;
    face.tree->calls.clear();
    face.applied = 0;
    prompter.AnswerBox(c.answer);
    EXPECT_TRUE(kiv::RunSafeCommand(face, "mnFileDelete"));
    EXPECT_EQ(face.tree->Changes(), c.changes);
    EXPECT_EQ(face.model.Saved(), c.saved);
    EXPECT_EQ(face.ListNames(), c.list);
    ASSERT_FALSE(prompter.Calls().empty());
    EXPECT_EQ(prompter.Calls()[0].text, "T66");
    EXPECT_EQ(prompter.Calls()[0].buttons, kiv::BoxButtons::kYesNo);
    if (c.failing) {
      ASSERT_EQ(prompter.Calls().size(), 2u);
      EXPECT_EQ(prompter.Calls()[1].text, ErrorText(face.texts, kiv::txt::kDeleteItems, zk::kAccessDenied));
    } else {
      EXPECT_EQ(prompter.Calls().size(), 1u);
    }
    if (c.answer == kiv::BoxAnswer::kYes) {
      EXPECT_GT(face.applied, 0) << "the states follow";
    }
  }
  // Nothing selected: a warning, no question.
  BareSafe face;
  desktoptest::FakePrompter prompter;
  face.Show();
  face.list.clearSelection();
  kiv::SafeDelete(face);
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, "T818");
  EXPECT_TRUE(face.tree->Changes().empty());
}

// Adding disk files whose names the current folder has: the replace
// question decides; an engine that refuses the name anyway shows its -10.
TEST(UnitFaces, AddingATakenNameAsksAndTheAnswerDecides) {
  desktoptest::App();
  zktest::TempDir dir;
  for (const char* n : {"a.txt", "c.txt", "A.TXT"}) std::ofstream(dir.File(n), std::ios::binary) << "new " << n;
  const std::string a = dir.File("a.txt"), c = dir.File("c.txt"), upper = dir.File("A.TXT");
  // Where a replaced entry waits until its successor is in.
  const std::string aside = "~kivora-replaced-0";
  struct Case {
    const char* name;
    Names files;
    std::vector<const char*> answers;  // the replace dialog's buttons, in order
    const char* failing;               // the engine call made to fail, or null
    StatusCode failure;
    Names changes;
    bool saved;
    const char* aData;  // a.txt's bytes after
    bool cAdded;
  };
  const Case cases[] = {
      {"no keeps the entry", {a}, {"BitBtnNo"}, nullptr, 0, {}, true, "alpha", false},
      {"yes replaces it", {a}, {"BitBtnYes"}, nullptr, 0,
       {"RenameFile(\\a.txt," + aside + ")", "AddFile(\\," + a + ")", "DeleteFile(\\" + aside + ")"}, false,
       "new a.txt", false},
      {"no goes on with the batch", {a, c}, {"BitBtnNo"}, nullptr, 0, {"AddFile(\\," + c + ")"}, false,
       "alpha", true},
      {"cancel ends the batch", {a, c}, {"BitBtnCancel"}, nullptr, 0, {}, true, "alpha", false},
      {"the engine's own -10", {c}, {}, "AddFile", zk::kAlreadyExists, {"AddFile(\\," + c + ")"}, true,
       "alpha", false},
      {"a replace that fails keeps the entry", {a}, {"BitBtnYes"}, "AddFile", zk::kWriteError,
       {"RenameFile(\\a.txt," + aside + ")", "AddFile(\\," + a + ")", "RenameFile(\\" + aside + ",a.txt)"}, true,
       "alpha", false},
      {"given back under its own spelling", {upper}, {"BitBtnYes"}, "AddFile", zk::kWriteError,
       {"RenameFile(\\a.txt," + aside + ")", "AddFile(\\," + upper + ")", "RenameFile(\\" + aside + ",a.txt)"},
       true, "alpha", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BareSafe face;
    desktoptest::FakePrompter prompter;
    desktoptest::PageScript script;
    for (const char* button : k.answers)
      script.pages.push_back([button](QDialog* d) {
        EXPECT_EQ(d->objectName(), "CopyFileForm");
        desktoptest::Click(d, button);
      });
    face.Show();
    if (k.failing) face.tree->fail[k.failing] = k.failure;
    face.tree->calls.clear();
    face.working = k.files;
    kiv::AddWorkingFiles(face);
    EXPECT_TRUE(face.working.empty()) << "the working list is used up";
    EXPECT_EQ(std::count(script.seen.begin(), script.seen.end(), "CopyFileForm"), long(k.answers.size()));
    EXPECT_TRUE(script.pages.empty());
    EXPECT_EQ(face.tree->Changes(), k.changes);
    EXPECT_EQ(face.model.Saved(), k.saved);
    const Names dump = face.tree->Dump();
    EXPECT_NE(std::find(dump.begin(), dump.end(), std::string("\\a.txt=") + k.aData), dump.end());
    EXPECT_EQ(std::find(dump.begin(), dump.end(), "\\c.txt=new c.txt") != dump.end(), k.cAdded);
    // The list shows what the safe holds now.
    EXPECT_EQ(face.ListNames(), k.cAdded ? (Names{"Docs", "Music", "a.txt", "b.bin", "c.txt"})
                                         : (Names{"Docs", "Music", "a.txt", "b.bin"}));
    if (k.failing) {
      ASSERT_EQ(prompter.Calls().size(), 1u);
      // The closing box names the file the safe refused, and why.
      EXPECT_EQ(prompter.Calls()[0].caption, "T68");
      EXPECT_EQ(prompter.Calls()[0].text,
                "T2701\n\nT2705\n" + QString::fromStdString(k.files.back()) + ": " +
                    kiv::GetResText(face.texts, kiv::ToolkitErrorTextId(k.failure)));
      EXPECT_EQ(prompter.Calls()[0].icon, kiv::BoxIcon::kError);
    } else {
      EXPECT_TRUE(prompter.Calls().empty());
    }
  }
}

// The chains' face: the fake driver's texts, parameters and secrets, and an
// owner that keeps the steps posted to it instead of running them.
struct BareChain : kiv::SecretChainView {
  struct PostBox : QWidget {
    bool event(QEvent* e) override {
      if (e->type() != kiv::KivEvent::EventType()) return QWidget::event(e);
      posted.push_back(static_cast<kiv::KivEvent*>(e)->message);
      return true;
    }
    std::vector<uint32_t> posted;
  };
  BareChain() {
    kiv::SetSilent(true);
    driver->Start();
  }
  ~BareChain() {
    model.Release();
    driver->Release();
  }
  QWidget* Owner() override { return &owner; }
  zk::ITextRes* Texts() const override { return driver->texts; }
  zk::IAppParam* Params() const override { return driver->params; }
  kiv::OpenSecret& Model() override { return model; }
  void ApplyStates() override {}
  zk::ISafeDriverApp* Driver() const override { return driver; }
  // Runs one step; the steps it posted.
  std::vector<uint32_t> Step(uint32_t message) {
    owner.posted.clear();
    EXPECT_TRUE(kiv::RunSecretChainMessage(*this, message));
    desktoptest::Drain();
    return owner.posted;
  }

  PostBox owner;
  desktoptest::FakeDriver* driver = new desktoptest::FakeDriver();
  kiv::OpenSecret model;
};

std::string KeyOf(const zk::SecretParams& p) { return std::string(reinterpret_cast<const char*>(p.key), p.keyLength); }

TEST(UnitFaces, OpenChainAsksAgainAfterAWrongPasswordAndLetsACancelledSecretGo) {
  desktoptest::App();
  using Steps = std::vector<uint32_t>;
  BareChain face;
  desktoptest::FakePrompter prompter;
  desktoptest::PageScript script;
  desktoptest::SecretLog log;
  face.driver->secretFactory = [&] { return new desktoptest::ChainSecret(&log); };

  // A file no container has: told so, nothing held or posted.
  kiv::OpenSecretPath(face, "/tmp/letter.doc");
  desktoptest::Drain();
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, kiv::GetResText(face.driver->texts, kiv::txt::kCannotHoldSecret));
  EXPECT_EQ(face.model.Secret(), nullptr);
  EXPECT_TRUE(face.owner.posted.empty());
  EXPECT_TRUE(log.calls.empty());

  // Probed, then the password page.
  kiv::OpenSecretPath(face, "/tmp/letter.kvs");
  desktoptest::Drain();
  EXPECT_EQ(log.calls, Names{"probe /tmp/letter.kvs 1"});
  EXPECT_EQ(face.owner.posted, Steps{kiv::chain::kOpenWizard});
  EXPECT_EQ(face.model.Path(), "/tmp/letter.kvs");
  EXPECT_TRUE(face.model.Choice().passwordMode);

  // A wrong password: said so, and the page again with the secret kept.
  script.pages = {desktoptest::OpenWith("wrong")};
  EXPECT_EQ(face.Step(kiv::chain::kOpenWizard), Steps{kiv::chain::kOpenSecret});
  log.openResult = zk::kAccessDenied;
  prompter.Clear();
  EXPECT_EQ(face.Step(kiv::chain::kOpenSecret), Steps{kiv::chain::kOpenWizard});
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, kiv::GetResText(face.driver->texts, kiv::txt::kWrongPassword));
  ASSERT_EQ(log.opened.size(), 1u);
  EXPECT_EQ(KeyOf(log.opened[0]), "wrong");
  EXPECT_NE(face.model.Secret(), nullptr);
  EXPECT_EQ(face.model.Kind(), kiv::OpenKind::kNone);
  EXPECT_TRUE(face.model.Choice().password.empty()) << "wiped once used";

  // The right one shows the message.
  log.openResult = zk::kOk;
  script.pages = {desktoptest::OpenWith("right")};
  EXPECT_EQ(face.Step(kiv::chain::kOpenWizard), Steps{kiv::chain::kOpenSecret});
  EXPECT_EQ(face.Step(kiv::chain::kOpenSecret), Steps{kiv::chain::kAfterShow});
  ASSERT_EQ(log.opened.size(), 2u);
  EXPECT_EQ(KeyOf(log.opened[1]), "right");
  EXPECT_EQ(face.model.Kind(), kiv::OpenKind::kMessage);
  EXPECT_TRUE(face.model.Saved());
  EXPECT_EQ(log.alive, 1);

  // Open again, the page cancelled: the shown secret closed first, the new
  // one let go, none left alive.
  prompter.AnswerPath("/tmp/other.kvs");
  face.owner.posted.clear();
  kiv::SecretOpenCommand(face);
  desktoptest::Drain();
  EXPECT_EQ(face.owner.posted, Steps{kiv::chain::kOpenWizard});
  EXPECT_EQ(face.model.Kind(), kiv::OpenKind::kNone);
  EXPECT_TRUE(face.Step(kiv::chain::kOpenWizard).empty());
  EXPECT_EQ(face.model.Secret(), nullptr);
  EXPECT_EQ(log.alive, 0);
}

}  // namespace
