// The main window's units on faces of their own, without the window: the
// message commands on a bare editor, the one-file view on bare rows. What a
// unit needs from the window is its face (MainViews.h) and the open secret.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTreeWidget>
#include <QWidget>

#include "desktop/CommonUnit.h"
#include "desktop/EnvOptUnit.h"
#include "desktop/ExplorerExtUnit.h"
#include "desktop/MainViews.h"
#include "desktop/MessageCommandsUnit.h"
#include "desktop/OneFileUnit.h"
#include "desktop/OpenSecret.h"
#include "desktop/testing/DesktopTestSupport.h"
#include "desktop/testing/FakeSecret.h"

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
  face.model.Show(new desktoptest::FakeSecret(), message, 1, "/tmp/m.kvs", false);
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
  face.model.Show(new desktoptest::FakeSecret(), file, 2, "/tmp/f.kvs", false);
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

}  // namespace
