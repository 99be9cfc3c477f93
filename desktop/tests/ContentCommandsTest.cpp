// The commands on a shown message and on a one-file secret, on the fake
// engine and the "T<N>" language: the clipboard commands and the saved
// flag, Find and Replace, reading and writing text files, the one-file
// view, Add and Get, the file-type icon cache, the file manager button;
// and pictures of the message and file views with content in them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <sys/stat.h>

#include "desktop/AboutUnit.h"
#include "desktop/CommonUnit.h"
#include "desktop/ExplorerExtUnit.h"
#include "desktop/KivEvent.h"
#include "desktop/MainFormUnit.h"
#include "desktop/MessageCommandsUnit.h"
#include "desktop/OneFileUnit.h"
#include "desktop/WaitHourglassUnit.h"
#include "desktop/testing/OpenSecretTestSupport.h"
#include "desktop/testing/DesktopTestSupport.h"
#include "desktop/testing/FakeEngine.h"
#include "desktop/testing/FakeSecret.h"
#include "desktop/testing/FakePrompter.h"
#include "tests/support/ZkTestSupport.h"

namespace {

using kiv::BoxIcon;

// Reads the whole file as raw bytes, so line ends and UTF-8 come back exactly as written; a
// missing file gives an empty string because the failed stream yields no characters.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A lookup that knows a few extensions and counts what it was asked.
struct FakeTypes {
  // The returned lambda captures this, so the FakeTypes must outlive any cache built on it. Each
  // call records the extension exactly as passed, which lets tests see how the cache folds case
  // and dots. An unknown extension returns a default look with found false.
  kiv::ExtensionLookup Lookup() {
    return [this](const QString& ext) {
      asked.push_back(ext);
      kiv::ExtensionLook look;
      auto it = known.find(ext);
      if (it == known.end()) return look;
      look.description = it->second;
      // "noicon" is found and described but left without an icon, to exercise the cache's
      // generic-icon fallback.
      if (ext != "noicon") look.icon = QApplication::style()->standardIcon(QStyle::SP_DriveCDIcon);
      look.found = true;
      return look;
    };
  }
  // Keys are lower case without a dot, so a hit here shows the cache passed the folded form.
  std::map<QString, QString> known{{"txt", "Plain text document"}, {"pdf", "PDF document"},
                                   {"noicon", "A type without a picture"}};
  // Every extension asked, in order and with repeats, so a second lookup of the same miss shows as
  // a second entry.
  std::vector<QString> asked;
};

// Builds and shows a main form on a fake driver with FakeTypes as its file-type lookup; each test
// then shows one secret through ShowMessage or ShowFile and drives it by command name.
struct Content : ::testing::Test {
  void SetUp() override {
    desktoptest::App();
    kiv::SetSilent(true);
    driver = new desktoptest::FakeDriver();
    auto& v = driver->params->values;
    // Each listed parameter exists but is empty, then systray is set to "0"; these must be in
    // place before FormCreate reads them.
    for (const char* n : {"top", "left", "width", "height", "hash", "cipher", "copy_container",
                          "count_of_files_reopen", "systray"})
      v[n] = "";
    v["systray"] = "0";
    form = std::make_unique<kiv::TMainForm>(std::vector<std::string>{"-s"});
    form->FormCreate(desktoptest::FakeSource(driver));
    // The cache is replaced after FormCreate, so file-type lookups from here on go to FakeTypes
    // and its asked list.
    form->ExplorerExt() = kiv::kvTExplorerExt(types.Lookup());
    form->show();
    desktoptest::Drain();
  }
  void TearDown() override {
    // Faults are global and are cleared for the next test; the form is destroyed before the test's
    // references to the secret and driver are released.
    kiv::SetTextFileFaults({});
    form.reset();
    if (secret) secret->Release();
    driver->Release();
  }
  // The test keeps one reference on the secret, dropped in TearDown or by a test that closes it;
  // right after showing, the model must report saved.
  void ShowMessage(const std::string& text) {
    secret = new desktoptest::FakeSecret();
    secret->AddRef();
    message = new desktoptest::FakeMessage();
    message->text = text;
    form->ShowSecret(secret, message, kiv::OpenKind::kMessage, "/tmp/m.kvs");
    ASSERT_TRUE(form->Model().Saved());
  }
  // fill runs before ShowSecret, so the one-file view is built from the name and info it sets; the
  // file is returned so a test can change its results later.
  desktoptest::FakeFile* ShowFile(std::function<void(desktoptest::FakeFile&)> fill = nullptr) {
    secret = new desktoptest::FakeSecret();
    secret->AddRef();
    file = new desktoptest::FakeFile();
    if (fill) fill(*file);
    form->ShowSecret(secret, file, kiv::OpenKind::kFile, "/tmp/f.kvs");
    return file;
  }
  // The anchor goes to from and the cursor to to, so from greater than to gives a backward
  // selection.
  void Select(int from, int to) {
    QTextCursor c = form->Memo().textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    form->Memo().setTextCursor(c);
  }
  // Qt's selectedText turns a line break into U+2029, one character like "\n", so its length still
  // matches toPlainText.
  QString Selected() const { return form->Memo().textCursor().selectedText(); }
  QString Text() const { return form->Memo().toPlainText(); }
  // Runs a command the way its menu item would, through the form's action of that name.
  void Run(const char* item) { form->Action(item)->trigger(); }
  // Column 1 of a top-level row is the value cell of the file view.
  QString Cell(int row) const { return form->FileRows().topLevelItem(row)->text(1); }
  // Only the message boxes among the prompter's calls, in order, so tests can check exactly which
  // error texts appeared.
  std::vector<QString> Boxes() const {
    std::vector<QString> texts;
    for (const auto& c : prompter.Calls())
      if (c.kind == "message") texts.push_back(c.text);
    return texts;
  }

  FakeTypes types;
  desktoptest::FakeDriver* driver;
  std::unique_ptr<kiv::TMainForm> form;
  desktoptest::FakeSecret* secret = nullptr;
  desktoptest::FakeMessage* message = nullptr;
  desktoptest::FakeFile* file = nullptr;
  desktoptest::FakePrompter prompter;
  zktest::TempDir dir;
  // Collects the names of commands no handler took; tests expect it empty unless a command is
  // refused on purpose.
  desktoptest::UntakenCommands untaken;
};

// ---------------------------------------------------------------------------
// Clipboard commands and the saved flag.

TEST_F(Content, CutCopyPasteDeleteAndTheSavedFlag) {
  ShowMessage("alpha beta\ngamma");
  QClipboard* clip = QApplication::clipboard();
  clip->setText("unchanged");
  // Nothing selected: Cut, Copy and Delete change nothing.
  for (const char* item : {"mnEditCut", "mnEditCopy", "mnEditDelete"}) {
    kiv::RunMessageCommand(*form, item);
    EXPECT_TRUE(form->Model().Saved()) << item;
    EXPECT_EQ(clip->text(), "unchanged") << item;
    EXPECT_EQ(Text(), "alpha beta\ngamma") << item;
  }
  // Copy a selection across the line end: the clipboard has "\n".
  Select(6, 13);
  // In "alpha beta\ngamma" positions 6 to 13 cover b, e, t, a, the line end at 10, and g, a at 11
  // and 12, so the copy is "beta\nga".
  Run("mnEditCopy");
  EXPECT_EQ(clip->text(), "beta\nga");
  EXPECT_TRUE(form->Model().Saved()) << "Copy changes nothing";
  // Cut removes the same selection, joining "alpha " to "mma", and clears the saved flag, which
  // enables Save.
  Run("mnEditCut");
  EXPECT_EQ(Text(), "alpha mma");
  EXPECT_EQ(clip->text(), "beta\nga");
  EXPECT_FALSE(form->Model().Saved());
  EXPECT_TRUE(form->Action("tlbSaveSecret")->isEnabled());

  // The probe sets the flag back so each later command shows its own effect on it.
  kiv::OpenSecretProbe::SetSaved(form->Model(), true);
  Select(0, 5);
  // Paste replaces "alpha" at 0 to 5 with the clipboard's "beta\nga".
  Run("mnEditPaste");
  EXPECT_EQ(Text(), "beta\nga mma");
  EXPECT_FALSE(form->Model().Saved());

  kiv::OpenSecretProbe::SetSaved(form->Model(), true);
  Run("mnEditSelectAll");
  EXPECT_EQ(Selected().size(), Text().size());
  Run("mnEditDelete");
  EXPECT_EQ(Text(), "");
  EXPECT_FALSE(form->Model().Saved());
  // Every command above was taken by some handler.
  EXPECT_TRUE(untaken.Names().empty());
}

TEST_F(Content, EditCommandsOnlyServeAShownMessage) {
  // With a file shown, both the message handler and the form's content dispatch refuse Cut, and
  // the refused name is recorded once.
  ShowFile();
  EXPECT_FALSE(kiv::RunMessageCommand(*form, "mnEditCut"));
  EXPECT_FALSE(form->ContentCommand("mnEditCut"));
  EXPECT_EQ(untaken.Names(), std::vector<QString>{"mnEditCut"});
}

// ---------------------------------------------------------------------------
// Find and Replace.

TEST_F(Content, FindGoesDownwardFromTheSelectionWithTheCaseRule) {
  ShowMessage("one Two two\nthree two");
  Select(0, 3);
  // The selection "one" shows that opening the dialog drops it and puts the cursor at 0.
  Run("mnEditFind");
  kiv::TSearchDialog* d = kiv::FindTextDialog(*form);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->objectName(), "FindTextDialog");
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->windowTitle(), "T2111");
  EXPECT_FALSE(form->Memo().textCursor().hasSelection()) << "showing clears the selection";
  EXPECT_EQ(form->Memo().textCursor().position(), 0);

  // In "one Two two\nthree two" the hits for "two" lie at 4 ("Two"), 8 and 18; searching goes down
  // from the cursor.
  d->EditFindText->setText("two");
  d->BitBtnFindNext->click();
  EXPECT_EQ(form->Memo().textCursor().selectionStart(), 4) << "case ignored: \"Two\"";
  // With case matched, the search from after "Two" skips nothing else and finds "two" at 8.
  d->CheckBoxMatchCase->setChecked(true);
  d->BitBtnFindNext->click();
  EXPECT_EQ(form->Memo().textCursor().selectionStart(), 8);
  d->BitBtnFindNext->click();
  EXPECT_EQ(form->Memo().textCursor().selectionStart(), 18) << "on the next line";
  EXPECT_TRUE(d->isVisible());
  // No further hit downward: the dialog closes, the selection stays.
  d->BitBtnFindNext->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(Selected(), "two");
  // An empty search text closes it too.
  Run("mnEditFind");
  // Asking again brings back the same dialog object instead of creating a second one.
  EXPECT_EQ(kiv::FindTextDialog(*form), d) << "one dialog per window";
  d->EditFindText->clear();
  d->BitBtnFindNext->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(form->Model().Saved());
}

TEST_F(Content, ReplaceAndReplaceAll) {
  ShowMessage("cat Cat cat\ncat");
  Run("mnEditReplace");
  kiv::TSearchDialog* d = kiv::EditReplaceDialog(*form);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->objectName(), "EditReplaceDialog");
  d->EditFindText->setText("cat");
  d->EditReplaceText->setText("dog cat");
  d->CheckBoxMatchCase->setChecked(true);
  // Nothing selected: Replace finds the first hit and replaces it.
  d->BitBtnReplace->click();
  // The first case-sensitive hit, "cat" at 0, becomes "dog cat", so the text grows by four
  // characters.
  EXPECT_EQ(Text(), "dog cat Cat cat\ncat");
  EXPECT_FALSE(form->Model().Saved());
  EXPECT_TRUE(d->isVisible());
  // Replace All goes on after each replacement (never into its own text),
  // honouring the case, until no hit is left; then the dialog closes.
  kiv::OpenSecretProbe::SetSaved(form->Model(), true);
  // Replace All starts after the text just inserted, so the "cat" inside "dog cat" is never hit;
  // "Cat" is skipped by case and the two remaining "cat" become "dog cat".
  d->BitBtnReplaceAll->click();
  EXPECT_EQ(Text(), "dog cat Cat dog cat\ndog cat");
  EXPECT_FALSE(form->Model().Saved());
  EXPECT_FALSE(d->isVisible());
  // Without a hit nothing changes and the dialog closes.
  kiv::OpenSecretProbe::SetSaved(form->Model(), true);
  Run("mnEditReplace");
  d->EditFindText->setText("bird");
  d->BitBtnReplace->click();
  // "bird" is absent, so Replace edits nothing, leaves the flag set and closes the dialog.
  EXPECT_EQ(Text(), "dog cat Cat dog cat\ndog cat");
  EXPECT_TRUE(form->Model().Saved());
  EXPECT_FALSE(d->isVisible());
}

TEST_F(Content, ADialogLeftOpenAfterTheMessageClosedDoesNothing) {
  ShowMessage("abc abc");
  Run("mnEditReplace");
  kiv::TSearchDialog* d = kiv::EditReplaceDialog(*form);
  d->EditFindText->setText("abc");
  d->EditReplaceText->setText("x");
  // Closing the message empties the memo while the dialog keeps its texts; Replace All then finds
  // no message to work on and only closes.
  ASSERT_TRUE(form->mnSecretCloseClick());
  d->BitBtnReplaceAll->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(form->Model().Saved());
}

// ---------------------------------------------------------------------------
// Read from file and Write to file.

TEST_F(Content, ReadReplacesTheSelectionWithTheFilesBytes) {
  ShowMessage("head [x] tail");
  const std::string path = dir.File("in.txt");
  // The bytes are UTF-8 with a line end; the expected text shows Read decodes them as UTF-8 and
  // keeps the line end.
  std::ofstream(path, std::ios::binary) << "gr\xc3\xbc\xc3\x9f\nline";
  Select(5, 8);
  // The selection 5 to 8 is "[x]", which the file's text replaces.
  prompter.AnswerPath(QString::fromStdString(path));
  Run("mnEditRead");
  EXPECT_EQ(Text(), QString::fromUtf8("head gr\xc3\xbc\xc3\x9f\nline tail"));
  EXPECT_FALSE(form->Model().Saved());
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].kind, "open");
  EXPECT_EQ(prompter.Calls()[0].caption, "T2100");
  // Cancelled: nothing.
  kiv::OpenSecretProbe::SetSaved(form->Model(), true);
  // No path is queued this time, so the open dialog is cancelled and the flag stays set.
  Run("mnEditRead");
  EXPECT_TRUE(form->Model().Saved());
}

TEST_F(Content, ReadFailuresShowTheirBoxAndChangeNothing) {
  ShowMessage("keep");
  const std::string good = dir.File("good.txt");
  std::ofstream(good) << "abc";
  const std::string huge = dir.File("huge.txt");
  {
    std::ofstream create(huge);
  }
  // Resized without writing, so it takes no disk space, yet its size is large enough for Read to
  // refuse it with T1901.
  std::filesystem::resize_file(huge, 0x80000000ull);  // sparse
  struct Case {
    std::string path;
    kiv::TextFileFaults faults;
    const char* text;
  };
  // Each case pairs a path and fault switches with the one box it must produce; a missing file and
  // a folder both give T1904.
  const Case cases[] = {
      {dir.File("missing.txt"), {}, "T1904"},
      {dir.path(), {}, "T1904"},  // a folder
      {huge, {}, "T1901"},
      {good, {true, false, false}, "T1907"},
      {good, {false, true, false}, "T1905"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Cleared per case so Boxes sees only this case's calls.
    prompter.Clear();
    kiv::SetTextFileFaults(c.faults);
    prompter.AnswerPath(QString::fromStdString(c.path));
    Run("mnEditRead");
    ASSERT_EQ(Boxes(), std::vector<QString>{c.text});
    EXPECT_EQ(prompter.Calls().back().icon, BoxIcon::kError);
    EXPECT_EQ(prompter.Calls().back().caption, kiv::MainWindowCaption());  // not the title, which names the secret
    // Every failure leaves the message text and the saved flag as they were.
    EXPECT_EQ(Text(), "keep");
    EXPECT_TRUE(form->Model().Saved());
  }
}

TEST_F(Content, WriteTheSelectionOrTheWholeTextBesideThenRenamed) {
  ShowMessage("first\nsecond");
  const std::string path = dir.File("out.txt");
  std::ofstream(path) << "old contents";
  // The existing file is replaced once the user says Yes to it.
  prompter.AnswerPath(QString::fromStdString(path));
  prompter.AnswerBox(kiv::BoxAnswer::kYes);
  // With nothing selected the whole text is written; the calls are the save dialog, the replace
  // question naming the path, and the T2104 information box.
  Run("mnEditWrite");
  EXPECT_EQ(Slurp(path), "first\nsecond");
  ASSERT_EQ(prompter.Calls().size(), 3u);
  // T2103 captions a whole-text write, and T2102 a selection write, as the second write shows.
  EXPECT_EQ(prompter.Calls()[0].caption, "T2103");
  EXPECT_EQ(prompter.Calls()[1].text, "T2800\n" + QString::fromStdString(path) + "\n\nT2801");
  EXPECT_EQ(prompter.Calls()[1].buttons, kiv::BoxButtons::kYesNoDefaultNo);
  EXPECT_EQ(prompter.Calls()[2].text, "T2104");
  EXPECT_EQ(prompter.Calls()[2].icon, BoxIcon::kInformation);
  prompter.Clear();
  // In "first\nsecond" positions 2 to 8 cover r, s, t, the line end at 5, and s, e, so "rst\nse"
  // is written.
  Select(2, 8);
  prompter.AnswerPath(QString::fromStdString(path));
  prompter.AnswerBox(kiv::BoxAnswer::kYes);
  Run("mnEditWrite");
  EXPECT_EQ(prompter.Calls()[0].caption, "T2102");
  EXPECT_EQ(Slurp(path), "rst\nse");
  EXPECT_TRUE(form->Model().Saved()) << "writing a file does not change the message";

  // Failures keep the file as it was and leave nothing beside it.
  struct Case {
    std::string path;
    kiv::TextFileFaults faults;
    const char* text;
  };
  // A folder that does not exist gives T1904 with no replace question; the faulted writes target
  // the existing file and so are asked about first.
  const Case cases[] = {
      {dir.File("no folder/out.txt"), {}, "T1904"},
      {path, {true, false, false}, "T1907"},
      {path, {false, false, true}, "T1906"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    prompter.Clear();
    kiv::SetTextFileFaults(c.faults);
    prompter.AnswerPath(QString::fromStdString(c.path));
    // Only the existing file brings the replace question, so only then is Yes queued.
    const bool exists = c.path == path;
    if (exists) prompter.AnswerBox(kiv::BoxAnswer::kYes);
    Run("mnEditWrite");
    if (exists)
      EXPECT_EQ(Boxes(), (std::vector<QString>{"T2800\n" + QString::fromStdString(path) + "\n\nT2801", c.text}));
    else
      EXPECT_EQ(Boxes(), std::vector<QString>{c.text});
    // After every failure the last good contents are still in place.
    EXPECT_EQ(Slurp(path), "rst\nse");
  }
  // Only out.txt is a regular file in the folder, so no temporary file from a failed write is left
  // beside it.
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// No to the replace question keeps the old bytes: the dialog comes again,
// and a cancel there writes nothing.
TEST_F(Content, WriteOverAnExistingFileAnsweredNoKeepsIt) {
  ShowMessage("new text");
  const std::string path = dir.File("out.txt");
  std::ofstream(path) << "old contents";
  prompter.AnswerPath(QString::fromStdString(path));
  prompter.AnswerBox(kiv::BoxAnswer::kNo);
  Run("mnEditWrite");
  // After No, the save dialog comes back proposing the same path; no second path is queued, so it
  // is cancelled and nothing is written.
  EXPECT_EQ(Slurp(path), "old contents");
  ASSERT_EQ(prompter.Calls().size(), 3u);
  EXPECT_EQ(prompter.Calls()[1].text, "T2800\n" + QString::fromStdString(path) + "\n\nT2801");
  EXPECT_EQ(prompter.Calls()[2].kind, "save");
  EXPECT_EQ(prompter.Calls()[2].text, QString::fromStdString(path));
}

// The modes of the files the desktop itself writes: a message's text
// written out is the owner's alone, as extracted files are; a file it
// replaces keeps its mode; the viewer's saved text is an ordinary document
// (0666 less the umask).
TEST(DesktopFileModes, WrittenTextIsPrivateASavedDocumentFollowsTheUmask) {
  desktoptest::App();
  // Each mask is set only for the writes and restored before the mode checks, so the process umask
  // is back to its old value either way.
  for (mode_t mask : {mode_t(022), mode_t(077)}) {
    SCOPED_TRACE(mask);
    const mode_t old = umask(mask);
    zktest::TempDir dir;
    auto mode = [](const std::string& p) {
      struct stat st {};
      // Permission bits only; 0xFFFF marks a failed stat and never matches an expected mode.
      return ::stat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0xFFFFu;
    };
    EXPECT_EQ(kiv::WriteWholeFile(QString::fromStdString(dir.File("text.txt")), "secret"), 0);
    std::ofstream(dir.File("old.txt")) << "old";
    ::chmod(dir.File("old.txt").c_str(), 0640);
    // old.txt was set to 0640 before being replaced and must keep it under either mask.
    EXPECT_EQ(kiv::WriteWholeFile(QString::fromStdString(dir.File("old.txt")), "new"), 0);
    kiv::TFormViewText viewer(nullptr, "help text", QFont(), false, "/x/help.txt");
    EXPECT_TRUE(viewer.SaveTo(QString::fromStdString(dir.File("help.txt"))));
    umask(old);
    EXPECT_EQ(mode(dir.File("text.txt")), 0600u);
    EXPECT_EQ(mode(dir.File("old.txt")), 0640u);
    // 0666 less the mask gives 0644 under 022 and 0600 under 077, while text.txt is 0600 under
    // both.
    EXPECT_EQ(mode(dir.File("help.txt")), unsigned(0666 & ~mask));
    EXPECT_EQ(Slurp(dir.File("text.txt")), "secret");
  }
}

// ---------------------------------------------------------------------------
// The one-file view.

TEST_F(Content, OneFileViewRows) {
  zk::CalendarTime created{126, 0, 2, 3, 4, 5}, modified{126, 11, 31, 23, 59, 58};
  struct Case {
    const char* name;
    uint32_t size, stored, flags;
    const char* type;
    const char* storedCell;
    int image;  // -1: an icon of the cache
  };
  // 617283 of 1234567 is just under half and shows 49%, so the percentage is not rounded up; an
  // empty compressed file shows "0 (0%)" and flag 0 shows T807 instead of a stored size. The two
  // unknown names differ by type: setup.exe gets T1210 and the program image, the others T1211 and
  // the plain file image.
  const Case cases[] = {
      {"report.pdf", 1234567, 617283, 1, "PDF document", "617 283 (49%)", -1},
      {"empty.pdf", 0, 0, 1, "PDF document", "0 (0%)", -1},
      {"notes.TXT", 2000, 2000, 0, "Plain text document", "T807", -1},
      {"setup.exe", 100, 100, 0, "T1210", "T807", kiv::kvTExplorerExt::kProgramImage},
      {"data.xyz", 5, 5, 0, "T1211", "T807", kiv::kvTExplorerExt::kFileImage},
      {"README", 5, 5, 0, "T1211", "T807", kiv::kvTExplorerExt::kFileImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // After the first case, the previous secret is closed and the test's reference dropped before
    // ShowFile makes a new one.
    if (secret) {
      form->mnSecretCloseClick();
      secret->Release();
    }
    ShowFile([&](desktoptest::FakeFile& f) {
      f.name = c.name;
      f.info = {c.size, c.stored, c.flags, created, modified};
      f.infoResult = 0;
    });
    EXPECT_EQ(Cell(0), c.type);
    EXPECT_EQ(Cell(1), c.name);
    EXPECT_EQ(Cell(2), kiv::FormatGroupedNumber(c.size));
    EXPECT_EQ(Cell(3), c.storedCell);
    EXPECT_EQ(Cell(4), "02 T1108 2026T1120, 03:04:05");
    EXPECT_EQ(Cell(5), "31 T1119 2026T1120, 23:59:58");
    kiv::kvTExplorerExt& icons = form->ExplorerExt();
    const std::string name = c.name;
    // Only cases with image -1 reach rfind, and all of them have a dot; "notes.TXT" folds onto the
    // same txt entry as a lower-case name.
    const int image = c.image >= 0 ? c.image : icons.LargeIconIndex(name.substr(name.rfind('.')));
    EXPECT_GE(image, 0);
    // The view must show the cache's large icon at 32 pixels.
    EXPECT_EQ(form->FileIcon().pixmap().toImage(),
              icons.LargeIcon(image).pixmap(32, 32).toImage());
  }
  // No file in the secret yet: every value cell and the icon are empty.
  form->mnSecretCloseClick();
  secret->Release();
  // Without fill the file keeps its defaults, which the view shows as no file.
  ShowFile();
  for (int row = 0; row < 6; ++row) EXPECT_EQ(Cell(row), "") << row;
  EXPECT_TRUE(form->FileIcon().pixmap().isNull());
}

// ---------------------------------------------------------------------------
// File, Add and File, Get.

TEST_F(Content, AddCompressesListedExtensionsSetsSavedAndRefills) {
  auto& v = driver->params->values;
  // The listed extensions mix case and keep their dots; "letter.Txt" still matches ".txt", so it
  // loads with flag 1, while the unlisted ".bin" gets 0.
  v["count_of_arc_ext"] = "2";
  v["arc_ext_0"] = ".DOC";
  v["arc_ext_1"] = ".txt";
  ShowFile();
  const std::string txt = dir.File("letter.Txt"), bin = dir.File("image.bin");
  std::ofstream(txt) << "hello";
  std::ofstream(bin) << "0123456789";
  // The flag is cleared first so the test can see Add set it.
  kiv::OpenSecretProbe::SetSaved(form->Model(), false);
  prompter.AnswerPath(QString::fromStdString(txt));
  Run("mnFileAdd");
  ASSERT_EQ(file->loads.size(), 1u);
  EXPECT_EQ(file->loads[0].path, txt);
  EXPECT_EQ(file->loads[0].flags, 1) << "listed extension: compressed";
  EXPECT_TRUE(form->Model().Saved());
  EXPECT_EQ(Cell(1), "letter.Txt");
  // Cell 2 is the five bytes of "hello", refilled from the file after the load.
  EXPECT_EQ(Cell(2), "5");
  EXPECT_EQ(prompter.Calls()[0].caption, "T78");
  // The tool button and WM_USER+12 run the same command.
  prompter.AnswerPath(QString::fromStdString(bin));
  form->Action("tlbAddOneFile")->trigger();
  ASSERT_EQ(file->loads.size(), 2u);
  EXPECT_EQ(file->loads[1].flags, 0);
  EXPECT_EQ(Cell(1), "image.bin");
  EXPECT_EQ(Cell(3), "T807");
  // The kAskFile message reaches the same command; with no path queued the open dialog is
  // cancelled and no load happens.
  kiv::PostKivMessage(form.get(), kiv::chain::kAskFile);
  desktoptest::Drain();
  EXPECT_EQ(prompter.Calls().back().kind, "open") << "asked for the file";
  EXPECT_EQ(file->loads.size(), 2u) << "cancelled";
  EXPECT_TRUE(untaken.Names().empty());

  // A failure is shown with the item's caption and leaves the flag alone.
  prompter.Clear();
  kiv::OpenSecretProbe::SetSaved(form->Model(), false);
  // The next load fails, and its box joins the item caption T21 with the error text T908.
  file->loadResult = zk::kCannotOpen;
  prompter.AnswerPath(QString::fromStdString(bin));
  Run("mnFileAdd");
  EXPECT_EQ(Boxes(), std::vector<QString>{"T21\n T908"});
  EXPECT_FALSE(form->Model().Saved());
}

TEST_F(Content, GetProposesTheStoredNameAndTells814) {
  ShowFile();
  // No file yet: Get ends quietly.
  Run("mnFileGet");
  EXPECT_TRUE(prompter.Calls().empty());
  file->name = "photo.jpg";
  file->bytes = "JPEGBYTES";
  // infoResult 0 reports info present, so Get goes on and proposes the stored name.
  file->infoResult = 0;
  const std::string out = dir.File("back.jpg");
  prompter.AnswerPath(QString::fromStdString(out));
  form->Action("tlbGetOneFile")->trigger();
  ASSERT_EQ(prompter.Calls().size(), 2u);
  EXPECT_EQ(prompter.Calls()[0].kind, "save");
  EXPECT_EQ(prompter.Calls()[0].caption, "T23");
  EXPECT_EQ(prompter.Calls()[0].text, "photo.jpg");
  EXPECT_EQ(prompter.Calls()[1].text, "T814");
  EXPECT_EQ(prompter.Calls()[1].icon, BoxIcon::kInformation);
  EXPECT_EQ(Slurp(out), "JPEGBYTES");
  prompter.Clear();
  // back.jpg now exists, so the replace question comes first; the failing save then gives a box
  // joining T23 and T903.
  file->saveResult = zk::kAccessDenied;
  prompter.AnswerPath(QString::fromStdString(out));
  prompter.AnswerBox(kiv::BoxAnswer::kYes);  // the file got before is replaced
  Run("mnFileGet");
  EXPECT_EQ(Boxes(), (std::vector<QString>{"T2800\n" + QString::fromStdString(out) + "\n\nT2801", "T23\n T903"}));
}

TEST_F(Content, FileAddAndGetOfASafeAreNotTheOneFileCommands) {
  secret = new desktoptest::FakeSecret();
  secret->AddRef();
  form->ShowSecret(secret, new desktoptest::FakeSafe(), kiv::OpenKind::kSafe, "/tmp/s.kvs");
  // With a safe shown the safe's own commands take them (their tests are
  // the safe view's); the one-file handlers leave them alone.
  EXPECT_FALSE(kiv::RunOneFileCommand(*form, "mnFileAdd"));
  EXPECT_FALSE(kiv::RunOneFileCommand(*form, "mnFileGet"));
  // Neither command reached a dialog.
  EXPECT_TRUE(prompter.Calls().empty());
}

TEST_F(Content, ExplorerButtonOpensTheCurrentDirectory) {
  std::vector<QUrl> opened;
  // The opener is swapped so no file manager starts; it records each URL and reports success.
  kiv::SetUrlOpener([&](const QUrl& u) {
    opened.push_back(u);
    return true;
  });
  const std::filesystem::path before = std::filesystem::current_path();
  // The button opens the process's current directory, so the test points it at the temp folder and
  // restores it before any assertion can return.
  std::filesystem::current_path(dir.path());
  form->ContentCommand("tlbExplorer");
  std::filesystem::current_path(before);
  kiv::SetUrlOpener({});
  ASSERT_EQ(opened.size(), 1u);
  // Compared in canonical form, so a symbolic link in the temp folder's path does not matter.
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(QDir(QString::fromStdString(dir.path())).canonicalPath()));
  EXPECT_TRUE(untaken.Names().empty());
}

// ---------------------------------------------------------------------------
// The file-type icon cache.

TEST(ExplorerExt, CaseAndDotShareOneEntryMissesAreAskedAgain) {
  desktoptest::App();
  FakeTypes types;
  kiv::kvTExplorerExt ext(types.Lookup());
  // Four fixed images come before any cached extension, each with a non-null small icon.
  EXPECT_EQ(ext.ImageCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(ext.SmallIcon(i).isNull()) << i;
  // ExtensionDescription reads only the cache: nothing is cached yet, so it returns empty and asks
  // nothing.
  EXPECT_EQ(ext.ExtensionDescription(".txt"), "") << "not cached yet, and not looked up";
  EXPECT_TRUE(types.asked.empty());

  // The first cached entry gets index 4; ".txt", "TXT" and "Txt" fold to one key, "txt", looked up
  // once.
  const int txt = ext.SmallIconIndex(".txt");
  EXPECT_EQ(txt, 4) << "after the fixed images";
  EXPECT_EQ(ext.SmallIconIndex("TXT"), txt);
  EXPECT_EQ(ext.LargeIconIndex("Txt"), txt);
  EXPECT_EQ(ext.ExtensionDescription("tXt"), "Plain text document");
  EXPECT_EQ(types.asked, std::vector<QString>{"txt"}) << "one lookup for one entry";
  EXPECT_EQ(ext.SmallIcon(txt).pixmap(16, 16).width(), 16);
  EXPECT_EQ(ext.LargeIcon(txt).pixmap(32, 32).width(), 32);

  // A miss is not cached: asked again each time.
  EXPECT_EQ(ext.SmallIconIndex(".xyz"), -1);
  EXPECT_EQ(ext.LargeIconIndex(".XYZ"), -1);
  EXPECT_EQ(types.asked, (std::vector<QString>{"txt", "xyz", "xyz"}));
  // Too short: never asked.
  for (const char* s : {"", "."}) EXPECT_EQ(ext.SmallIconIndex(s), -1) << s;
  // "" and "." never reach the lookup, so it still has three entries.
  EXPECT_EQ(types.asked.size(), 3u);
  // A known type without a picture of its own gets the generic file icon.
  const int noIcon = ext.LargeIconIndex("noicon");
  // "noicon" becomes the second entry at index 5 and gets the generic icon; index 6 stays empty
  // until pdf is cached.
  EXPECT_EQ(noIcon, 5);
  EXPECT_FALSE(ext.LargeIcon(noIcon).isNull());
  EXPECT_TRUE(ext.SmallIcon(6).isNull());
  EXPECT_TRUE(ext.SmallIcon(-1).isNull());
  // The options dialog's lookup goes through the cache.
  const kiv::ExtensionLook look = ext.AsLookup()("PDF");
  EXPECT_TRUE(look.found);
  EXPECT_EQ(look.description, "PDF document");
  EXPECT_EQ(ext.SmallIconIndex("pdf"), 6);
  EXPECT_FALSE(ext.AsLookup()("abc").found);
  EXPECT_EQ(types.asked, (std::vector<QString>{"txt", "xyz", "xyz", "noicon", "pdf", "abc"}));
}

TEST(ExplorerExt, TheMimeDatabaseKnowsPlainText) {
  desktoptest::App();
  // Built without a lookup, so it asks the system's type data; the test only checks that txt
  // resolves past the fixed images and an invented extension misses.
  kiv::kvTExplorerExt ext;
  const int index = ext.SmallIconIndex(".txt");
  ASSERT_GE(index, 4);
  EXPECT_FALSE(ext.ExtensionDescription("TXT").empty());
  EXPECT_EQ(ext.SmallIconIndex(".no-such-type-here"), -1);
}

// ---------------------------------------------------------------------------
// Pictures of the message and file views with content, in the shipped
// English (when the build has put it beside the tests), written under
// <build>/screenshots (KIV_SCREENSHOT_DIR to choose).

using desktoptest::LanguageFile;

TEST_F(Content, PicturesOfTheMessageAndFileViews) {
  // The language file is given before the form is rebuilt, because texts are read at FormCreate;
  // the rebuilt form keeps its own lookup rather than FakeTypes.
  driver->texts->given = LanguageFile(zktest::ProgramDir() + "/kiv_en.txt");
  form.reset();
  form = std::make_unique<kiv::TMainForm>(std::vector<std::string>{"-s"});
  form->FormCreate(desktoptest::FakeSource(driver));
  form->show();
  desktoptest::Drain();
  QString folder = qEnvironmentVariable("KIV_SCREENSHOT_DIR");
  // Without the variable, pictures go to a screenshots folder beside the test program's folder.
  if (folder.isEmpty()) folder = QString::fromStdString(zktest::ProgramDir()) + "/../screenshots";
  QDir().mkpath(folder);
  // Pending events run first so the widget is grabbed in its current state; the ASSERT returns
  // only from this lambda.
  auto take = [&](QWidget* w, const QString& name) {
    desktoptest::Drain();
    QImage img = w->grab().toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_TRUE(img.save(folder + "/" + name + ".png")) << name.toStdString();
  };
  ShowMessage(
      "Dear Anna,\n\nthe keys to the summer house are with the neighbour, Mrs Berg.\n"
      "The code of the gate is 4711; the alarm is off until Sunday.\n\nSee you soon,\nPeter");
  Run("mnEditFind");
  kiv::TSearchDialog* d = kiv::FindTextDialog(*form);
  d->EditFindText->setText("gate");
  d->BitBtnFindNext->click();
  // The dialog is put at a fixed offset from the form's corner before both are grabbed.
  d->move(form->geometry().topLeft() + QPoint(300, 180));
  take(form.get(), "main-message-text");
  take(d, "find-dialog");
  d->close();
  form->mnSecretCloseClick();
  secret->Release();
  secret = nullptr;
  ShowFile([](desktoptest::FakeFile& f) {
    f.name = "holiday-report.pdf";
    // A compressed file with both calendar times set, so every row of the file view has a value in
    // the picture.
    f.info = {1234567, 1012345, 1, {126, 6, 14, 9, 30, 12}, {126, 7, 2, 18, 5, 44}};
    f.infoResult = 0;
  });
  take(form.get(), "main-file-filled");
}

}  // namespace
