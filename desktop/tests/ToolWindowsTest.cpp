// The clipboard coder over a fake text encoder, and the options dialog over
// a real parameter file and a driver that records the registration calls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "desktop/ClipboardCoderUnit.h"
#include "desktop/EnvOptUnit.h"
#include "desktop/InputStringUnit.h"
#include "desktop/ModalRun.h"
#include <QPushButton>
#include "desktop/testing/DesktopTestSupport.h"
#include "desktop/testing/FakeKeyStorage.h"
#include "desktop/testing/FakePrompter.h"
#include "tests/support/ZkTestSupport.h"
#include "zk5Clsid.h"
#include "zk5Stream.h"
#include "zk5main.h"

namespace {

using kiv::BoxIcon;

struct Tools : ::testing::Test {
  void SetUp() override {
    desktoptest::App();
    // The fake driver is created here and released once in TearDown; texts is borrowed from it and
    // is never released on its own.
    driver = new desktoptest::FakeToolDriver();
    texts = driver->texts;
  }
  void TearDown() override { driver->Release(); }
  desktoptest::FakeToolDriver* driver;
  desktoptest::FakeTextRes* texts;
  desktoptest::FakePrompter prompter;
};

using ClipboardCoder = Tools;

TEST_F(ClipboardCoder, EncodeThenDecode) {
  kiv::TFormClipboardCoder form(texts, driver);
  // BringUp hands the font to the memo, which the next line checks by its point size of 14.
  form.BringUp(QFont("Serif", 14));
  EXPECT_EQ(form.MemoText->font().pointSize(), 14);
  form.MemoText->setPlainText("hello world");
  form.LabeledEditPass->setText("pw");
  // The engine's strings are freed with the runtime's free: a string left
  // behind is reported by the leak checker of the sanitizer build.
  EXPECT_TRUE(form.LabelStatus->text().isEmpty());
  // Events are processed first so the layout has settled; the recorded position is then the one
  // that later positions must match.
  QApplication::processEvents();
  const QPoint encodeAt = form.BitBtnEncode->pos();
  form.BitBtnEncodeClick();
  // The fake encoder's output shows the password and the plain text: "pw" and "hello world" give
  // "KIV[pw]hello world".
  EXPECT_EQ(QApplication::clipboard()->text(), "KIV[pw]hello world");
  // The status line's room was kept: the buttons do not move, also for a
  // text of two lines.
  QApplication::processEvents();
  EXPECT_EQ(form.BitBtnEncode->pos(), encodeAt);
  const QString status = form.LabelStatus->text();
  // The status text is cut to one and a half lines' worth of average characters. For example, a
  // width of 300 and an average character width of 6 give 300 / 6 * 3 / 2 = 75 characters, so it
  // wraps to a second line.
  form.LabelStatus->setText(QString("The coded text is on the clipboard: paste it where it is to go. ").repeated(2).left(
      form.LabelStatus->width() / form.LabelStatus->fontMetrics().averageCharWidth() * 3 / 2));
  QApplication::processEvents();
  EXPECT_EQ(form.BitBtnEncode->pos(), encodeAt);
  // The original status is put back so the next checks see what the encode wrote.
  form.LabelStatus->setText(status);
  EXPECT_EQ(form.MemoText->toPlainText(), "hello world");
  // The window says where the coded text went.
  EXPECT_EQ(form.LabelStatus->text(), "T2310");
  // Editing the memo empties the status line, so a stale note never stays beside changed text.
  form.MemoText->setPlainText("changed");
  EXPECT_TRUE(form.LabelStatus->text().isEmpty());
  form.BitBtnDecodeClick();
  EXPECT_EQ(form.MemoText->toPlainText(), "hello world");
  EXPECT_EQ(form.LabelStatus->text(), "T2311");
  EXPECT_TRUE(prompter.Calls().empty());

  // Another password: the memo stays, the mapped error shows.
  form.MemoText->setPlainText("kept");
  form.LabeledEditPass->setText("other");
  // With the wrong password, decoding leaves the memo and the status line alone. The box text is
  // the coder's failure text, then a newline and a space, then the mapped error's text.
  form.BitBtnDecodeClick();
  EXPECT_EQ(form.MemoText->toPlainText(), "kept");
  EXPECT_TRUE(form.LabelStatus->text().isEmpty());
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, "T2308\n T907");

  // An empty memo is still encoded.
  form.MemoText->clear();
  form.BitBtnEncodeClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "KIV[other]");
  // Both encode clicks reached the encoder, the one with the empty memo included.
  EXPECT_EQ(driver->encoder->encodes, 2);
}

// With no text on the clipboard, the form shows a warning before any decode is tried, which is why
// decodes stays 0.
TEST_F(ClipboardCoder, NoTextOnTheClipboard) {
  kiv::TFormClipboardCoder form(texts, driver);
  QApplication::clipboard()->clear();
  form.MemoText->setPlainText("kept");
  form.BitBtnDecodeClick();
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, "T2309");
  EXPECT_EQ(prompter.Calls()[0].caption, "T2301");
  EXPECT_EQ(prompter.Calls()[0].icon, BoxIcon::kWarning);
  EXPECT_EQ(form.MemoText->toPlainText(), "kept");
  EXPECT_EQ(driver->encoder->decodes, 0);
}

TEST_F(ClipboardCoder, NoEncoder) {
  // The driver is made to answer kNotFound when asked for an encoder, so clicking Encode shows the
  // error box instead of encoding.
  driver->encoderResult = zk::kNotFound;
  kiv::TFormClipboardCoder form(texts, driver);
  form.BitBtnEncodeClick();
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, "T2307\n T901");
}

// ---------------------------------------------------------------------------

const char kConfig[] =
    "# options test\r\n"
    "lang_count=\"2\"\r\nlang0=\"en\"\r\nlang1=\"de\"\r\n"
    "en_name=\"English\"\r\nde_name=\"Deutsch\"\r\nlang_cur=\"en\"\r\n"
    "count_of_arc_ext=\"2\"\r\narc_ext_0=\".DOC\"\r\narc_ext_1=\".exe\"\r\n"
    "systray=\"1\"\r\nstartup minimized=\"0\"\r\n";

// The fixture writes kConfig to a temporary file, loads it into params for the form, and installs
// a string-input seam. The seam records each question's title in asked and takes the next entry
// from answers; when answers is empty it returns false, as a cancel.
struct Options : Tools {
  void SetUp() override {
    Tools::SetUp();
    // Both toolkit libraries must load before Load can create the file system and the parameter
    // script objects.
    for (const char* lib : {"zk5storage", "zk5script"}) ASSERT_TRUE(zktest::LoadToolkit(lib));
    path = dir.File("kiv_config.txt");
    // Subtracting one leaves out the array's closing NUL, so the file holds only the text.
    zktest::WriteFile(path, std::vector<uint8_t>(kConfig, kConfig + sizeof kConfig - 1));
    params = Load();
    ASSERT_NE(params, nullptr);
    kiv::SetStringInput([this](QWidget*, const QString& title, QString& answer) {
      asked << title;
      if (answers.isEmpty()) return false;
      answer = answers.takeFirst();
      return true;
    });
  }
  void TearDown() override {
    // Clearing the seam keeps later tests on the real string dialog.
    kiv::SetStringInput(nullptr);
    if (params) params->Release();
    Tools::TearDown();
  }
  // Load reads the file from disk afresh on every call, so checks through it see what the form
  // actually wrote and not the form's in-memory params.
  zk::IAppParam* Load() {
    auto* fs = zktest::Create<zk::IFileSystem>(zk::id::FosFileSys, zk::id::StreamIFileSystem);
    zk::IFileStrem* s = nullptr;
    EXPECT_EQ(fs->OpenFile(path.c_str(), zk::kOpenReadWrite | zk::kOpenBinary, &s), 0);
    fs->Release();
    auto* p = zktest::Create<zk::IAppParam>(zk::id::ScriptParamScript, zk::id::ScriptIAppParam);
    EXPECT_EQ(p->Load(s), 0);
    s->Release();
    return p;
  }
  // The extension entries the file holds now: the count, then each value.
  QStringList Stored() {
    // The count and entries are read from a fresh load of the file.
    zk::IAppParam* p = Load();
    int32_t count = -1;
    EXPECT_EQ(p->GetInt("count_of_arc_ext", &count), 0);
    QStringList out{QString::number(count)};
    // Indices 0 to 39 are probed, so only entries within that range are reported; a missing index
    // is simply absent from the list.
    for (int n = 0; n < 40; ++n) {
      char* v = nullptr;
      if (p->GetString(("arc_ext_" + std::to_string(n)).c_str(), &v) == 0) {
        out << QString::number(n) + "=" + v;
        zk_free(v);
      }
    }
    p->Release();
    return out;
  }
  // Each row is read as "extension|description".
  QStringList Rows(kiv::TFormEnvOpt& f) {
    QStringList out;
    for (int i = 0; i < f.ListViewExts->topLevelItemCount(); ++i)
      out << f.ListViewExts->topLevelItem(i)->text(0) + "|" + f.ListViewExts->topLevelItem(i)->text(1);
    return out;
  }
  // Only "doc", in any case, gets a look with a description; every other extension falls back to
  // the default look.
  static kiv::ExtensionLook Look(const QString& ext) {
    if (ext.compare("doc", Qt::CaseInsensitive) == 0) return {QIcon(), "Document", true};
    return {};
  }
  zktest::TempDir dir;
  std::string path;
  zk::IAppParam* params = nullptr;
  QStringList answers, asked;
};

// Constructing the form fills its pages from the file and makes no registration call.
TEST_F(Options, ShowFillsThePagesAndRegistersNothing) {
  kiv::TFormEnvOpt form(params, texts, driver, QFont("Serif", 11), Look);
  EXPECT_TRUE(driver->calls.empty());
  EXPECT_TRUE(form.CheckBoxAssoc->isChecked());
  EXPECT_FALSE(form.CheckBoxShellExt->isChecked());
  EXPECT_TRUE(form.CheckBoxSystray->isChecked());
  EXPECT_FALSE(form.CheckBoxMinOnStartup->isChecked());
  // The stored ".DOC" is shown without its dot and with its case kept; "exe" has no look, so its
  // description comes from the texts.
  EXPECT_EQ(Rows(form), QStringList({"DOC|Document", "exe|T1210"}));
  EXPECT_EQ(form.LabeledEditFontName->text(), "Serif");
  EXPECT_EQ(form.LabeledEditSize->text(), "11");
  ASSERT_EQ(form.ComboBoxLanguage->count(), 2);
  EXPECT_EQ(form.ComboBoxLanguage->itemText(1), "Deutsch");
  EXPECT_EQ(form.ComboBoxLanguage->currentIndex(), 0);
  EXPECT_TRUE(prompter.Calls().empty());

  // A click registers at once.
  form.CheckBoxShellExt->click();
  EXPECT_EQ(driver->calls, std::vector<std::string>({"RegisterShellExt"}));
  form.CheckBoxAssoc->click();
  EXPECT_EQ(driver->calls.back(), "UnregisterFileType");
}

TEST_F(Options, ExtensionListInTheFile) {
  kiv::TFormEnvOpt form(params, texts, driver, QFont(), Look);
  // "doc" matches the stored ".DOC" regardless of case, so after one question nothing is added.
  answers << "doc";  // already there as DOC
  form.BitBtnAddExtClick();
  EXPECT_EQ(Stored(), QStringList({"2", "0=.DOC", "1=.exe"}));
  EXPECT_EQ(asked, QStringList({"T73"}));
  answers << ".zip" << "txt";
  form.BitBtnAddExtClick();
  form.BitBtnAddExtClick();
  // ".zip" and "txt" were added in that order, but both the rows and the stored entries come out
  // sorted, with every value starting with a dot.
  EXPECT_EQ(Rows(form), QStringList({"DOC|Document", "exe|T1210", "txt|T1211", "zip|T1211"}));
  EXPECT_EQ(Stored(), QStringList({"4", "0=.DOC", "1=.exe", "2=.txt", "3=.zip"}));
  // Cancel and empty answers add nothing.
  answers << "";
  // The empty answer adds nothing, and the second click finds the answer queue empty, which the
  // seam treats as a cancel.
  form.BitBtnAddExtClick();
  form.BitBtnAddExtClick();
  EXPECT_EQ(Stored().front(), "4");

  form.BitBtnDelExtClick();  // no selection
  EXPECT_EQ(Stored().front(), "4");
  // Row 1 is exe; after deleting it, the stored entries are renumbered from 0 with no gap.
  form.ListViewExts->setCurrentItem(form.ListViewExts->topLevelItem(1));
  form.BitBtnDelExtClick();
  EXPECT_EQ(Stored(), QStringList({"3", "0=.DOC", "1=.txt", "2=.zip"}));
  // Clearing the list leaves a count of 0 and no entries at all.
  form.BitBtnClearExtClick();
  EXPECT_EQ(Stored(), QStringList({"0"}));
  answers << "exe";
  form.BitBtnAddExtClick();
  EXPECT_EQ(Stored(), QStringList({"1", "0=.exe"}));
}

// Without the test seam the question is the program's own string dialog,
// with the Apply and Cancel buttons, so a scripted run never blocks.
TEST_F(Options, AddExtensionAsksWithTheStringDialog) {
  // With the seam removed, the form uses its real string dialog, and the modal driver below
  // answers it in place of a user.
  kiv::SetStringInput(nullptr);
  kiv::TFormEnvOpt form(params, texts, driver, QFont(), Look);
  QStringList seen;
  bool accept = true;
  kiv::SetModalDriver([&](QDialog* d) {
    auto* dialog = qobject_cast<kiv::TFormInputString*>(d);
    ASSERT_NE(dialog, nullptr) << d->objectName().toStdString();
    seen << dialog->windowTitle() << dialog->BitBtnApply->text() << dialog->BitBtnCancel->text()
         << dialog->EditText->text();
    dialog->EditText->setText("log");
    (accept ? dialog->BitBtnApply : dialog->BitBtnCancel)->click();
  });
  form.BitBtnAddExtClick();
  // The title, the Apply and Cancel captions, and the still empty edit box are recorded before
  // "log" is typed.
  EXPECT_EQ(seen, QStringList({"T73", "T303", "T302", ""}));
  EXPECT_EQ(Stored(), QStringList({"3", "0=.DOC", "1=.exe", "2=.log"}));
  accept = false;
  form.BitBtnAddExtClick();
  // The cancelled dialog's "log" is not stored, so the count stays at 3.
  EXPECT_EQ(Stored().front(), "3");
  kiv::SetModalDriver(nullptr);
}

TEST_F(Options, LanguageAndCloseWriteTheirNames) {
  kiv::TFormEnvOpt form(params, texts, driver, QFont(), Look);
  // Changing the language shows a single warning at once.
  form.ComboBoxLanguage->setCurrentIndex(1);
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, "T820");
  EXPECT_EQ(prompter.Calls()[0].icon, BoxIcon::kWarning);
  form.CheckBoxSystray->setChecked(false);
  form.CheckBoxMinOnStartup->setChecked(true);
  // Closing the form writes the language name and both check boxes to the file, and the fresh load
  // below reads them back.
  form.BitBtnCloseClick();
  zk::IAppParam* p = Load();
  char* lang = nullptr;
  ASSERT_EQ(p->GetString("lang_cur", &lang), 0);
  EXPECT_STREQ(lang, "de");
  zk_free(lang);
  int32_t tray = -1, minimised = -1;
  EXPECT_EQ(p->GetInt("systray", &tray), 0);
  EXPECT_EQ(p->GetInt("startup minimized", &minimised), 0);
  EXPECT_EQ(tray, 0);
  EXPECT_EQ(minimised, 1);
  p->Release();
}

TEST_F(Options, FontSetup) {
  kiv::TFormEnvOpt form(params, texts, driver, QFont("Serif", 11), Look);
  // Only one font answer is queued, so the second click's font dialog returns nothing and the
  // chosen font is kept.
  prompter.AnswerFont(QFont("Mono", 16));
  form.BitBtnFontSetupClick();
  EXPECT_EQ(form.ChosenFont().family(), "Mono");
  EXPECT_EQ(form.LabeledEditSize->text(), "16");
  form.BitBtnFontSetupClick();  // cancelled: unchanged
  EXPECT_EQ(form.ChosenFont().family(), "Mono");
}

}  // namespace

namespace {

// The folder picker opens at the folder in its box, unfolded down to it.
TEST(SelectDir, OpensUnfoldedAtTheBoxPath) {
  desktoptest::App();
  zktest::TempDir dir;
  const QString deep = QString::fromStdString(dir.File("a/b/c"));
  ASSERT_TRUE(QDir().mkpath(deep));
  kiv::TFormSelectDir d(nullptr);
  d.MainShellComboBox->setText(deep);
  d.show();
  // The file system model fills in the background, so events are drained before the current index
  // and the expansions are read.
  desktoptest::Drain();
  auto* model = qobject_cast<QFileSystemModel*>(d.MainShellTreeView->model());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->filePath(d.MainShellTreeView->currentIndex()), deep);
  // Every ancestor of the current folder must be expanded, up to the model's root.
  for (QModelIndex p = d.MainShellTreeView->currentIndex().parent(); p.isValid(); p = p.parent())
    EXPECT_TRUE(d.MainShellTreeView->isExpanded(p)) << model->filePath(p).toStdString();
}

}  // namespace
