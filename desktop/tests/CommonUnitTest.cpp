// CommonUnit: both code-to-text tables row by row, the number and date
// formats on the fixture language (id N reads "T<N>"), the error boxes, and
// opening the key storage through its two password dialogs, and the rows of
// buttons at the foot of the dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <functional>
#include <memory>
#include <set>

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "desktop/AboutUnit.h"
#include "desktop/CarrierTextIds.h"
#include "desktop/TextIds.h"
#include "desktop/ClipboardCoderUnit.h"
#include "desktop/CommonUnit.h"
#include "desktop/ContainerTypeUnit.h"
#include "desktop/CopyFileUnit.h"
#include "desktop/EnvOptUnit.h"
#include "desktop/InputStringUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/KeyStorageUnit.h"
#include "desktop/OpenKeyStorageUnit.h"
#include "desktop/OpenWizardUnit.h"
#include "desktop/PassGenUnit.h"
#include "desktop/SecretParamsUnit.h"
#include "desktop/SecretPropertiesUnit.h"
#include "desktop/SecretTypeUnit.h"
#include "desktop/SelectRSAUnit.h"
#include "desktop/SetKeyStoragePassUnit.h"
#include "desktop/SignUnit.h"
#include "desktop/testing/FakeKeyStorage.h"
#include "desktop/testing/DesktopTestSupport.h"
#include "desktop/testing/FakeEngine.h"
#include "desktop/testing/FakePrompter.h"
#include "tests/support/StagingFolderTestSupport.h"
#include "tests/support/ZkTestSupport.h"
#include "zk5Status.h"

namespace {

using kiv::BoxIcon;

// Each test gets a new fake text resource and a FakePrompter whose Calls() the tests read back. A
// test changes the resource, as its `missing` set does, only for itself, because TearDown releases
// it.
struct Fixture : ::testing::Test {
  void SetUp() override {
    desktoptest::App();
    texts = new desktoptest::FakeTextRes();
  }
  void TearDown() override { texts->Release(); }
  desktoptest::FakeTextRes* texts;
  desktoptest::FakePrompter prompter;
};

using CommonUnit = Fixture;

// Each row pairs a status code with the text id its box must show. Several codes share an id: -13
// and -19 both give 903. A code without its own row falls back on 999, and that includes the
// positive 7. Any nonzero code returns false and shows exactly one box under the fixed caption
// with the error icon.
TEST_F(CommonUnit, ToolkitErrorTable) {
  const std::pair<StatusCode, int32_t> rows[] = {
      {-4, 900},   {-6, 901},   {-7, 902},   {-13, 903},  {-19, 903},  {-14, 904},
      {-15, 905},  {-18, 906},  {-22, 907},  {-101, 908}, {-103, 909}, {-104, 910},
      {-105, 911}, {-402, 912}, {-10, 914},  {-1, 999},   {-2, 999},   {-5, 999},
      {-102, 999}, {-106, 999}, {-401, 999}, {7, 999},
  };
  for (auto [code, id] : rows) {
    SCOPED_TRACE(code);
    // The prompter is cleared for each row, so Calls()[0] is this row's box and the size check
    // catches a second box.
    prompter.Clear();
    EXPECT_FALSE(kiv::ShowToolkitError(nullptr, texts, code, "Saving"));
    ASSERT_EQ(prompter.Calls().size(), 1u);
    EXPECT_EQ(prompter.Calls()[0].text, "Saving\n T" + QString::number(id));
    EXPECT_EQ(prompter.Calls()[0].caption, "Kivora 1.01");
    EXPECT_EQ(prompter.Calls()[0].icon, BoxIcon::kError);
  }
  // Zero is success: ShowToolkitError returns true and shows no box at all.
  prompter.Clear();
  EXPECT_TRUE(kiv::ShowToolkitError(nullptr, texts, 0, "Saving"));
  EXPECT_TRUE(prompter.Calls().empty());
}

// ShowKeyStorageError has two shapes. Its own codes show the bare text under the caption given.
// Any other code is handed to the toolkit table, with that caption turned into the prefix and the
// fixed caption used instead.
TEST_F(CommonUnit, KeyStorageErrorTable) {
  // The storage's own codes: the text alone under the given caption.
  const std::pair<StatusCode, int32_t> own[] = {{-14, 1900}, {-103, 1900}, {-15, 1901},
                                                {-18, 1902}, {-22, 1903},  {-101, 1904},
                                                {-104, 1905}, {-105, 1906}};
  for (auto [code, id] : own) {
    SCOPED_TRACE(code);
    prompter.Clear();
    EXPECT_FALSE(kiv::ShowKeyStorageError(nullptr, texts, code, "Keys"));
    ASSERT_EQ(prompter.Calls().size(), 1u);
    EXPECT_EQ(prompter.Calls()[0].text, "T" + QString::number(id));
    EXPECT_EQ(prompter.Calls()[0].caption, "Keys");
  }
  // Every other code as a toolkit error, the caption as its prefix.
  const std::pair<StatusCode, int32_t> other[] = {{-4, 900}, {-19, 903}, {-402, 912}, {-3, 999}};
  // These codes take the toolkit table's ids. For example, -19 gives 903 as in the first test, and
  // -3, which is in neither table, gives 999.
  for (auto [code, id] : other) {
    SCOPED_TRACE(code);
    prompter.Clear();
    EXPECT_FALSE(kiv::ShowKeyStorageError(nullptr, texts, code, "Keys"));
    ASSERT_EQ(prompter.Calls().size(), 1u);
    EXPECT_EQ(prompter.Calls()[0].text, "Keys\n T" + QString::number(id));
    EXPECT_EQ(prompter.Calls()[0].caption, "Kivora 1.01");
  }
  EXPECT_TRUE(kiv::ShowKeyStorageError(nullptr, texts, 0, "Keys"));
}

// A text listed in `missing`, and any text asked of a null resource, reads as an empty string. The
// box is still shown: its text ends after the newline and space where 999's text would be.
TEST_F(CommonUnit, MissingTextShowsEmptyButTheBoxStillShows) {
  texts->missing = {999};
  EXPECT_EQ(kiv::GetResText(texts, 999), "");
  EXPECT_EQ(kiv::GetResText(texts, 5), "T5");
  EXPECT_EQ(kiv::GetResText(nullptr, 5), "");
  EXPECT_FALSE(kiv::ShowToolkitError(nullptr, texts, -1, "P"));
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, "P\n ");
}

// kCannotOpen while the staging folder is refused names that folder and
// the reason instead of text 908; once the folder is usable, 908 again.
TEST_F(CommonUnit, RefusedStagingFolderIsNamed) {
  // The scope gives two paths built on the temporary dir: `staging`, the folder the message must
  // name, and `elsewhere`, a target for the symlink.
  zktest::TempDir dir;
  zktest::StagingFolderScope scope(dir);
  const std::string &elsewhere = scope.elsewhere, &staging = scope.staging;
  // Each call clears the prompter and shows kCannotOpen with an empty prefix. It returns the first
  // box's text, or an empty string when nothing was shown. The empty prefix is why each expected
  // text starts with "\n ".
  auto shown = [&] {
    prompter.Clear();
    EXPECT_FALSE(kiv::ShowToolkitError(nullptr, texts, zk::kCannotOpen, QString()));
    return prompter.Calls().empty() ? QString() : prompter.Calls()[0].text;
  };
  // The named form is text 920, then the staging path on its own line, then the reason's text,
  // which each case appends.
  const QString named = "\n T920\n " + QString::fromStdString(staging) + "\n ";
  // A symlink at the staging path is refused with reason text 921.
  ASSERT_EQ(symlink(elsewhere.c_str(), staging.c_str()), 0);
  EXPECT_EQ(shown(), named + "T921");
  ASSERT_EQ(unlink(staging.c_str()), 0);
  // A plain file at the staging path is refused with reason text 923.
  zktest::WriteFile(staging, {'x'});
  EXPECT_EQ(shown(), named + "T923");
  ASSERT_EQ(unlink(staging.c_str()), 0);
  // Only root can hand the folder to another owner, uid 4321, to get reason 922. Other users skip
  // this case.
  if (getuid() == 0) {
    ASSERT_EQ(mkdir(staging.c_str(), 0700), 0);
    ASSERT_EQ(chown(staging.c_str(), 4321, 4321), 0);
    EXPECT_EQ(shown(), named + "T922");
    ASSERT_EQ(rmdir(staging.c_str()), 0);
  }
  EXPECT_EQ(shown(), "\n T908");  // missing: made when it is needed
  // A 0700 directory owned by the running user is usable, so the plain 908 text returns.
  ASSERT_EQ(mkdir(staging.c_str(), 0700), 0);
  EXPECT_EQ(shown(), "\n T908");
}

// Every refused variant the engine names has its own text, told apart from
// its format's other refusals; a variant without a row falls back on its
// format's text, a format without rows on the unknown-format text.
TEST(CarrierRefusals, EachVariantHasItsOwnText) {
  // A variant's format is its code divided by 100, so format * 100 + 99 in the second loop is a
  // variant of that format with no row of its own.
  const int32_t variants[] = {zk::kBmpRle, zk::kBmpBitFields, zk::kBmpPalette, zk::kBmpTopDown,
                              zk::kPngAfterEnd, zk::kJpegExifFirst, zk::kJpegXmpFirst, zk::kJpegNoJfif,
                              zk::kTextUtf16, zk::kTextControl, zk::kWaveExtensible, zk::kWaveFloat,
                              zk::kWaveAdpcm, zk::kWaveManyChannels, zk::kWaveCompressed,
                              zk::kZipDataDescriptor, zk::kZip64};
  // Every text id seen goes into one set. A failed insert, where second is false, means two
  // variants or fallbacks share a text, and the failure names the value.
  std::set<int32_t> texts;
  for (int32_t v : variants) {
    const int32_t format = v / 100;
    const int32_t text = kiv::CarrierRefusalTextId(format, v);
    // Each variant's text must differ from its format's fallback and from the general bad-format
    // text.
    EXPECT_NE(text, kiv::CarrierRefusalTextId(format, zk::kCarrierNotRecognised)) << v;
    EXPECT_NE(text, kiv::txt::kErrBadFormat) << v;
    EXPECT_TRUE(texts.insert(text).second) << v;
  }
  // Each format's fallback goes into the same set, so it must differ from every variant text and
  // from every other format's fallback. A variant without a row must land on it.
  for (int32_t format : {zk::kFormatBMP, zk::kFormatPNG, zk::kFormatJPEG, zk::kFormatGIF, zk::kFormatText,
                         zk::kFormatWAVE, zk::kFormatMP3, zk::kFormatZIP}) {
    const int32_t other = kiv::CarrierRefusalTextId(format, zk::kCarrierNotRecognised);
    EXPECT_NE(other, kiv::txt::kErrBadFormat) << format;
    EXPECT_TRUE(texts.insert(other).second) << format;
    EXPECT_EQ(kiv::CarrierRefusalTextId(format, format * 100 + 99), other) << format;
  }
  // The secret-file format has no rows, so even its fallback is the general bad-format text.
  EXPECT_EQ(kiv::CarrierRefusalTextId(zk::kFormatSecretFile, zk::kCarrierNotRecognised), kiv::txt::kErrBadFormat);
}

// Digits go in threes from the right with a space between groups. Any negative value gives an
// empty string. INT64_MAX, with 19 digits, makes seven groups, the first of one digit.
TEST(Formats, GroupedNumber) {
  const std::pair<int64_t, const char*> rows[] = {
      {0, "0"},           {1, "1"},         {999, "999"},           {1000, "1 000"},
      {12345, "12 345"},  {100000, "100 000"}, {1234567, "1 234 567"},
      {-1, ""},           {-1234, ""},
      {INT64_MAX, "9 223 372 036 854 775 807"},
  };
  for (auto [v, s] : rows) EXPECT_EQ(kiv::FormatGroupedNumber(v), s) << v;
}

// A menu text as a title: mnemonic marks and a trailing ellipsis go, a
// doubled "&" stays one.
TEST(Formats, PlainMenuText) {
  // "Trailing &" loses the lone mark and the space before it. "&&&Both" turns the first pair into
  // one literal "&" and drops the third as a mark, which gives "&Both".
  const std::pair<const char*, const char*> cases[] = {
      {"&Get file...", "Get file"}, {"&Contents", "Contents"}, {"E&xit", "Exit"},
      {"Salt && Pepper", "Salt & Pepper"}, {"Plain", "Plain"}, {"", ""},
      {"Trailing &", "Trailing"}, {"P&roperties\xe2\x80\xa6", "Properties"}, {"&&&Both", "&Both"},
  };
  // Input and expected output are both read with fromUtf8, so the multibyte case is compared in
  // the same encoding.
  for (auto [in, out] : cases) {
    const QString text = QString::fromUtf8(in);
    EXPECT_EQ(kiv::PlainMenuText(text), QString::fromUtf8(out)) << in;
  }
}

// Values below ten get a leading zero. 10 and 59 pass through unchanged.
TEST(Formats, TwoDigits) {
  EXPECT_EQ(kiv::TwoDigits(0), "00");
  EXPECT_EQ(kiv::TwoDigits(9), "09");
  EXPECT_EQ(kiv::TwoDigits(10), "10");
  EXPECT_EQ(kiv::TwoDigits(59), "59");
}

// The calendar record's year counts from 1900, so 126 gives 2026 and 99 gives 1999. Its month
// counts from 0 and names text 1108 + month, so 1108 is January and 1119 is December. Day, hour,
// minute and second follow, each written with two digits.
TEST_F(CommonUnit, DateOverAllTwelveMonths) {
  for (int32_t month = 0; month < 12; ++month) {
    zk::CalendarTime t{126, month, 3, 7, 5, 9};
    EXPECT_EQ(kiv::FormatTmDateTime(texts, t),
              "03 T" + QString::number(1108 + month) + " 2026T1120, 07:05:09");
  }
  zk::CalendarTime t{99, 11, 31, 23, 59, 58};
  EXPECT_EQ(kiv::FormatTmDateTime(texts, t), "31 T1119 1999T1120, 23:59:58");
  // The 16-bit record carries the year as written and counts months from 1:
  // April reads the same month name as the calendar record's 3.
  zk::PgpCalendarTime s{2026, 4, 0, 17, 12, 0, 1, 0};
  EXPECT_EQ(kiv::FormatSystemDateTime(texts, s), "17 T1111 2026T1120, 12:00:01");
  // December, written as 12, reaches 1119, the last id of the run.
  zk::PgpCalendarTime dec{2026, 12, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(kiv::FormatSystemDateTime(texts, dec), "01 T1119 2026T1120, 00:00:00");
}

// The rows come in pairs, the two ends of each band: 0–4, 5–14, 15–29, 30–49, 50–74 and 75–100.
// Each band has its own colour, and the checks pin both edges.
TEST(Formats, QualityGaugeColours) {
  const std::pair<int, QColor> rows[] = {
      {0, QColor(0xff, 0, 0)},    {4, QColor(0xff, 0, 0)},    {5, QColor(0xb0, 0, 0)},
      {14, QColor(0xb0, 0, 0)},   {15, QColor(0xff, 0xff, 0)}, {29, QColor(0xff, 0xff, 0)},
      {30, QColor(0xe0, 0xe0, 0)}, {49, QColor(0xe0, 0xe0, 0)}, {50, QColor(0, 0xff, 0)},
      {74, QColor(0, 0xff, 0)},   {75, QColor(0, 0xb0, 0)},   {100, QColor(0, 0xb0, 0)},
  };
  for (auto [q, c] : rows) EXPECT_EQ(kiv::QualityGaugeColour(q), c) << q;
}

// Runs f on the modal dialog once it shows.
template <class Form>
void OnDialog(std::function<void(Form*)> f) {
  // singleShot(0) queues f until the event loop runs, which the modal dialog's own loop does.
  // OnDialog must therefore be called before the call that opens the dialog.
  QTimer::singleShot(0, [f] {
    auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    f(form);
  });
}

// This fixture adds a started fake driver. `keys` receives what OpenKeyStorage hands out, and it
// stays null when nothing was opened.
struct KeyStorage : Fixture {
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(zktest::LoadToolkit("zk5cipher"));  // cipher.SetPassword for the gauge
    driver = new desktoptest::FakeDriver();
    driver->Start();
  }
  void TearDown() override {
    // `keys` is released only when a test got one; the driver's reference is always released.
    if (keys) keys->Release();
    driver->Release();
    Fixture::TearDown();
  }
  desktoptest::FakeDriver* driver;
  zk::IKeysCtrl* keys = nullptr;
};

// A non-ASCII password must reach the storage's open as the same UTF-8 bytes that were typed.
TEST_F(KeyStorage, ExistingStorageAsksItsPasswordOnceOnly) {
  OnDialog<kiv::TFormOpenKeyStorage>([](kiv::TFormOpenKeyStorage* f) {
    EXPECT_EQ(f->windowTitle(), "T1601");
    EXPECT_EQ(f->LabeledEditPasswd->echoMode(), QLineEdit::Password);
    f->LabeledEditPasswd->setText("p\xc3\xa4ss");
    f->BitBtnApply->click();
  });
  EXPECT_TRUE(kiv::OpenKeyStorage(nullptr, texts, driver, keys));
  EXPECT_EQ(keys, driver->keys);
  EXPECT_EQ(driver->keys->opened, (std::vector<std::string>{"p\xc3\xa4ss"}));
  // A second key tool asks for no password.
  EXPECT_TRUE(kiv::OpenKeyStorage(nullptr, texts, driver, keys));
  // With `keys` already set, the second call neither asks again nor reopens. The driver handed the
  // storage out once and open ran once.
  EXPECT_EQ(driver->keysHandedOut, 1);
  EXPECT_EQ(driver->keys->opened.size(), 1u);
}

TEST_F(KeyStorage, WrongPasswordShowsTheErrorAndLeavesItClosed) {
  // The fake's open fails with kTooMuch. That failure is shown as a toolkit error whose prefix is
  // the dialog's title text followed by ": ".
  driver->keys->openResult = zk::kTooMuch;
  OnDialog<kiv::TFormOpenKeyStorage>([](kiv::TFormOpenKeyStorage* f) {
    f->LabeledEditPasswd->setText("wrong");
    f->BitBtnApply->click();
  });
  EXPECT_FALSE(kiv::OpenKeyStorage(nullptr, texts, driver, keys));
  EXPECT_EQ(keys, nullptr);
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, "T1601: \n T905");
  // The reference taken for the failed attempt is given back, leaving only the driver's own.
  EXPECT_EQ(driver->keys->GetRefCount(), 1);  // released again
}

// A password that does not open the storage (its header, -13) is said so
// and asked again; the right one then opens it. A cancel then ends it.
TEST_F(KeyStorage, WrongPasswordIsAskedAgain) {
  driver->keys->openResult = zk::kAccessDenied;
  // The inner OnDialog is queued before the first click, so it runs on the dialog shown again
  // after the refusal. By then exactly one box, 2803 under title 1601, has been shown. The fake is
  // switched to kOk before the right password is applied.
  OnDialog<kiv::TFormOpenKeyStorage>([this](kiv::TFormOpenKeyStorage* f) {
    f->LabeledEditPasswd->setText("wrong");
    OnDialog<kiv::TFormOpenKeyStorage>([this](kiv::TFormOpenKeyStorage* again) {
      ASSERT_EQ(prompter.Calls().size(), 1u);
      EXPECT_EQ(prompter.Calls()[0].text, "T2803");
      EXPECT_EQ(prompter.Calls()[0].caption, "T1601");
      EXPECT_EQ(prompter.Calls()[0].icon, kiv::BoxIcon::kError);
      driver->keys->openResult = zk::kOk;
      again->LabeledEditPasswd->setText("right");
      again->BitBtnApply->click();
    });
    f->BitBtnApply->click();
  });
  EXPECT_TRUE(kiv::OpenKeyStorage(nullptr, texts, driver, keys));
  EXPECT_EQ(keys, driver->keys);
  // Both passwords were passed to open, in the order typed, and no further box followed the
  // success.
  EXPECT_EQ(driver->keys->opened, (std::vector<std::string>{"wrong", "right"}));
  EXPECT_EQ(prompter.Calls().size(), 1u);
}

TEST_F(KeyStorage, WrongPasswordThenCancelLeavesItClosed) {
  driver->keys->openResult = zk::kAccessDenied;
  OnDialog<kiv::TFormOpenKeyStorage>([](kiv::TFormOpenKeyStorage* f) {
    f->LabeledEditPasswd->setText("wrong");
    // Cancelling the second ask ends the attempt. Only the first password was tried, and the
    // reference is back to the driver's one.
    OnDialog<kiv::TFormOpenKeyStorage>([](kiv::TFormOpenKeyStorage* again) { again->BitBtnCancel->click(); });
    f->BitBtnApply->click();
  });
  EXPECT_FALSE(kiv::OpenKeyStorage(nullptr, texts, driver, keys));
  EXPECT_EQ(keys, nullptr);
  EXPECT_EQ(driver->keys->opened, (std::vector<std::string>{"wrong"}));
  EXPECT_EQ(driver->keys->GetRefCount(), 1);
}

TEST_F(KeyStorage, CancelOpensNothing) {
  // Cancel on the first ask means open is never called and no reference is kept.
  OnDialog<kiv::TFormOpenKeyStorage>([](kiv::TFormOpenKeyStorage* f) { f->BitBtnCancel->click(); });
  EXPECT_FALSE(kiv::OpenKeyStorage(nullptr, texts, driver, keys));
  EXPECT_TRUE(driver->keys->opened.empty());
  EXPECT_EQ(driver->keys->GetRefCount(), 1);
}

TEST_F(KeyStorage, NewStorageRefusesMismatchAndEmptyPasswords) {
  // With no storage yet, OpenKeyStorage shows the set-password dialog, title 1602, instead of the
  // open dialog. All the clicks below run inside that dialog's modal loop.
  driver->keys->exists = false;
  OnDialog<kiv::TFormSetKeyStoragePass>([this](kiv::TFormSetKeyStoragePass* f) {
    EXPECT_EQ(f->windowTitle(), "T1602");
    // Both empty: refused with its own text (the engine would refuse it).
    f->BitBtnApply->click();
    // Different: text 611, both edits emptied to type them again.
    f->LabeledEditPasswd->setText("one");
    f->LabeledEditConfirm->setText("two");
    f->BitBtnApply->click();
    EXPECT_EQ(f->LabeledEditPasswd->text(), "");
    EXPECT_EQ(f->LabeledEditConfirm->text(), "");
    EXPECT_TRUE(f->isVisible());
    // The two refusals showed text 616 and then 611. The dialog stayed open with both edits
    // emptied, and neither password reached the storage.
    ASSERT_EQ(prompter.Calls().size(), 2u);
    EXPECT_EQ(prompter.Calls()[0].text, "T616");
    EXPECT_EQ(prompter.Calls()[1].text, "T611");
    EXPECT_EQ(prompter.Calls()[1].caption, "T1602");
    // Typed again, Enter in the confirmation edit accepts matching ones.
    f->LabeledEditPasswd->setText("one");
    f->LabeledEditConfirm->setText("one");
    emit f->LabeledEditConfirm->returnPressed();
  });
  EXPECT_TRUE(kiv::OpenKeyStorage(nullptr, texts, driver, keys));
  // Only the accepted password was passed to open; the refused attempts never reached the storage.
  EXPECT_EQ(driver->keys->opened, (std::vector<std::string>{"one"}));
}

TEST_F(KeyStorage, PasswordEditsHoldFiftySixBytes) {
  // The dialog is built without being shown, so its edits can be driven directly.
  kiv::TFormOpenKeyStorage f(texts);
  // textEdited comes from typing; the limit keeps whole characters.
  QString s(60, 'a');
  f.LabeledEditPasswd->setText(s);
  // setText alone does not cut the text; the limit is applied when textEdited is emitted. Sixty
  // ASCII bytes are cut to 56.
  emit f.LabeledEditPasswd->textEdited(f.LabeledEditPasswd->text());
  EXPECT_EQ(f.LabeledEditPasswd->text().toUtf8().size(), 56);
  QString wide = QString::fromUtf8("\xc3\xa4").repeated(30);  // 60 bytes
  f.LabeledEditPasswd->setText(wide);
  emit f.LabeledEditPasswd->textEdited(wide);
  EXPECT_EQ(f.LabeledEditPasswd->text().toUtf8().size(), 56);
  // Thirty two-byte characters make 60 bytes. They are cut to 28 characters, 56 bytes, rather than
  // split inside a character.
  EXPECT_EQ(f.LabeledEditPasswd->text().size(), 28);
}

// The row holding a dialog's button `name`, left to right: "|" for the
// stretch, else each widget's object name; a push button's name is followed
// by what Enter does with it: "*" the default button, "-" never, nothing
// when it is pressed while it has the focus.
std::string RowOf(QDialog* dialog, const char* name) {
  auto* button = dialog->findChild<QPushButton*>(name);
  // A missing button is returned as text, so the mismatch shows in the EXPECT_EQ message and does
  // not crash.
  if (!button) return "no button " + std::string(name);
  // The row is the first horizontal layout that holds the button directly. "no row" means none of
  // them does.
  for (auto* row : dialog->findChildren<QHBoxLayout*>()) {
    if (row->indexOf(button) < 0) continue;
    std::string out;
    for (int i = 0; i < row->count(); ++i) {
      if (!out.empty()) out += ' ';
      QWidget* w = row->itemAt(i)->widget();
      // An item with no widget shows as "|" if it is a spacer and "?" otherwise, for example a
      // nested layout.
      if (!w) {
        out += row->itemAt(i)->spacerItem() ? "|" : "?";
        continue;
      }
      out += w->objectName().toStdString();
      // The default button gets "*". An auto-default button gets nothing, since Enter presses it
      // only while it has the focus. A button that is neither gets "-".
      if (auto* b = qobject_cast<QPushButton*>(w))
        out += b->isDefault() ? "*" : b->autoDefault() ? "" : "-";
    }
    return out;
  }
  return "no row";
}

TEST(DialogButtons, RowsOrderAndEnter) {
  desktoptest::App();
  ASSERT_TRUE(zktest::LoadToolkit("zk5cipher"));  // the quality gauges
  auto* driver = new desktoptest::FakeToolDriver();
  auto* keys = new desktoptest::FakeKeyStorage();
  auto* params = new desktoptest::FakeAppParam();
  zk::ITextRes* t = driver->texts;
  // Zero-initialised properties and time fill the constructors' arguments; only the button rows
  // are checked.
  const zk::SecretProperties props{};
  const zk::PgpCalendarTime when{};
  struct Case {
    std::function<QDialog*()> make;
    const char* button;
    const char* row;
  };
  const Case cases[] = {
      {[t] { return new kiv::TFormOpenKeyStorage(t); }, "BitBtnApply",
       "| BitBtnApply* BitBtnCancel"},
      {[t] { return new kiv::TFormSetKeyStoragePass(t); }, "BitBtnApply",
       "| BitBtnApply- BitBtnCancel-"},
      {[t] { return new kiv::TFormNewPassword("T", t); }, "BitBtnAccept",
       "| BitBtnAccept- BitBtnCancel-"},
      {[] { return new kiv::TFormInputPass("T"); }, "BitBtnApply", "| BitBtnApply- BitBtnCancel-"},
      {[t] { return new kiv::TFormRSAKeyParam(t); }, "BitBtnAccept",
       "| BitBtnAccept- BitBtnCancel-"},
      {[t, when] { return new kiv::TFormPgpKeyInfo(t, true, 1024, when, "u"); }, "BitBtnAccept",
       "| BitBtnAccept- BitBtnCancel-"},
      {[] { return new kiv::TFormInputString("x", "T", "C", "A"); }, "BitBtnApply",
       "| BitBtnApply BitBtnCancel"},
      {[t] { return new kiv::TFormSelectDir(t); }, "BitBtnApply", "| BitBtnApply BitBtnCancel"},
      {[t, keys] { return new kiv::TFormSelectRSA(t, keys); }, "BitBtnAccept",
       "| BitBtnAccept BitBtnCancel"},
      {[t, keys] { return new kiv::TFormKeyStorage(t, keys); }, "BitBtnClose",
       "BitBtnChngPass- | BitBtnClose-"},
      {[t, keys] { return new kiv::TFormSignCreate(t, keys); }, "BitBtnClose",
       "| BitBtnCreate- BitBtnClose-"},
      {[t, keys] { return new kiv::TFormCheckSign(t, keys); }, "BitBtnClose",
       "| BitBtnCheck- BitBtnClose-"},
      {[t, driver] { return new kiv::TFormClipboardCoder(t, driver); }, "BitBtnClose",
       "BitBtnEncode- BitBtnDecode- | BitBtnClose-"},
      {[t, params, driver] { return new kiv::TFormEnvOpt(params, t, driver, QFont()); },
       "BitBtnClose", "| BitBtnClose-"},
      {[t, params] { return new kiv::TFormPasswdGen(t, params); }, "BitBtnClose",
       "| BitBtnClose"},
      {[t, &props] { return new kiv::TFormSecretProperties(t, "/a.kvs", props); }, "BitBtnClose",
       "| BitBtnClose"},
      {[t] { return new kiv::TFormAbout(t); }, "BitBtnClose", "| BitBtnClose"},
      {[t, params] { return new kiv::TFormWarning(t, params, 1); }, "BitBtnClose",
       "CheckBoxNotShow | BitBtnClose"},
      {[t] { return new kiv::TCopyFileForm(t, "/in", "1", 1, "/out", "2", 2); }, "BitBtnYes",
       "BitBtnYes BitBtnYesAll BitBtnNo BitBtnNoAll BitBtnCancel"},
      {[t] { return new kiv::TFormSecretType(t, 1); }, "BitBtnNext",
       "| BitBtnPrev BitBtnNext* BitBtnCancel"},
  };
  for (const Case& c : cases) {
    // The dialogs are never shown. Each is deleted at the end of its iteration, before the fakes
    // they were given are released below.
    std::unique_ptr<QDialog> d(c.make());
    SCOPED_TRACE(d->objectName().toStdString());
    EXPECT_EQ(RowOf(d.get(), c.button), c.row);
  }
  params->Release();
  keys->Release();
  driver->Release();
}

}  // namespace

namespace {

// Where the hand is when each dialog shows, and where Tab goes from its
// password field: to the next field (the confirmation where there is one),
// never to the generator button beside it.
TEST(DialogFocus, OnShowAndTabFromThePassword) {
  desktoptest::App();
  ASSERT_TRUE(zktest::LoadToolkit("zk5cipher"));  // the quality gauges
  auto* driver = new desktoptest::FakeToolDriver();
  auto* keys = new desktoptest::FakeKeyStorage();
  zk::ITextRes* t = driver->texts;
  struct Case {
    std::function<QDialog*()> make;
    const char* focus;     // the widget with the focus on show
    const char* password;  // the password edit, or null
    const char* tabTo;     // where Tab goes from it
  };
  const Case cases[] = {
      {[t] { return new kiv::TFormSecretType(t, 1); }, "ListViewTypes", nullptr, nullptr},
      {[t] { return new kiv::TContainerTypeForm(t, 2, true); }, "ListViewContTypes", nullptr, nullptr},
      {[t, driver] { return new kiv::TFormSecretParams(t, driver, nullptr, 2, 1, 0); }, "EditPasswd",
       "EditPasswd", "EditPassConfirm"},
      {[t, keys] { return new kiv::TFormSelectRSA(t, keys); }, "ListViewKeys", nullptr, nullptr},
      {[t] { return new kiv::TFormSetKeyStoragePass(t); }, "LabeledEditPasswd", "LabeledEditPasswd",
       "LabeledEditConfirm"},
      {[t] { return new kiv::TFormNewPassword("T", t); }, "LabeledEditPass", "LabeledEditPass",
       "LabeledEditConfirm"},
      {[t] { return new kiv::TFormOpenKeyStorage(t); }, "LabeledEditPasswd", "LabeledEditPasswd",
       "BitBtnApply"},
      {[] { return new kiv::TFormInputPass("T"); }, "LabeledEditPass", "LabeledEditPass", "BitBtnApply"},
      {[t] { return new kiv::TFormOpenWizard(t, 1, 1, 1, "/a.kvs"); }, "LabeledEditPasswd",
       "LabeledEditPasswd", "BitBtnPrev"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QDialog> d(c.make());
    SCOPED_TRACE(d->objectName().toStdString());
    // The dialog is shown and activated, and the test waits until it is active before reading the
    // application's focus widget.
    d->show();
    d->activateWindow();
    QApplication::setActiveWindow(d.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    QWidget* f = QApplication::focusWidget();
    // A null focus is printed as "(none)", so the failure message says so instead of failing to
    // compare.
    EXPECT_EQ(f ? f->objectName().toStdString() : std::string("(none)"), c.focus);
    // The window's own choice too (a window system may activate it later,
    // when the first of the chain takes the focus): never the generator.
    EXPECT_NE(d->focusWidget(), nullptr);
    if (d->focusWidget()) {
      EXPECT_NE(d->focusWidget()->objectName(), "sbGenPass");
    }
    if (c.password) {
      auto* edit = d->findChild<QWidget*>(c.password);
      ASSERT_NE(edit, nullptr);
      // The focus is given as if by Tab, then a real Tab key press moves it along the chain, and
      // the new focus is read back.
      edit->setFocus(Qt::TabFocusReason);
      QTest::keyClick(edit, Qt::Key_Tab);
      f = QApplication::focusWidget();
      EXPECT_EQ(f ? f->objectName().toStdString() : std::string("(none)"), c.tabTo);
    }
    // Each dialog is hidden before the next case shows its own.
    d->hide();
  }
  keys->Release();
  driver->Release();
}

// Password and confirmation that differ: the box, then both emptied and the
// first edit focused to type them again.
TEST(DialogFocus, DifferingPasswordsAreTypedAgain) {
  desktoptest::App();
  ASSERT_TRUE(zktest::LoadToolkit("zk5cipher"));
  auto* driver = new desktoptest::FakeToolDriver();
  desktoptest::FakePrompter prompter;
  kiv::TFormNewPassword d("T", driver->texts);
  d.show();
  QApplication::setActiveWindow(&d);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  d.LabeledEditPass->setText("first");
  d.LabeledEditConfirm->setText("frist");
  // The focus starts in the confirmation, so the last check shows that it is moved back to the
  // first edit.
  d.LabeledEditConfirm->setFocus();
  d.BitBtnAccept->click();
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, "T611");
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.LabeledEditPass->text(), "");
  EXPECT_EQ(d.LabeledEditConfirm->text(), "");
  // After the refusal the dialog stays open, both edits are empty, and the first edit holds the
  // focus to be typed again.
  EXPECT_EQ(QApplication::focusWidget(), d.LabeledEditPass);
  driver->Release();
}

}  // namespace
