// The key storage window over a fake storage (two pairs, one public key),
// the key dialogs' Enter and Escape, and the signature windows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QMenu>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "desktop/CommonUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/KeyStorageUnit.h"
#include "desktop/OpenKeyStorageUnit.h"
#include "desktop/PasswordGeneratorHook.h"
#include "desktop/SetKeyStoragePassUnit.h"
#include "desktop/SignUnit.h"
#include "desktop/testing/DesktopTestSupport.h"
#include "desktop/testing/FakeKeyStorage.h"
#include "desktop/testing/FakePrompter.h"
#include "tests/support/ZkTestSupport.h"

namespace {

using kiv::BoxAnswer;
using kiv::BoxIcon;

// Acts on the next modal dialog of class Form once its loop runs.
template <class Form>
void OnDialog(std::function<void(Form*)> f) {
  // The lambda is queued with a zero timeout, so it runs only after the next command below has
  // opened its dialog and started that dialog's loop. Before that point the dialog is not the
  // active modal widget, so OnDialog must be called before the command. A failed ASSERT inside the
  // lambda ends only the lambda, not the test.
  QTimer::singleShot(0, [f] {
    // qobject_cast yields null when no modal widget is open or the open one is of another class;
    // the next line then reports the expected class name.
    auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr) << "no " << Form::staticMetaObject.className();
    f(form);
  });
}

// Key: gives w the focus and sends it only a key press, with no release. It is delivered
// synchronously through sendEvent, so the widget's handler has already run when Key returns.
void Key(QWidget* w, int key) {
  w->setFocus();
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Texts: keeps only the recorded calls of kind "message", in call order. File dialogs and other
// calls are dropped, so a test can compare the boxes shown without the path prompts between them.
std::vector<QString> Texts(const desktoptest::FakePrompter& p) {
  std::vector<QString> out;
  for (auto& c : p.Calls())
    if (c.kind == "message") out.push_back(c.text);
  return out;
}

// Fixture: each test gets a fresh fake text resource and fake key storage, made in SetUp and given
// up with Release in TearDown. It also gets a FakePrompter that records every dialog and hands out
// the answers queued on it.
struct Fixture : ::testing::Test {
  void SetUp() override {
    desktoptest::App();
    // A fatal failure here ends SetUp, and gtest then does not run the test body.
    ASSERT_TRUE(zktest::LoadToolkit("zk5cipher"));  // the quality gauge's password object
    texts = new desktoptest::FakeTextRes();
    keys = new desktoptest::FakeKeyStorage();
  }
  void TearDown() override {
    keys->Release();
    texts->Release();
  }
  desktoptest::FakeTextRes* texts;
  desktoptest::FakeKeyStorage* keys;
  // prompter is a member by value, so its queued answers and recorded calls live and die with one
  // test.
  desktoptest::FakePrompter prompter;
};

using KeyStorageWindow = Fixture;

// Row: reads the first three columns of top-level row i. The row must exist, because topLevelItem
// gives null past the end. For the pair list these are the owner caption, the creation time and
// the bit count.
QStringList Row(QTreeWidget* t, int i) {
  auto* r = t->topLevelItem(i);
  return {r->text(0), r->text(1), r->text(2)};
}

// The fake storage holds two key pairs and one public key, and the window opens on the pair list.
// SelectList(1) switches to the public key list, where generating and both public exports are
// disabled. Bit counts show a space between thousands, so 1024 reads "1 024".
TEST_F(KeyStorageWindow, RowsOfBothLists) {
  kiv::TFormKeyStorage form(texts, keys);
  EXPECT_EQ(form.windowTitle(), "T1700");
  ASSERT_EQ(form.ListViewKeys->topLevelItemCount(), 2);
  EXPECT_EQ(Row(form.ListViewKeys, 0),
            QStringList({"Anna Berg, Norway, Bergen", "11 T1119 2026T1120, 09:08:07", "1 024"}));
  EXPECT_EQ(Row(form.ListViewKeys, 1),
            QStringList({"Carl Dahl, Sweden, Lund", "03 T1108 2025T1120, 09:08:07", "2 048"}));
  EXPECT_TRUE(form.tlbGenerateKey->isEnabled());
  form.SelectList(1);
  ASSERT_EQ(form.ListViewKeys->topLevelItemCount(), 1);
  EXPECT_EQ(Row(form.ListViewKeys, 0),
            QStringList({"Eva Falk, Denmark, Aarhus", "30 T1113 2024T1120, 09:08:07", "4 096"}));
  EXPECT_FALSE(form.tlbGenerateKey->isEnabled());
  EXPECT_FALSE(form.tlbSavePublicKey->isEnabled());
  EXPECT_FALSE(form.tlbSavePublicPGP->isEnabled());
}

// With no row selected, every command that acts on one key must return before asking for a path or
// a confirmation. So although a path answer is queued, neither the storage nor the prompter
// records a call, and nothing is saved.
TEST_F(KeyStorageWindow, CommandsOnAKeyDoNothingWithoutASelection) {
  kiv::TFormKeyStorage form(texts, keys);
  prompter.AnswerPath("/tmp/never.kvk");
  // Pointers to member functions let one loop run each pair-list command in turn. The initializer
  // list deduces one element type, so every command listed must share the same signature.
  for (auto cmd : {&kiv::TFormKeyStorage::mnSavePrivateKeyClick, &kiv::TFormKeyStorage::mnSavePublicCompClick,
                   &kiv::TFormKeyStorage::mnPrivateExportPGPClick,
                   &kiv::TFormKeyStorage::mnPrivateExportPubPGPClick,
                   &kiv::TFormKeyStorage::mnDeletePrivateKeyClick, &kiv::TFormKeyStorage::tlbSaveKeyClick,
                   &kiv::TFormKeyStorage::tlbSavePGPClick})
    (form.*cmd)();
  // The public list's own commands are checked after the switch, under the same expectations.
  form.SelectList(1);
  for (auto cmd : {&kiv::TFormKeyStorage::mnSavePublicKeyClick,
                   &kiv::TFormKeyStorage::mnPublicKeysExportToPGPClick,
                   &kiv::TFormKeyStorage::mnDeletePublicKeyClick})
    (form.*cmd)();
  EXPECT_TRUE(keys->calls.empty());
  EXPECT_TRUE(prompter.Calls().empty());
  EXPECT_EQ(keys->saves, 0);
}

// Loading a key pair asks for a path and then a password. Cancel leaves the storage untouched even
// with text typed. Enter in the password edit accepts, imports with that password and saves the
// storage once.
TEST_F(KeyStorageWindow, LoadingAKeyPairAsksItsPasswordAndACancelImportsNothing) {
  kiv::TFormKeyStorage form(texts, keys);
  prompter.AnswerPath("/tmp/pair.kvk");
  // The handler is queued before the command, since its dialog only becomes the active modal
  // widget once the command opens it.
  OnDialog<kiv::TFormInputPass>([](kiv::TFormInputPass* d) {
    EXPECT_EQ(d->windowTitle(), "T1778");
    d->LabeledEditPass->setText("secret");
    d->BitBtnCancel->click();
  });
  // The command runs the password dialog's loop, and the queued handler cancels it from inside
  // that loop.
  form.mnLoadPrivateKeyClick();
  EXPECT_TRUE(keys->calls.empty());
  EXPECT_EQ(keys->saves, 0);

  prompter.AnswerPath("/tmp/pair.kvk");
  OnDialog<kiv::TFormInputPass>([](kiv::TFormInputPass* d) {
    d->LabeledEditPass->setText("secret");
    Key(d->LabeledEditPass, Qt::Key_Return);
  });
  form.mnLoadPrivateKeyClick();
  // The fake records an import as "import <path> <password>". The trailing space in the public-key
  // case below is an empty password.
  EXPECT_EQ(keys->calls, std::vector<std::string>({"import /tmp/pair.kvk secret"}));
  EXPECT_EQ(keys->saves, 1);
  // The last message after a successful import is the success text.
  EXPECT_EQ(Texts(prompter).back(), "T1726");

  // A public key file is loaded without a password; a failure says so.
  keys->calls.clear();
  // The next import is made to fail with kInvalidFormat. The message then puts the general failure
  // text and the reason on two lines, with an error icon. saves still rises to 2, so the storage
  // is saved even after this failed import.
  keys->importResult = zk::kInvalidFormat;
  form.SelectList(1);
  prompter.AnswerPath("/tmp/public.kvk");
  // On the public list the key-file command imports without a password dialog, so no handler is
  // queued here.
  form.tlbOpenKeyFileClick();
  EXPECT_EQ(keys->calls, std::vector<std::string>({"import /tmp/public.kvk "}));
  EXPECT_EQ(keys->saves, 2);
  EXPECT_EQ(prompter.Calls().back().text, "T1727\nT2807");
  EXPECT_EQ(prompter.Calls().back().icon, BoxIcon::kError);
}

// The fake records OpenPGP public exports as "pgp export public <path>" followed by two flags.
// From the pair list the path "/tmp/pair-public" gains ".txt" and both flags are 1. From the
// public list the ".asc" path is kept and both flags are 0.
TEST_F(KeyStorageWindow, PublicOpenPgpExportPassesItsListFlag) {
  kiv::TFormKeyStorage form(texts, keys);
  form.ListViewKeys->setCurrentItem(form.ListViewKeys->topLevelItem(1));
  prompter.AnswerPath("/tmp/pair-public");
  form.mnPrivateExportPubPGPClick();
  form.SelectList(1);
  form.ListViewKeys->setCurrentItem(form.ListViewKeys->topLevelItem(0));
  prompter.AnswerPath("/tmp/other.asc");
  form.tlbSavePGPClick();
  EXPECT_EQ(keys->calls, std::vector<std::string>({"pgp export public /tmp/pair-public.txt 1 1",
                                                   "pgp export public /tmp/other.asc 0 0"}));
  // OpenPGP export failures keep the information icon.
  keys->exportResult = zk::kCannotOpen;
  // With exports failing with kCannotOpen, the OpenPGP export message changes its text but keeps
  // the information icon.
  prompter.AnswerPath("/tmp/x.asc");
  form.mnPublicKeysExportToPGPClick();
  EXPECT_EQ(prompter.Calls().back().text, "T1723");
  EXPECT_EQ(prompter.Calls().back().icon, BoxIcon::kInformation);
}

// Saving the selected pair asks for a new password and writes "export pair <path> <password> ...",
// with "/tmp/carl" gaining ".kvk". Saving the public part writes "export part". A kWriteError
// failure turns the success text into the failure text with an error icon. No export saves the
// storage.
TEST_F(KeyStorageWindow, KvkExportsOfTheSelectedKey) {
  kiv::TFormKeyStorage form(texts, keys);
  form.ListViewKeys->setCurrentItem(form.ListViewKeys->topLevelItem(1));
  prompter.AnswerPath("/tmp/carl");
  OnDialog<kiv::TFormNewPassword>([](kiv::TFormNewPassword* d) {
    EXPECT_EQ(d->windowTitle(), "T119");
    d->LabeledEditPass->setText("pw");
    d->LabeledEditConfirm->setText("pw");
    d->BitBtnAccept->click();
  });
  form.mnSavePrivateKeyClick();
  prompter.AnswerPath("/tmp/carl-public.kvk");
  form.mnSavePublicCompClick();
  keys->exportResult = zk::kWriteError;
  prompter.AnswerPath("/tmp/full.kvk");
  form.mnSavePublicCompClick();
  EXPECT_EQ(keys->calls, std::vector<std::string>({"export pair /tmp/carl.kvk pw 1",
                                                   "export part /tmp/carl-public.kvk 1",
                                                   "export part /tmp/full.kvk 1"}));
  EXPECT_EQ(Texts(prompter), std::vector<QString>({"T1722", "T1722", "T1723"}));
  EXPECT_EQ(prompter.Calls().back().icon, BoxIcon::kError);
  EXPECT_EQ(keys->saves, 0);  // exports change nothing
}

// The dialog's name and the first bit size, 512 at index 0, reach the storage as "generate Ida
// 512". Success saves once, shows one message and adds a row, giving three.
TEST_F(KeyStorageWindow, GenerateSavesAndAFailingSaveIsShown) {
  kiv::TFormKeyStorage form(texts, keys);
  auto fill = [](kiv::TFormRSAKeyParam* d) {
    d->LabeledEditName->setText("Ida");
    d->ComboBoxBits->setCurrentIndex(0);
    d->BitBtnAccept->click();
  };
  OnDialog<kiv::TFormRSAKeyParam>(fill);
  form.mnCreatePrivateKeyClick();
  EXPECT_EQ(keys->calls.back(), "generate Ida 512");
  EXPECT_EQ(keys->saves, 1);
  EXPECT_EQ(Texts(prompter), std::vector<QString>({"T1757"}));
  EXPECT_EQ(form.ListViewKeys->topLevelItemCount(), 3);

  // The key pair is made but cannot be stored: no success, the error.
  prompter.Clear();
  // With the save failing, the pair is still generated and saves counts the attempt. The only
  // message is the save failure, with an error icon and the window's caption.
  keys->saveResult = zk::kWriteError;
  OnDialog<kiv::TFormRSAKeyParam>(fill);
  form.mnCreatePrivateKeyClick();
  EXPECT_EQ(keys->saves, 2);
  ASSERT_EQ(Texts(prompter), std::vector<QString>({"T1906"}));
  EXPECT_EQ(prompter.Calls()[0].icon, BoxIcon::kError);
  EXPECT_EQ(prompter.Calls()[0].caption, "T1700");

  // The engine refuses: 1721 and no save.
  prompter.Clear();
  // When generation itself fails, the save is skipped: saves stays at 2 and one failure text is
  // shown.
  keys->generateResult = zk::kInvalidArg;
  OnDialog<kiv::TFormRSAKeyParam>(fill);
  form.mnCreatePrivateKeyClick();
  EXPECT_EQ(keys->saves, 2);
  EXPECT_EQ(Texts(prompter), std::vector<QString>({"T1721"}));

  // Cancelled: nothing runs.
  keys->calls.clear();
  // Cancelling the parameter dialog returns before the storage is called at all.
  OnDialog<kiv::TFormRSAKeyParam>([](kiv::TFormRSAKeyParam* d) { d->BitBtnCancel->click(); });
  form.mnCreatePrivateKeyClick();
  EXPECT_TRUE(keys->calls.empty());
}

// Deleting asks first. No keeps both rows and calls nothing. Yes deletes the pair, recorded as
// "delete pair 0", saves once and reloads the list so only Carl's row remains.
TEST_F(KeyStorageWindow, DeleteAsksFirst) {
  kiv::TFormKeyStorage form(texts, keys);
  form.ListViewKeys->setCurrentItem(form.ListViewKeys->topLevelItem(0));
  prompter.AnswerBox(BoxAnswer::kNo);
  form.mnDeletePrivateKeyClick();
  EXPECT_TRUE(keys->calls.empty());
  EXPECT_EQ(form.ListViewKeys->topLevelItemCount(), 2);
  EXPECT_EQ(prompter.Calls().back().text, "T1729");
  form.ListViewKeys->setCurrentItem(form.ListViewKeys->topLevelItem(0));
  prompter.AnswerBox(BoxAnswer::kYes);
  form.mnDeletePrivateKeyClick();
  EXPECT_EQ(keys->calls, std::vector<std::string>({"delete pair 0"}));
  EXPECT_EQ(keys->saves, 1);
  ASSERT_EQ(form.ListViewKeys->topLevelItemCount(), 1);
  EXPECT_EQ(form.ListViewKeys->topLevelItem(0)->text(0), "Carl Dahl, Sweden, Lund");
  // A failing save after the delete is shown.
  keys->saveResult = zk::kReadError;
  // With saving set to fail with kReadError, deleting the public key after Yes shows the save
  // failure text last.
  form.SelectList(1);
  form.ListViewKeys->setCurrentItem(form.ListViewKeys->topLevelItem(0));
  prompter.AnswerBox(BoxAnswer::kYes);
  form.mnDeletePublicKeyClick();
  EXPECT_EQ(Texts(prompter).back(), "T1905");
}

// OpenPGP import first queries the key. When that query reports kNotFound, the command shows the
// mapped message and saves nothing. Otherwise a key info dialog shows the key's user id, bits and
// creation time; for a public key (pgpIsPrivate 0) its password edit is hidden.
TEST_F(KeyStorageWindow, OpenPgpImport) {
  kiv::TFormKeyStorage form(texts, keys);
  // Without the OpenPGP component: the mapped message, nothing imported.
  keys->pgpInfoResult = zk::kNotFound;
  prompter.AnswerPath("/tmp/k.asc");
  form.tlbOpenPGPClick();
  EXPECT_EQ(Texts(prompter).back(), "T1771\n T901");
  EXPECT_EQ(keys->saves, 0);

  // Setting pgpInfoResult and pgpIsPrivate to 0 makes the fake describe a readable public OpenPGP
  // key.
  keys->pgpInfoResult = 0;
  keys->pgpIsPrivate = 0;
  prompter.AnswerPath("/tmp/k.asc");
  OnDialog<kiv::TFormPgpKeyInfo>([](kiv::TFormPgpKeyInfo* d) {
    EXPECT_EQ(d->LabelKeyType->text(), "T1773");
    EXPECT_EQ(d->EditUserId->text(), "Gina Holm <gina@example.org>");
    EXPECT_EQ(d->LabeledEditKeyBits->text(), "2048");
    EXPECT_EQ(d->LabeledEditCreateTime->text(), "14 T1110 2024T1120, 15:16:17");
    EXPECT_TRUE(d->EditPasswd->isHidden());
    // Text typed into the hidden password edit must not reach the import. The recorded call has an
    // empty password between the path and the owner fields, hence the two spaces.
    d->EditPasswd->setText("ignored");
    d->LabeledEditName->setText("Gina");
    d->LabeledEditCity->setText("Oslo");
    d->BitBtnAccept->click();
  });
  form.mnPrivateImportPGPClick();
  EXPECT_EQ(keys->calls.back(), "pgp import /tmp/k.asc  Gina Oslo");
  EXPECT_EQ(keys->saves, 1);
  EXPECT_EQ(Texts(prompter).back(), "T1772");
}

// Changing the storage password: Enter in the confirmation edit, with both edits matching,
// accepts. The storage then gets "password new", and one confirmation message follows.
TEST_F(KeyStorageWindow, ChangePassword) {
  kiv::TFormKeyStorage form(texts, keys);
  OnDialog<kiv::TFormNewPassword>([](kiv::TFormNewPassword* d) {
    EXPECT_EQ(d->windowTitle(), "T1715");
    d->LabeledEditPass->setText("new");
    d->LabeledEditConfirm->setText("new");
    Key(d->LabeledEditConfirm, Qt::Key_Return);
  });
  form.BitBtnChngPassClick();
  EXPECT_EQ(keys->calls, std::vector<std::string>({"password new"}));
  EXPECT_EQ(Texts(prompter), std::vector<QString>({"T1716"}));
}

// ---------------------------------------------------------------------------

using KeyDialogs = Fixture;

// EnterAndEscape runs one case per dialog. Each case builds the dialog, shows it, presses one key
// in one of its edits, and checks whether the dialog closed and with which result. Enter in the
// new password dialog's first edit must leave the dialog open, while Enter in its confirmation
// accepts.
TEST_F(KeyDialogs, EnterAndEscape) {
  struct Case {
    const char* what;
    std::function<QDialog*()> make;
    std::function<QWidget*(QDialog*)> edit;
    int key;
    int expected;  // -1 still open, else the dialog's result
  };
  zk::ITextRes* t = texts;
  // A value-initialised calendar time, with every field zero.
  zk::PgpCalendarTime when{};
  // Both edits hold the same text, so a closing case is not held back by a mismatch message.
  auto newPass = [t] {
    auto* d = new kiv::TFormNewPassword("T", t);
    d->LabeledEditPass->setText("same");
    d->LabeledEditConfirm->setText("same");
    return d;
  };
  auto pass = [](QDialog* d) -> QWidget* { return static_cast<kiv::TFormNewPassword*>(d)->LabeledEditPass; };
  auto confirm = [](QDialog* d) -> QWidget* { return static_cast<kiv::TFormNewPassword*>(d)->LabeledEditConfirm; };
  auto input = [] { return new kiv::TFormInputPass("T"); };
  auto inputEdit = [](QDialog* d) -> QWidget* { return static_cast<kiv::TFormInputPass*>(d)->LabeledEditPass; };
  auto open = [t] { return new kiv::TFormOpenKeyStorage(t); };
  auto openEdit = [](QDialog* d) -> QWidget* { return static_cast<kiv::TFormOpenKeyStorage*>(d)->LabeledEditPasswd; };
  auto rsa = [t] { return new kiv::TFormRSAKeyParam(t); };
  auto rsaEdit = [](QDialog* d) -> QWidget* { return static_cast<kiv::TFormRSAKeyParam*>(d)->LabeledEditName; };
  // The OpenPGP dialog is built for a private key (true), so its password edit is shown and can
  // take the key press.
  auto pgp = [t, when] { return new kiv::TFormPgpKeyInfo(t, true, 1024, when, "u"); };
  auto pgpEdit = [](QDialog* d) -> QWidget* { return static_cast<kiv::TFormPgpKeyInfo*>(d)->EditPasswd; };
  // Enter is checked only for the dialogs expected to accept with the edits as filled. The key
  // parameter and OpenPGP dialogs are checked for Escape only.
  const Case cases[] = {
      {"new password: Enter in the first edit", newPass, pass, Qt::Key_Return, -1},
      {"new password: Escape in the first edit", newPass, pass, Qt::Key_Escape, QDialog::Rejected},
      {"new password: Enter in the confirmation", newPass, confirm, Qt::Key_Return, QDialog::Accepted},
      {"new password: Escape in the confirmation", newPass, confirm, Qt::Key_Escape, QDialog::Rejected},
      {"input password: Enter", input, inputEdit, Qt::Key_Return, QDialog::Accepted},
      {"input password: Escape", input, inputEdit, Qt::Key_Escape, QDialog::Rejected},
      {"open storage: Enter", open, openEdit, Qt::Key_Return, QDialog::Accepted},
      {"open storage: Escape", open, openEdit, Qt::Key_Escape, QDialog::Rejected},
      {"key parameters: Escape", rsa, rsaEdit, Qt::Key_Escape, QDialog::Rejected},
      {"OpenPGP key: Escape", pgp, pgpEdit, Qt::Key_Escape, QDialog::Rejected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDialog* d = c.make();
    // A result of -1 before any key lets a dialog closed by the key be told apart, since closing
    // sets Accepted or Rejected.
    d->setResult(-1);
    d->show();
    desktoptest::Drain();
    Key(c.edit(d), c.key);
    desktoptest::Drain();
    if (c.expected == -1) {
      EXPECT_TRUE(d->isVisible());
    } else {
      EXPECT_FALSE(d->isVisible());
      EXPECT_EQ(d->result(), c.expected);
    }
    // Each dialog is deleted before the next is made, so no two are open at once.
    delete d;
  }
  // No case may show a message box.
  EXPECT_TRUE(prompter.Calls().empty());
}

// Mismatched passwords: Enter in the confirmation shows one error message, keeps the dialog open
// and empties both edits.
TEST_F(KeyDialogs, NewPasswordMismatchStaysOpen) {
  kiv::TFormNewPassword d("T", texts);
  d.show();
  d.LabeledEditPass->setText("one");
  d.LabeledEditConfirm->setText("two");
  Key(d.LabeledEditConfirm, Qt::Key_Return);
  EXPECT_TRUE(d.isVisible());
  ASSERT_EQ(Texts(prompter), std::vector<QString>({"T611"}));
  EXPECT_EQ(prompter.Calls()[0].icon, BoxIcon::kError);
  EXPECT_EQ(d.LabeledEditPass->text(), "");  // emptied to type them again
  EXPECT_EQ(d.LabeledEditConfirm->text(), "");
  EXPECT_EQ(d.LabeledEditPass->maxLength(), 32767);  // the limit counts bytes, see LimitToBytes
}

// The offered bit sizes run from 512 to 4096, with 2048 as the default. ReadOwner keeps at most 32
// bytes of the name and only whole UTF-8 characters. So 31 'a' plus a two-byte letter keeps just
// the 31 'a', and byte 32 of the name stays 0.
TEST_F(KeyDialogs, KeyParametersDefaultTo2048BitsAndCutNamesAt32Bytes) {
  kiv::TFormRSAKeyParam d(texts);
  EXPECT_EQ(d.Bits(), 2048);
  QStringList sizes;
  for (int i = 0; i < d.ComboBoxBits->count(); ++i) sizes << d.ComboBoxBits->itemText(i);
  EXPECT_EQ(sizes, QStringList({"512", "1024", "2048", "4096"}));
  zk::KeyOwner o{};
  // 31 ASCII bytes and a two-byte letter: the letter does not fit.
  d.LabeledEditName->setText(QString(31, 'a') + QString::fromUtf8("\xc3\xa9"));
  d.ReadOwner(o);
  EXPECT_EQ(std::string(o.name), std::string(31, 'a'));
  EXPECT_EQ(o.name[32], 0);
}

// For a public OpenPGP key (false) the password edit, its prompt and the generator button are
// hidden. Read then sets the password to empty even when text was typed, overwriting "x". For a
// private key the edit shows and Read returns the typed text.
TEST_F(KeyDialogs, PublicOpenPgpKeyHasNoPassword) {
  zk::PgpCalendarTime when{2020, 1, 0, 2, 3, 4, 5, 0};
  kiv::TFormPgpKeyInfo pub(texts, false, 1024, when, "u");
  pub.show();
  EXPECT_FALSE(pub.EditPasswd->isVisible());
  EXPECT_FALSE(pub.LabelPassPrompt->isVisible());
  EXPECT_FALSE(pub.sbGenPass->isVisible());
  pub.EditPasswd->setText("typed");
  zk::KeyOwner o{};
  std::string password = "x";
  pub.Read(o, password);
  EXPECT_EQ(password, "");
  kiv::TFormPgpKeyInfo priv(texts, true, 1024, when, "u");
  priv.show();
  EXPECT_TRUE(priv.EditPasswd->isVisible());
  EXPECT_EQ(priv.LabelKeyType->text(), "T1774");
  priv.EditPasswd->setText("typed");
  priv.Read(o, password);
  EXPECT_EQ(password, "typed");
}

// ---------------------------------------------------------------------------

using Signatures = Fixture;

// ProposeSignatureName cuts the file name at its first dot and appends ".kvg", so
// "report.final.txt" becomes "report.kvg". Dots in directory names are ignored. A name starting
// with a dot keeps its whole name and gains ".kvg".
TEST_F(Signatures, NameProposal) {
  const std::pair<const char*, const char*> rows[] = {
      {"/data/report.final.txt", "/data/report.kvg"},
      {"/data/noext", "/data/noext.kvg"},
      {"/data/.hidden", "/data/.hidden.kvg"},
      {"/data/.hidden.txt", "/data/.hidden.txt.kvg"},
      {"/data/dir.with.dots/a.b", "/data/dir.with.dots/a.kvg"},
  };
  for (auto [file, sig] : rows) EXPECT_EQ(kiv::ProposeSignatureName(file), sig) << file;
}

TEST_F(Signatures, CreateFillsListsAndSigns) {
  kiv::TFormSignCreate form(texts, keys);
  ASSERT_EQ(form.ComboBoxPrivKeys->count(), 2);
  EXPECT_EQ(form.ComboBoxPrivKeys->itemText(1), "Carl Dahl, Sweden, Lund");
  EXPECT_EQ(form.ComboBoxPrivKeys->currentIndex(), 0);
  QStringList hashes;
  for (int i = 0; i < 4; ++i) hashes << form.ComboBoxHash->itemText(i);
  EXPECT_EQ(hashes, QStringList({"MD5 variant", "SHA-1", "SHA-256 variant", "T609"}));
  EXPECT_EQ(form.ComboBoxHash->currentIndex(), 2);
  prompter.AnswerPath("/tmp/report.final.txt");
  form.SpeedButtonFileSelectClick();
  EXPECT_EQ(form.LabeledEditFileSign->text(), "/tmp/report.kvg");
  form.ComboBoxPrivKeys->setCurrentIndex(1);
  form.BitBtnCreateClick();
  EXPECT_EQ(keys->sign->calls, std::vector<std::string>({"sign /tmp/report.final.txt /tmp/report.kvg 1 3"}));
  EXPECT_EQ(Texts(prompter), std::vector<QString>({"T1742"}));
  keys->sign->signResult = zk::kCannotOpen;
  form.BitBtnCreateClick();
  EXPECT_EQ(Texts(prompter).back(), "T1735\n T908");
  EXPECT_EQ(keys->sign->GetRefCount(), 1);  // each use released
}

// The hash a signature is made with: SHA 256 (code 3) unless another is
// chosen; each of the four can still be chosen.
TEST_F(Signatures, HashDefaultsToSha256) {
  // Row -1 leaves the default. Rows 0 to 3 give hash codes 1 to 4, so the default matches row 2.
  const std::pair<int, const char*> rows[] = {
      {-1, "3"}, {0, "1"}, {1, "2"}, {2, "3"}, {3, "4"},
  };
  for (auto [row, code] : rows) {
    SCOPED_TRACE(row);
    // Every form built from keys uses the same fake signer, so its calls are cleared for each row.
    keys->sign->calls.clear();
    kiv::TFormSignCreate form(texts, keys);
    if (row >= 0) form.ComboBoxHash->setCurrentIndex(row);
    form.LabeledEditFile->setText("/tmp/f");
    form.LabeledEditFileSign->setText("/tmp/f.kvg");
    form.BitBtnCreateClick();
    EXPECT_EQ(keys->sign->calls, std::vector<std::string>({std::string("sign /tmp/f /tmp/f.kvg 0 ") + code}));
  }
}

// With no pairs the key list is empty. Create then shows one message under the signature caption
// and does not sign.
TEST_F(Signatures, CreateWithoutKeyPairs) {
  keys->pairs.clear();
  kiv::TFormSignCreate form(texts, keys);
  EXPECT_EQ(form.ComboBoxPrivKeys->count(), 0);
  form.BitBtnCreateClick();
  ASSERT_EQ(Texts(prompter), std::vector<QString>({"T1740"}));
  EXPECT_EQ(prompter.Calls()[0].caption, "T1735");
  EXPECT_TRUE(keys->sign->calls.empty());
}

TEST_F(Signatures, CheckReadsTheSignature) {
  {
    // Cancelling the first dialog: the window closes, no box.
    kiv::TFormCheckSign form(texts, keys);
    // Start first asks for the signature file. With no path answer queued, that open dialog counts
    // as cancelled, and Start returns false without a message.
    EXPECT_FALSE(form.Start());
    EXPECT_EQ(prompter.Calls().size(), 1u);  // the open dialog only
    EXPECT_TRUE(Texts(prompter).empty());
  }
  {
    // A kNotFound read shows one message under the check caption. A kHeaderCheck read shows that
    // caption text, a colon and the reason.
    keys->sign->readResult = zk::kNotFound;
    kiv::TFormCheckSign form(texts, keys);
    prompter.AnswerPath("/tmp/s.kvg");
    EXPECT_FALSE(form.Start());
    ASSERT_EQ(Texts(prompter), std::vector<QString>({"T1754"}));
    EXPECT_EQ(prompter.Calls().back().caption, "T1743");
  }
  {
    keys->sign->readResult = zk::kHeaderCheck;
    kiv::TFormCheckSign form(texts, keys);
    prompter.AnswerPath("/tmp/s.kvg");
    EXPECT_FALSE(form.Start());
    EXPECT_EQ(Texts(prompter).back(), "T1743: \n T907");
  }
  // A readable signature made by a public key (signerIsPair 0) fills the list with label and value
  // rows. These are the signature path, the signed file's name without its directory, the time,
  // the signer's name, a row with an empty label holding the place, and the hash.
  keys->sign->readResult = 0;
  keys->sign->signerIsPair = 0;
  kiv::TFormCheckSign form(texts, keys);
  prompter.AnswerPath("/tmp/s.kvg");
  ASSERT_TRUE(form.Start());
  std::vector<std::pair<QString, QString>> rows;
  for (int i = 0; i < form.ListViewSign->topLevelItemCount(); ++i)
    rows.push_back({form.ListViewSign->topLevelItem(i)->text(0), form.ListViewSign->topLevelItem(i)->text(1)});
  EXPECT_EQ(rows, (std::vector<std::pair<QString, QString>>{
                      {"T1745", "/tmp/s.kvg"},
                      {"T1746", "report.final.txt"},
                      {"T1747", "02 T1108 2026T1120, 03:04:05"},
                      {"T1703", "Eva Falk"},
                      {"", "Denmark, Aarhus"},
                      {"T1107", "SHA-256 variant"}}));
}

// Each check asks for the signed file, preset to the name stored in the signature, then shows one
// message naming both files and the verdict. Only kOk gives the success text and the information
// icon. Every failure code shown gives the same failure text and an error icon.
TEST_F(Signatures, CheckComposesTheVerdict) {
  kiv::TFormCheckSign form(texts, keys);
  prompter.AnswerPath("/tmp/s.kvg");
  ASSERT_TRUE(form.Start());
  const std::pair<StatusCode, QString> rows[] = {
      {zk::kOk, "T1752"}, {zk::kDigestMismatch, "T1753"}, {zk::kCannotOpen, "T1753"},
      {zk::kInvalidFormat, "T1753"}};
  for (auto [code, last] : rows) {
    SCOPED_TRACE(code);
    keys->sign->verifyResult = code;
    prompter.Clear();
    prompter.AnswerPath("/tmp/report.final.txt");
    form.BitBtnCheckClick();
    ASSERT_EQ(prompter.Calls().size(), 2u);
    EXPECT_EQ(prompter.Calls()[0].text, "/tmp/report.final.txt");  // preset to the signed name
    EXPECT_EQ(prompter.Calls()[1].text, "T1750 </tmp/s.kvg>\nT1751 </tmp/report.final.txt>\n" + last);
    EXPECT_EQ(prompter.Calls()[1].icon, code == 0 ? BoxIcon::kInformation : BoxIcon::kError);
  }
}

}  // namespace

namespace {

// Owner: builds a KeyOwner through SetOwnerField, starting from a value-initialised owner whose
// fields are zero.
zk::KeyOwner Owner(const char* name, const char* second, const char* country, const char* city) {
  zk::KeyOwner o{};
  kiv::SetOwnerField(o.name, name);
  kiv::SetOwnerField(o.secondName, second);
  kiv::SetOwnerField(o.country, country);
  kiv::SetOwnerField(o.city, city);
  return o;
}

// OwnerCaption joins the name and second name with a space, then joins that with the country and
// city using ", ". Empty parts and their separators are left out. OwnerPersonName and OwnerPlace
// give the two halves, and a name of only a space counts as empty.
TEST(KeyOwnerText, EmptyFieldsAreNotJoined) {
  const struct {
    zk::KeyOwner owner;
    const char* caption;
    const char* person;
    const char* place;
  } cases[] = {
      {Owner("Anna", "Berg", "Norway", "Bergen"), "Anna Berg, Norway, Bergen", "Anna Berg", "Norway, Bergen"},
      {Owner("Alice", "Test", "", ""), "Alice Test", "Alice Test", ""},
      {Owner("Alice", "", "", "Oslo"), "Alice, Oslo", "Alice", "Oslo"},
      {Owner("", "", "Chile", ""), "Chile", "", "Chile"},
      {Owner(" ", "", "", ""), "", "", ""},
      {Owner("", "", "", ""), "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(kiv::OwnerCaption(c.owner), c.caption);
    EXPECT_EQ(kiv::OwnerPersonName(c.owner), c.person);
    EXPECT_EQ(kiv::OwnerPlace(c.owner), c.place);
  }
}

// QtFilter turns "caption|pattern|caption|pattern" into Qt's "caption (patterns)" entries joined
// by ";;", with ';'-separated patterns listed with spaces. A caption already ending in a
// parenthesised pattern has it replaced by the real one, so "All (*.*)|*" gives "All (*)" rather
// than a doubled suffix.
TEST(FileFilters, ACaptionThatNamesItsPatternIsNotDoubled) {
  const std::pair<const char*, const char*> cases[] = {
      {"All (*.*)|*", "All (*)"},
      {"All files|*", "All files (*)"},
      {"Kivora Key|*.kvk", "Kivora Key (*.kvk)"},
      {"Kivora Key (*.kvk)|*.kvk|All (*.*)|*", "Kivora Key (*.kvk);;All (*)"},
      {"Text|*.txt;*.log", "Text (*.txt *.log)"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(kiv::QtFilter(in), out) << in;
}

}  // namespace

namespace {

// Every password dialog's generator button opens the password generator.
TEST_F(KeyDialogs, EveryGeneratorButtonOpensTheGenerator) {
  std::vector<QWidget*> opened;
  // The hook records which dialog asked for the generator instead of opening one. It is reset to
  // null at the end so later tests do not see it.
  kiv::SetPasswordGenerator([&](QWidget* owner) { opened.push_back(owner); });
  const zk::PgpCalendarTime when{};
  std::vector<std::unique_ptr<QDialog>> dialogs;
  dialogs.emplace_back(new kiv::TFormSetKeyStoragePass(texts));
  dialogs.emplace_back(new kiv::TFormOpenKeyStorage(texts));
  dialogs.emplace_back(new kiv::TFormNewPassword("T119", texts));
  dialogs.emplace_back(new kiv::TFormInputPass("T1778"));
  dialogs.emplace_back(new kiv::TFormPgpKeyInfo(texts, true, 1024, when, "u"));
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d->objectName().toStdString());
    // The button is looked up by object name, so each dialog must name it "sbGenPass".
    auto* button = d->findChild<QToolButton*>("sbGenPass");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    const size_t before = opened.size();
    button->click();
    ASSERT_EQ(opened.size(), before + 1);
    // The generator receives the dialog itself as its owner.
    EXPECT_EQ(opened.back(), d.get());
  }
  kiv::SetPasswordGenerator(nullptr);
}

}  // namespace

namespace {

// The set-password window shows its whole title and its explanation
// wrapped, without scrolling.
TEST_F(KeyDialogs, SetStoragePasswordFitsItsTexts) {
  // Long texts go into the fake resource, so the dialog's layout has to grow to fit them. The
  // explanation is a sentence repeated four times, trimmed of its final space.
  texts->given[1602] = "Set key storage password";
  texts->given[1600] = QString("The key storage keeps your keys in one encrypted file. ").repeated(4).trimmed().toStdString();
  kiv::TFormSetKeyStoragePass d(texts);
  d.show();
  desktoptest::Drain();
  EXPECT_TRUE(d.MemoComment->wordWrap());
  // The explanation stays one paragraph; its wrapping comes from the label, not from inserted line
  // breaks.
  EXPECT_FALSE(d.MemoComment->text().contains('\n'));
  // The width must be at least 100 pixels more than the title's text width.
  EXPECT_GE(d.width(), d.fontMetrics().horizontalAdvance(d.windowTitle()) + 100);
  // heightForWidth gives the height the wrapped text needs at the label's current width, so the
  // label must be at least that tall for no line to be cut.
  EXPECT_GE(d.MemoComment->height(), d.MemoComment->heightForWidth(d.MemoComment->width()));
}

}  // namespace

namespace {

// The replace question as the shared helper words it.
QString Question(const std::string& path) { return "T2800\n" + QString::fromStdString(path) + "\n\nT2801"; }

// A signature path typed into the edit: a name without an extension gets
// ".kvg"; an existing file is replaced only after Yes; the signed file
// itself, also through a symbolic or a hard link, is refused before
// anything is asked, and so is the engine's own refusal (kInUse).
TEST_F(Signatures, TypedSignaturePaths) {
  // A temporary directory holds the data file, another signature to be asked about, and a symbolic
  // and a hard link to the data. Both links end in ".kvg", so the extension rule leaves them as
  // typed.
  zktest::TempDir dir;
  const std::string data = dir.File("data.bin");
  zktest::WriteFile(data, std::vector<uint8_t>(30000, 'd'));
  zktest::WriteFile(dir.File("other.kvg"), {'o', 'l', 'd'});
  ASSERT_EQ(symlink(data.c_str(), dir.File("link.kvg").c_str()), 0);
  ASSERT_EQ(link(data.c_str(), dir.File("hard.kvg").c_str()), 0);
  struct Case {
    const char* what;
    std::string typed;
    std::vector<BoxAnswer> answers;
    StatusCode engine;
    std::string signedAs;  // empty: SignFile is not called
    std::vector<QString> texts;
  };
  const Case cases[] = {
      {"a new name without extension", dir.File("sig"), {}, 0, dir.File("sig.kvg"), {"T1742"}},
      {"another existing file, No", dir.File("other.kvg"), {BoxAnswer::kNo}, 0, "",
       {Question(dir.File("other.kvg"))}},
      {"another existing file, Yes", dir.File("other.kvg"), {BoxAnswer::kYes}, 0, dir.File("other.kvg"),
       {Question(dir.File("other.kvg")), "T1742"}},
      {"an existing file typed without extension", dir.File("other"), {BoxAnswer::kNo}, 0, "",
       {Question(dir.File("other.kvg"))}},
      {"the signed file itself", data, {}, 0, "", {"T2802"}},
      {"a symbolic link to it", dir.File("link.kvg"), {}, 0, "", {"T2802"}},
      {"a hard link to it", dir.File("hard.kvg"), {}, 0, "", {"T2802"}},
      {"the engine's refusal", dir.File("late.kvg"), {}, zk::kInUse, dir.File("late.kvg"), {"T2802"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompter.Clear();
    keys->sign->calls.clear();
    // Each case starts clean: messages and signer calls are cleared, the engine result is set, and
    // the case's box answers are queued in order.
    keys->sign->signResult = c.engine;
    for (BoxAnswer a : c.answers) prompter.AnswerBox(a);
    kiv::TFormSignCreate form(texts, keys);
    form.LabeledEditFile->setText(QString::fromStdString(data));
    form.LabeledEditFileSign->setText(QString::fromStdString(c.typed));
    form.BitBtnCreateClick();
    EXPECT_EQ(Texts(prompter), c.texts);
    if (c.signedAs.empty()) {
      EXPECT_TRUE(keys->sign->calls.empty());
    } else {
      EXPECT_EQ(keys->sign->calls, std::vector<std::string>({"sign " + data + " " + c.signedAs + " 0 " + std::to_string(zk::kHashSHA32)}));  // SHA-256, the default
    }
    // Every box uses the signature caption. Replace questions offer Yes and No with No as the
    // default, and the same-file refusal carries an error icon.
    for (const auto& m : prompter.Calls()) {
      EXPECT_EQ(m.caption, "T1735");
      if (m.text.startsWith("T2800")) { EXPECT_EQ(m.buttons, kiv::BoxButtons::kYesNoDefaultNo); }
      if (m.text == "T2802") { EXPECT_EQ(m.icon, BoxIcon::kError); }
    }
  }
  // After the loop, neither the data file nor the existing signature has changed content through
  // any typed path, the links included.
  EXPECT_EQ(zktest::ReadFile(data), std::vector<uint8_t>(30000, 'd'));
  EXPECT_EQ(zktest::ReadFile(dir.File("other.kvg")), std::vector<uint8_t>({'o', 'l', 'd'}));
}

// The save dialog of the signature file asks about an existing file once,
// after the extension is added; "Create signature" then asks no more, unless
// the path was changed since.
TEST_F(Signatures, ASignatureChosenInTheDialogIsAskedAboutOnce) {
  zktest::TempDir dir;
  const std::string data = dir.File("data.bin");
  zktest::WriteFile(data, {'d'});
  zktest::WriteFile(dir.File("old.kvg"), {'o'});
  kiv::TFormSignCreate form(texts, keys);
  form.LabeledEditFile->setText(QString::fromStdString(data));
  // No in the dialog's question: the dialog again, cancelled there.
  prompter.AnswerPath(QString::fromStdString(dir.File("old")));
  prompter.AnswerBox(BoxAnswer::kNo);
  form.SpeedButtonSignFileClick();
  EXPECT_EQ(form.LabeledEditFileSign->text(), "");
  ASSERT_EQ(prompter.Calls().size(), 3u);
  EXPECT_EQ(prompter.Calls()[0].kind, "save");
  EXPECT_EQ(prompter.Calls()[1].text, Question(dir.File("old.kvg")));
  EXPECT_EQ(prompter.Calls()[2].kind, "save");
  EXPECT_EQ(prompter.Calls()[2].text, QString::fromStdString(dir.File("old.kvg")));
  prompter.Clear();
  // After Yes the path is taken. Create then signs without asking again, so only the dialog's one
  // question and the success text appear.
  prompter.AnswerPath(QString::fromStdString(dir.File("old")));
  prompter.AnswerBox(BoxAnswer::kYes);
  form.SpeedButtonSignFileClick();
  EXPECT_EQ(form.LabeledEditFileSign->text().toStdString(), dir.File("old.kvg"));
  form.BitBtnCreateClick();
  EXPECT_EQ(Texts(prompter), std::vector<QString>({Question(dir.File("old.kvg")), "T1742"}));
  EXPECT_EQ(keys->sign->calls.size(), 1u);
}

// Key exports over an existing file: the name gets ".kvk", and the file is
// written only after Yes (after No the dialog comes again).
TEST_F(KeyStorageWindow, KeyExportsOverAnExistingFileAsk) {
  // Each case builds a fresh window with Carl's row selected. The prompter answers "carl", the
  // name gains ".kvk", and the existing file brings a Yes/No question with No as the default.
  zktest::TempDir dir;
  zktest::WriteFile(dir.File("carl.kvk"), {'o'});
  const struct {
    void (kiv::TFormKeyStorage::*command)();
    BoxAnswer answer;
    std::vector<std::string> calls;
  } cases[] = {
      {&kiv::TFormKeyStorage::mnSavePublicCompClick, BoxAnswer::kNo, {}},
      {&kiv::TFormKeyStorage::mnSavePublicCompClick, BoxAnswer::kYes, {"export part " + dir.File("carl.kvk") + " 1"}},
      {&kiv::TFormKeyStorage::mnSavePrivateKeyClick, BoxAnswer::kNo, {}},
  };
  for (const auto& c : cases) {
    kiv::TFormKeyStorage form(texts, keys);
    form.ListViewKeys->setCurrentItem(form.ListViewKeys->topLevelItem(1));
    keys->calls.clear();
    prompter.Clear();
    prompter.AnswerPath(QString::fromStdString(dir.File("carl")));
    prompter.AnswerBox(c.answer);
    (form.*c.command)();
    // Only Yes leads to an export call; both No cases leave the storage uncalled.
    EXPECT_EQ(keys->calls, c.calls);
    ASSERT_GE(prompter.Calls().size(), 2u);
    EXPECT_EQ(prompter.Calls()[1].text, Question(dir.File("carl.kvk")));
    EXPECT_EQ(prompter.Calls()[1].buttons, kiv::BoxButtons::kYesNoDefaultNo);
    if (c.answer == BoxAnswer::kNo) { EXPECT_EQ(prompter.Calls().back().kind, "save"); }  // asked again
  }
}

// Without the OpenPGP component every OpenPGP command is off and says why;
// with it they are on.
TEST_F(KeyStorageWindow, OpenPgpCommandsFollowTheComponent) {
  // The eight OpenPGP actions are looked up by object name. tlbSavePublicPGP is the only one tied
  // to the pair list; the others follow the probe alone, on both lists. Without the component,
  // each one shows the same text as its tooltip and status tip.
  const char* names[] = {"mnPrivateImportPGP",    "mnPrivateExportPGP", "mnPrivateExportPubPGP",
                         "mnPublicKeysImportPGP", "mnPublicKeysExportToPGP", "tlbOpenPGP",
                         "tlbSavePGP",            "tlbSavePublicPGP"};
  for (bool present : {false, true}) {
    SCOPED_TRACE(present);
    // The probe is set before the window is built, and it is reset to null after the loop.
    kiv::SetOpenPgpProbe([present] { return present; });
    kiv::TFormKeyStorage form(texts, keys);
    for (int list : {1, 0}) {
      form.SelectList(list);
      for (const char* name : names) {
        QAction* a = form.findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        const bool pairOnly = std::string(name) == "tlbSavePublicPGP";
        EXPECT_EQ(a->isEnabled(), present && (list == 0 || !pairOnly)) << name;
        if (!present) {
          EXPECT_EQ(a->toolTip(), "T2805") << name;
          EXPECT_EQ(a->statusTip(), "T2805") << name;
        }
      }
    }
    // The private commands' popup menu must show its actions' tooltips, which is where the reason
    // appears while they are off.
    EXPECT_TRUE(form.PopupMenuPrivateCommands->toolTipsVisible());
  }
  kiv::SetOpenPgpProbe(nullptr);
}

// Why a key file did not load, by what the engine answered: cannot be
// read, not a key file, damaged, the password. A password that does not
// open a key pair's file is asked again.
TEST_F(KeyStorageWindow, KeyFileFailuresNameTheirReason) {
  // Each engine code maps to a reason on the line after the general failure text. kCannotOpen and
  // kReadError share one reason, kInvalidFormat, kDigestMismatch and kHeaderCheck each have their
  // own, and kNoMemory has another. The pair cases pass through the password dialog first,
  // accepted with BitBtnApply.
  const struct {
    StatusCode code;
    bool pair;
    const char* reason;
  } cases[] = {
      {zk::kCannotOpen, false, "T2806"},     {zk::kReadError, false, "T2806"},
      {zk::kInvalidFormat, false, "T2807"},  {zk::kDigestMismatch, true, "T2808"},
      {zk::kHeaderCheck, false, "T2810"},    {zk::kNoMemory, true, "T900"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    kiv::TFormKeyStorage form(texts, keys);
    form.SelectList(c.pair ? 0 : 1);
    keys->importResult = c.code;
    prompter.Clear();
    prompter.AnswerPath("/tmp/k.kvk");
    if (c.pair)
      OnDialog<kiv::TFormInputPass>([](kiv::TFormInputPass* d) {
        d->LabeledEditPass->setText("pw");
        d->BitBtnApply->click();
      });
    form.tlbOpenKeyFileClick();
    EXPECT_EQ(Texts(prompter).back(), QString("T1727\n") + c.reason);
  }
  // A wrong password: said so, asked again; the right one then loads. The
  // password dialog reads the program's texts.
  kiv::PublishProgramObjects(nullptr, texts, nullptr);
  kiv::TFormKeyStorage form(texts, keys);
  // On a pair import, kHeaderCheck counts as a wrong password: it shows one message and opens the
  // password dialog again.
  keys->importResult = zk::kHeaderCheck;
  keys->calls.clear();
  prompter.Clear();
  prompter.AnswerPath("/tmp/pair.kvk");
  // The outer handler queues the inner one before clicking Apply, so the inner handler runs once
  // the second password dialog's loop starts. By then the wrong-password message has been shown,
  // and the inner handler sets the engine to succeed.
  OnDialog<kiv::TFormInputPass>([this](kiv::TFormInputPass* d) {
    // The field is labelled as the password it is.
    QStringList labels;
    for (QLabel* l : d->findChildren<QLabel*>()) labels << l->text();
    EXPECT_EQ(labels, QStringList({"T601"}));
    d->LabeledEditPass->setText("wrong");
    OnDialog<kiv::TFormInputPass>([this](kiv::TFormInputPass* again) {
      EXPECT_EQ(Texts(prompter), std::vector<QString>({"T2809"}));
      keys->importResult = zk::kOk;
      again->LabeledEditPass->setText("right");
      again->BitBtnApply->click();
    });
    d->BitBtnApply->click();
  });
  form.mnLoadPrivateKeyClick();
  // Both attempts reach the storage, the wrong password first and then the right one. The messages
  // are the wrong-password text followed by the success text.
  EXPECT_EQ(keys->calls, std::vector<std::string>({"import /tmp/pair.kvk wrong", "import /tmp/pair.kvk right"}));
  EXPECT_EQ(Texts(prompter), std::vector<QString>({"T2809", "T1726"}));
  kiv::PublishProgramObjects(nullptr, nullptr, nullptr);
}

}  // namespace
