// Pictures of the key storage window with keys in it, the signature
// windows, the clipboard coder and each page of the options dialog, in the
// shipped English texts, written to KIV_SCREENSHOT_DIR (default: the
// build's screenshots folder). scripts/screenshot.sh runs it under Xvfb.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>
#include <sstream>

#include "desktop/AboutUnit.h"
#include "desktop/ActionLooks.h"
#include "desktop/ClipboardCoderUnit.h"
#include "desktop/CommonUnit.h"
#include "desktop/ContainerTypeUnit.h"
#include "desktop/CopyFileUnit.h"
#include "desktop/EnvOptUnit.h"
#include "desktop/FolderPropsUnit.h"
#include "desktop/InputStringUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/KeyStorageUnit.h"
#include "desktop/MessageCommandsUnit.h"
#include "desktop/OpenKeyStorageUnit.h"
#include "desktop/OpenWizardUnit.h"
#include "desktop/PassGenUnit.h"
#include "desktop/PasswordGeneratorHook.h"
#include "desktop/SecretPropertiesUnit.h"
#include "desktop/SecretTypeUnit.h"
#include "desktop/SelectRSAUnit.h"
#include "desktop/SetKeyStoragePassUnit.h"
#include "desktop/SignUnit.h"
#include "desktop/SafeTextIds.h"
#include "desktop/ToolTextIds.h"
#include "desktop/testing/DesktopTestSupport.h"
#include "desktop/testing/FakeKeyStorage.h"
#include "desktop/testing/FakePrompter.h"
#include "tests/support/ZkTestSupport.h"
#include "zk5Clsid.h"
#include "zk5Stream.h"

#ifndef KIV_SOURCE_DIR
#error "KIV_SOURCE_DIR names the source tree"
#endif

namespace {

// Reads the whole file as raw bytes; binary mode keeps the CRLF line ends of the text files
// unchanged.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets fresh copies of the loaded texts, a small configuration, a fake key storage and a
// fake tool driver; SetUp creates them and TearDown releases them in the opposite order.
struct Screenshots : ::testing::Test {
  void SetUp() override {
    // The program's main window installs the generator at start, so the
    // pictures show its buttons as a user sees them.
    kiv::SetPasswordGenerator([](QWidget*) {});
    desktoptest::App();
    kiv::ChooseFallbackIconTheme();  // as the program does at its start
    // The ASSERT inside the loop stops SetUp at the first toolkit that fails to load, so no window
    // is built without its toolkit.
    for (const char* lib : {"zk5storage", "zk5script", "zk5cipher"}) ASSERT_TRUE(zktest::LoadToolkit(lib));
    const char* env = std::getenv("KIV_SCREENSHOT_DIR");
    // KIV_SCREENSHOT_DIR wins when set; otherwise the pictures go to a screenshots folder beside
    // the program's folder.
    out = env ? env : zktest::ProgramDir() + "/../screenshots";
    QDir().mkpath(QString::fromStdString(out));
    // The shipped English texts with the desktop's own.
    std::string all = Slurp(std::string(KIV_SOURCE_DIR) + "/engine/data/kiv_en.txt") + "\n" +
                      Slurp(std::string(KIV_SOURCE_DIR) + "/desktop/data/kiv_en_desktop.txt");
    // The "\n" between the two files makes the desktop's first entry start on its own line, even
    // if the engine's file has no line end at its close.
    std::string langPath = dir.File("kiv_en.txt");
    zktest::WriteFile(langPath, std::vector<uint8_t>(all.begin(), all.end()));
    texts = zktest::Create<zk::ITextRes>(zk::id::ScriptTextRes, zk::id::ScriptITextRes);
    ASSERT_NE(texts, nullptr);
    auto* fs = zktest::Create<zk::IFileSystem>(zk::id::FosFileSys, zk::id::StreamIFileSystem);
    zk::IFileStrem* s = nullptr;
    ASSERT_EQ(fs->OpenFile(langPath.c_str(), zk::kOpenBinary, &s), 0);
    ASSERT_EQ(texts->Load(s), 0);
    s->Release();
    s = nullptr;  // OpenFile releases what its out-parameter holds
    // One name="value" entry per CRLF-ended line. count_of_arc_ext is 3 because the extension list
    // is read as arc_ext_0 up to arc_ext_2; the mixed-case extensions give the extensions page
    // rows to show.
    const char config[] =
        "lang_count=\"2\"\r\nlang0=\"en\"\r\nlang1=\"de\"\r\nen_name=\"English\"\r\n"
        "de_name=\"Deutsch\"\r\nlang_cur=\"en\"\r\ncount_of_arc_ext=\"3\"\r\narc_ext_0=\".DOC\"\r\n"
        "arc_ext_1=\".txt\"\r\narc_ext_2=\".EXE\"\r\nsystray=\"1\"\r\nstartup minimized=\"0\"\r\n";
    std::string configPath = dir.File("kiv_config.txt");
    // sizeof config counts the closing NUL, so the minus one keeps it out of the file.
    zktest::WriteFile(configPath, std::vector<uint8_t>(config, config + sizeof config - 1));
    // Unlike the texts, the configuration is opened read-write.
    ASSERT_EQ(fs->OpenFile(configPath.c_str(), zk::kOpenReadWrite | zk::kOpenBinary, &s), 0);
    params = zktest::Create<zk::IAppParam>(zk::id::ScriptParamScript, zk::id::ScriptIAppParam);
    ASSERT_EQ(params->Load(s), 0);
    s->Release();
    // Both files are loaded by now, so the file system is no longer needed here.
    fs->Release();
    // Created with new and ended with Release. TearDown checks each pointer, so a SetUp that
    // stopped early leaves nothing to release.
    keys = new desktoptest::FakeKeyStorage();
    driver = new desktoptest::FakeToolDriver();
  }
  void TearDown() override {
    // Clears the generator hook set in SetUp so it does not outlive this fixture.
    kiv::SetPasswordGenerator({});
    if (driver) driver->Release();
    if (keys) keys->Release();
    if (params) params->Release();
    if (texts) texts->Release();
  }
  // Shows the widget and drains pending events so layout and painting finish before grab() copies
  // it to <out>/<name>.png. EXPECT lets the remaining pictures still be taken after a failed save.
  // Hiding the widget afterwards lets the same form be shown again for its next picture.
  void Shoot(QWidget& w, const char* name) {
    w.show();
    w.raise();
    desktoptest::Drain();
    std::string path = out + "/" + name + ".png";
    EXPECT_TRUE(w.grab().save(QString::fromStdString(path))) << path;
    w.hide();
  }
  // Declared first, so it is destroyed last, after every member that may still refer to the files
  // written into it.
  zktest::TempDir dir;
  std::string out;
  zk::ITextRes* texts = nullptr;
  zk::IAppParam* params = nullptr;
  desktoptest::FakeKeyStorage* keys = nullptr;
  desktoptest::FakeToolDriver* driver = nullptr;
  // Used by the signature-check window, which asks for a file when Start runs.
  desktoptest::FakePrompter prompter;
};

TEST_F(Screenshots, KeyAndToolWindows) {
  {
    kiv::TFormKeyStorage form(texts, keys);
    // Selects the second row, so the fake storage must list at least two pairs. With fewer rows,
    // topLevelItem(1) returns null and no row is selected.
    form.ListViewKeys->setCurrentItem(form.ListViewKeys->topLevelItem(1));
    Shoot(form, "key-storage-pairs");
    // The same form is shot again after switching to its public-key list.
    form.SelectList(1);
    Shoot(form, "key-storage-public");
  }
  {
    kiv::TFormSetKeyStoragePass set(texts);
    set.LabeledEditPasswd->setText("correct horse battery");
    Shoot(set, "set-key-storage-password");
    // The whole title and the wrapped explanation fit.
    EXPECT_GE(set.width(), set.fontMetrics().horizontalAdvance(set.windowTitle()));
    kiv::TFormOpenKeyStorage open(texts);
    Shoot(open, "open-key-storage");
  }
  {
    kiv::TFormRSAKeyParam form(texts);
    form.LabeledEditName->setText("Anna");
    Shoot(form, "key-parameters");
    kiv::TFormNewPassword pass(kiv::GetResText(texts, kiv::txt::kExportPasswordTitle), texts);
    pass.LabeledEditPass->setText("correct horse");
    Shoot(pass, "new-password");
  }
  {
    kiv::TFormSignCreate form(texts, keys);
    form.LabeledEditFile->setText("/home/anna/report.final.txt");
    // The file name has two dots, so the picture shows the name proposed for such a path.
    form.LabeledEditFileSign->setText(kiv::ProposeSignatureName("/home/anna/report.final.txt"));
    Shoot(form, "signature-create");
    kiv::TFormCheckSign check(texts, keys);
    prompter.AnswerPath("/home/anna/report.kvg");
    // Start must succeed, or there is no check window to photograph.
    ASSERT_TRUE(check.Start());
    Shoot(check, "signature-check");
  }
  {
    kiv::TFormClipboardCoder form(texts, driver);
    form.MemoText->setPlainText("Meet at the harbour at nine.\nBring the map.");
    form.LabeledEditPass->setText("pw");
    Shoot(form, "clipboard-coder");
    // Encodes the memo with the password "pw", so the second picture shows the encoded text.
    form.BitBtnEncodeClick();
    Shoot(form, "clipboard-coder-encoded");
  }
  {
    kiv::TFormEnvOpt form(params, texts, driver, QFont("Sans Serif", 10));
    const char* pages[] = {"options-extensions", "options-font", "options-shell"};
    // The bound 3 matches the three names in pages; SelectPage takes the page index.
    for (int i = 0; i < 3; ++i) {
      form.SelectPage(i);
      Shoot(form, pages[i]);
    }
  }
}

// Every window shows its whole title as the window manager draws it: in
// bold, with the program's name after it, beside the frame's buttons.
TEST_F(Screenshots, EveryWindowIsWideEnoughForItsTitle) {
  const QString program = QApplication::applicationDisplayName();
  QApplication::setApplicationDisplayName("Kivora 1.01");
  zk::ITextRes* t = texts;
  // Zero-filled values exist only so the property and PGP-info windows can be built.
  const zk::SecretProperties props{};
  const zk::PgpCalendarTime when{};
  // Factories rather than dialogs, so each window is built, measured and destroyed in turn. props
  // is captured by reference and outlives the loop.
  const std::function<QDialog*()> windows[] = {
      [t] { return new kiv::TFormOpenKeyStorage(t); },
      [t] { return new kiv::TFormSetKeyStoragePass(t); },
      [t] { return new kiv::TFormNewPassword(kiv::GetResText(t, kiv::txt::kExportPasswordTitle), t); },
      [t] { return new kiv::TFormRSAKeyParam(t); },
      [t, when] { return new kiv::TFormPgpKeyInfo(t, true, 1024, when, "anna"); },
      [t] { return new kiv::TFormSelectDir(t); },
      [this] { return new kiv::TFormSelectRSA(texts, keys); },
      [this] { return new kiv::TFormKeyStorage(texts, keys); },
      [this] { return new kiv::TFormSignCreate(texts, keys); },
      [this] { return new kiv::TFormCheckSign(texts, keys); },
      [this] { return new kiv::TFormClipboardCoder(texts, driver); },
      [this] { return new kiv::TFormEnvOpt(params, texts, driver, QFont()); },
      [this] { return new kiv::TFormPasswdGen(texts, params); },
      [t, &props] { return new kiv::TFormSecretProperties(t, "/home/anna/a.kvs", props); },
      [t] { return new kiv::TFormAbout(t); },
      [this] { return new kiv::TFormWarning(texts, params, 1); },
      [t] { return new kiv::TCopyFileForm(t, "/in", "1", 1, "/out", "2", 2); },
      [t] { return new kiv::TFormFolderProps(t); },
      [t] { return new kiv::TSearchDialog(t, false, nullptr); },
      [t] { return new kiv::TSearchDialog(t, true, nullptr); },
      [t] { return new kiv::TFormSecretType(t, 1); },
      [t] { return new kiv::TContainerTypeForm(t, 1, false); },
      [t] { return new kiv::TFormOpenWizard(t, 1, 1, 1, "/home/anna/a.kvs"); },
      [t] { return new kiv::TFormInputPass(kiv::GetResText(t, kiv::txt::kKeyFilePassword)); },
  };
  // The one-line prompts, with each title the program gives them.
  std::vector<std::function<QDialog*()>> prompts;
  for (int32_t id : {kiv::txt::kAddExtensionTitle, kiv::txt::kNewFolder, kiv::txt::kRenameFolder,
                     kiv::txt::kRenameFile})
    prompts.push_back([t, id] {
      return new kiv::TFormInputString("name", kiv::GetResText(t, id), kiv::GetResText(t, kiv::txt::kCancel),
                                       kiv::GetResText(t, kiv::txt::kApply));
    });
  // Window managers draw titles in bold, so the width is measured in bold.
  QFont bold = QApplication::font();
  bold.setBold(true);
  std::vector<std::function<QDialog*()>> all(std::begin(windows), std::end(windows));
  all.insert(all.end(), prompts.begin(), prompts.end());
  for (const auto& make : all) {
    // The unique_ptr deletes each dialog at the end of its pass.
    std::unique_ptr<QDialog> w(make());
    w->show();
    desktoptest::Drain();
    const QString title = w->windowTitle() + QString::fromUtf8(" \xe2\x80\x94 Kivora 1.01");
    // The frame's icon and its three buttons take about 160 pixels.
    EXPECT_GE(w->width(), QFontMetrics(bold).horizontalAdvance(title) + 160)
        << w->objectName().toStdString() << ": " << title.toStdString();
  }
  // A message box too, which sizes itself to its text alone.
  QMessageBox box(QMessageBox::Information, kiv::GetResText(t, kiv::txt::kKeyStorageCaption), "Done.",
                  QMessageBox::Ok);
  // Called before show, so the box is measured as the program shows it; a message box would
  // otherwise size itself to "Done." alone.
  kiv::FitMessageBoxTitle(box);
  box.show();
  desktoptest::Drain();
  const QString title = box.windowTitle() + QString::fromUtf8(" \xe2\x80\x94 Kivora 1.01");
  EXPECT_GE(box.width(), QFontMetrics(bold).horizontalAdvance(title) + 160) << title.toStdString();
  box.hide();
  QApplication::setApplicationDisplayName(program);
}

}  // namespace
