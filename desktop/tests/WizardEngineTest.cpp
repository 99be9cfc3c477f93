// The wizards end to end on the real engine from the program folder: a
// message hidden in a BMP under a password and a file in a plain secret
// file, both made through Secret, New and opened again through Secret, Open;
// and the file dialogs' titles and filters, which follow the carrier table.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <deque>
#include <filesystem>
#include <fstream>

#include "desktop/CommonUnit.h"
#include "desktop/MainFormUnit.h"
#include "desktop/ModalRun.h"
#include "desktop/NewSecretChainUnit.h"
#include "desktop/WizardTextIds.h"
#include "desktop/testing/DesktopTestSupport.h"
#include "desktop/testing/MainWindowTestSupport.h"
#include "desktop/testing/PageScriptTestSupport.h"
#include "desktop/testing/FakePrompter.h"
#include "desktop/zk5Base.hpp"
#include "kvCarrierFormats.h"
#include "tests/support/ZkTestSupport.h"
#include "zk5main.h"

namespace {

using desktoptest::Kind;
using desktoptest::OpenWith;
using desktoptest::Page;
using desktoptest::Password;

struct EndToEnd : ::testing::Test, desktoptest::MainWindowRig {
  // Each test starts with a fresh main window from the rig.
  void SetUp() override { OpenWindow(); }
  // Resetting the form destroys the main window at the end of each test, before the fixture itself
  // is torn down.
  void TearDown() override { form.reset(); }
};

// The file dialogs of Secret, New (by container kind) and Secret, Open, as
// the shipped English texts make them: the titles, and the filters with the
// carrier table's extensions in its order.
TEST_F(EndToEnd, FileDialogsShowTheShippedTitlesAndFilters) {
  // A case names the container-type row to pick, the dialog kind the prompter must have recorded
  // ("save" for a new secret file, "open" for a carrier read from disk), and the caption and
  // filter that dialog must have been given.
  struct Case {
    int row;  // the container-type page's row
    const char* kind;
    const char* title;
    const char* filter;
  };
  // Row 0 is the plain secret file, the only case whose dialog saves; rows 1 to 4 are carriers, so
  // their dialogs open.
  const Case cases[] = {
      {0, "save", "Save the secret as", "Kivora secrets (*.kvs);;All files (*)"},
      {1, "open", "Choose the picture", "Pictures (*.bmp *.png *.jpg *.jpeg *.gif);;All files (*)"},
      {2, "open", "Choose the sound", "Sounds (*.wav *.mp3);;All files (*)"},
      {3, "open", "Choose the document", "Text documents (*.txt);;All files (*)"},
      {4, "open", "Choose the archive", "ZIP archives (*.zip);;All files (*)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Clearing first means the size check below counts only the dialog this case raised.
    prompter.Clear();
    // The dialog is cancelled; the container page comes again, cancelled.
    pages = {Kind("ListViewTypes", 0), Kind("ListViewContTypes", c.row)};
    form->mnSecretNewClick();
    RunPages();
    ASSERT_EQ(prompter.Calls().size(), 1u);
    EXPECT_EQ(prompter.Calls()[0].kind.toStdString(), c.kind);
    EXPECT_EQ(prompter.Calls()[0].caption.toStdString(), c.title);
    EXPECT_EQ(prompter.Calls()[0].filter.toStdString(), c.filter);
  }
  // Secret, Open raises its file dialog straight away with no wizard page before it, so no pages
  // are scripted and RunPages is not called.
  prompter.Clear();
  form->mnSecretOpenClick();
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].caption.toStdString(), "Open a secret");
  // The open filter joins every kind's extensions, the secret file's first.
  EXPECT_EQ(prompter.Calls()[0].filter.toStdString(),
            "Secrets and carriers (*.kvs *.bmp *.png *.jpg *.jpeg *.gif *.wav *.mp3 *.txt *.zip);;All files (*)");
}

// The dialogs' texts are the carrier table's: each kind's filter lists the
// extensions of its rows in the table's order, and the open dialog's
// filter lists every row's.
TEST_F(EndToEnd, FiltersListTheCarrierTablesExtensions) {
  // patterns turns a space-separated extension list into glob patterns, so "bmp png" gives "*.bmp
  // *.png".
  auto patterns = [](std::string_view extensions) {
    QString out;
    for (const QString& e : QString::fromUtf8(extensions.data(), qsizetype(extensions.size())).split(' '))
      out += (out.isEmpty() ? "*." : " *.") + e;
    return out;
  };
  // listed returns the text between the first '(' and the first ')', so "Sounds (*.wav *.mp3);;All
  // files (*)" gives "*.wav *.mp3"; with no '(' or a ')' before it, the result is empty.
  auto listed = [](const QString& filter) {
    const qsizetype open = filter.indexOf('('), close = filter.indexOf(')');
    return open < 0 || close < open ? QString() : filter.mid(open + 1, close - open - 1);
  };
  QString all;
  for (const zk::CarrierFormatRow& kind : zk::kCarrierFormats) {
    // Each kind is visited once, at its first row in the table, however many rows it has.
    if (zk::FirstCarrierFormatOfKind(kind.kind) != &kind) continue;
    SCOPED_TRACE(kind.kind);
    QString ofKind;
    for (const zk::CarrierFormatRow& row : zk::kCarrierFormats) {
      if (row.kind != kind.kind) continue;
      // Every row of a kind must carry the same filter and title ids as its first row.
      EXPECT_EQ(row.filterText, kind.filterText);
      EXPECT_EQ(row.titleText, kind.titleText);
      // Rows are appended in table order, so the expected list fixes the order the resource filter
      // must keep.
      ofKind += (ofKind.isEmpty() ? "" : " ") + patterns(row.extensions);
    }
    EXPECT_EQ(listed(kiv::GetResText(form->Texts(), kind.filterText)), ofKind);
    EXPECT_FALSE(kiv::GetResText(form->Texts(), kind.titleText).isEmpty());
    // all gathers the kinds in the order of their first rows, which is the order the open filter
    // must list them in.
    all += (all.isEmpty() ? "" : " ") + ofKind;
  }
  EXPECT_EQ(listed(kiv::GetResText(form->Texts(), kiv::txt::kOpenSecretFilter)), all);
  // The dialogs' texts by their names.
  EXPECT_EQ(zk::CarrierFormatOf(zk::kFormatSecretFile)->filterText, kiv::txt::kSecretFilter);
  EXPECT_EQ(zk::CarrierFormatOf(zk::kFormatSecretFile)->titleText, kiv::txt::kSaveSecretTitle);
  EXPECT_EQ(zk::CarrierFormatOf(zk::kFormatGIF)->filterText, kiv::txt::kPictureFilter);
  EXPECT_EQ(zk::CarrierFormatOf(zk::kFormatGIF)->titleText, kiv::txt::kChoosePictureTitle);
  EXPECT_EQ(zk::CarrierFormatOf(zk::kFormatMP3)->filterText, kiv::txt::kSoundFilter);
  EXPECT_EQ(zk::CarrierFormatOf(zk::kFormatMP3)->titleText, kiv::txt::kChooseSoundTitle);
  EXPECT_EQ(zk::CarrierFormatOf(zk::kFormatText)->filterText, kiv::txt::kDocumentFilter);
  EXPECT_EQ(zk::CarrierFormatOf(zk::kFormatText)->titleText, kiv::txt::kChooseDocumentTitle);
  EXPECT_EQ(zk::CarrierFormatOf(zk::kFormatZIP)->filterText, kiv::txt::kArchiveFilter);
  EXPECT_EQ(zk::CarrierFormatOf(zk::kFormatZIP)->titleText, kiv::txt::kChooseArchiveTitle);
}

TEST_F(EndToEnd, MessageInABmpUnderAPassword) {
  const std::string bmp = dir.File("x.bmp");
  // Red follows x, green follows y and blue is the low byte of x*y, so the picture is not one
  // colour.
  QImage image(160, 120, QImage::Format_RGB888);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) image.setPixel(x, y, qRgb(x, y, (x * y) & 255));
  ASSERT_TRUE(image.save(QString::fromStdString(bmp), "BMP"));
  // The prompter answers the carrier dialog with this picture's path.
  prompter.AnswerPath(QString::fromStdString(bmp));
  pages = {Kind("ListViewTypes", 0), Kind("ListViewContTypes", 1, true), Password("bmp pass")};
  form->mnSecretNewClick();
  RunPages();
  // On failure the last prompt's text is streamed, to show why the wizard stopped.
  ASSERT_EQ(form->Model().Kind(), kiv::OpenKind::kMessage) << (prompter.Calls().empty() ? "" : prompter.Calls().back().text.toStdString());
  // The non-ASCII bytes check that UTF-8 text survives the round trip; the literal is split so
  // that the final 'e' is not read as part of the last hex escape.
  const QString text = QString::fromUtf8("Hidden message, gr\xc3\xbc\xc3\x9f" "e");
  form->Memo().setPlainText(text);
  form->mnSecretSaveClick();
  ASSERT_TRUE(form->Model().Saved());
  ASSERT_TRUE(form->mnSecretCloseClick());
  // After the save, a file named "copy x.bmp" must be in the folder.
  EXPECT_TRUE(std::filesystem::exists(dir.File("copy x.bmp")));

  // The same picture path answers the open dialog.
  prompter.AnswerPath(QString::fromStdString(bmp));
  pages = {OpenWith("bmp pass")};
  form->mnSecretOpenClick();
  RunPages();
  // The last page the script met must be the open wizard.
  EXPECT_EQ(seen.back(), "FormOpenWizard");
  ASSERT_EQ(form->Model().Kind(), kiv::OpenKind::kMessage) << (prompter.Calls().empty() ? "" : prompter.Calls().back().text.toStdString());
  EXPECT_EQ(form->Memo().toPlainText(), text);
  ASSERT_TRUE(form->mnSecretCloseClick());

  // A wrong password opens nothing.
  prompter.AnswerPath(QString::fromStdString(bmp));
  pages = {OpenWith("wrong")};
  form->mnSecretOpenClick();
  RunPages();
  // A wrong password leaves no secret open at all, neither a kind nor a secret object.
  EXPECT_EQ(form->Model().Kind(), kiv::OpenKind::kNone);
  EXPECT_EQ(form->Model().Secret(), nullptr);
}

TEST_F(EndToEnd, FileInAPlainSecretFile) {
  const std::string source = dir.File("report.dat");
  // i*31+7 cut to a char gives a byte pattern that is not all zeros, so a lost or shifted byte
  // shows in the final compare.
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 + 7);
  std::ofstream(source, std::ios::binary) << bytes;
  const std::string kvs = dir.File("f.kvs");
  // The answer has no extension, and Path() is expected to be f.kvs, so the extension is added to
  // it.
  prompter.AnswerPath(QString::fromStdString(dir.File("f")));
  pages = {Kind("ListViewTypes", 1), Kind("ListViewContTypes", 0), Password("file pass")};
  form->mnSecretNewClick();
  RunPages();
  ASSERT_EQ(form->Model().Kind(), kiv::OpenKind::kFile) << (prompter.Calls().empty() ? "" : prompter.Calls().back().text.toStdString());
  EXPECT_EQ(form->Model().Path(), kvs);
  // File, Add belongs to the file commands: the file goes in directly.
  auto* file = kiv::QueryToolkitInterface<zk::IKivFile>(form->Model().Content(), zk::id::KivIKivFile);
  ASSERT_NE(file, nullptr);
  // Zero means the source file was loaded into the open secret's content.
  ASSERT_EQ(file->LoadFromDisk(source.c_str(), 0, nullptr), 0);
  file->Release();
  ASSERT_TRUE(form->mnSecretCloseClick());

  prompter.AnswerPath(QString::fromStdString(kvs));
  pages = {OpenWith("file pass")};
  form->mnSecretOpenClick();
  RunPages();
  ASSERT_EQ(form->Model().Kind(), kiv::OpenKind::kFile) << (prompter.Calls().empty() ? "" : prompter.Calls().back().text.toStdString());
  file = kiv::QueryToolkitInterface<zk::IKivFile>(form->Model().Content(), zk::id::KivIKivFile);
  ASSERT_NE(file, nullptr);
  // GetFileInfo hands back a name that is freed with zk_free once it has been checked.
  char* name = nullptr;
  zk::FileContentInfo info{};
  ASSERT_EQ(file->GetFileInfo(&name, &info), 0);
  EXPECT_STREQ(name, "report.dat");
  EXPECT_EQ(info.size, bytes.size());
  zk_free(name);
  const std::string out = dir.File("out.dat");
  // Writing the content back out gives a file whose bytes are compared in full with the source.
  ASSERT_EQ(file->SaveToDisk(out.c_str(), nullptr), 0);
  file->Release();
  std::ifstream in(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

}  // namespace
