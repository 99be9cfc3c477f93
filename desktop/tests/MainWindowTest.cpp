// The main window on the fake engine and the "T<N>" language: its state
// function, captions, the Secret commands, closing (tray, session end,
// settings), the recent files, the tray icon, the information windows and
// the rich-text reader; and pictures of the window in its four states.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QWidgetAction>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include "desktop/AboutUnit.h"
#include "desktop/CommonUnit.h"
#include "desktop/ActionLooks.h"
#include "desktop/KeyStorageUnit.h"
#include "desktop/KivEvent.h"
#include "kvMessageSocket.h"
#include "desktop/MainFormUnit.h"
#include "desktop/MainStates.h"
#include "desktop/ModalRun.h"
#include "desktop/PassGenUnit.h"
#include "desktop/ReloadMenu.h"
#include "desktop/RtfReader.h"
#include "desktop/SafeViewUnit.h"
#include "desktop/SysTrayUnit.h"
#include "desktop/TextIds.h"
#include "desktop/WaitHourglassUnit.h"
#include "desktop/testing/DesktopTestSupport.h"
#include "desktop/testing/OpenSecretTestSupport.h"
#include "desktop/testing/FakeEngine.h"
#include "desktop/testing/FakeKeyStorage.h"
#include "desktop/testing/FakeSafeTree.h"
#include "desktop/testing/FakeSecret.h"
#include "desktop/testing/FakePrompter.h"
#include "tests/support/ZkTestSupport.h"

namespace {

using kiv::BoxAnswer;
using kiv::OpenKind;

// ---------------------------------------------------------------------------
// The state function against the tables.

TEST(MainStates, MenusAndToolBarsByKind) {
  struct Row {
    OpenKind kind;
    bool save, edit, file, fileDelete, folder;
    OpenKind bar;
  };
  // Unsaved content, clipboard with text and a selection: every rule on.
  const Row rows[] = {
      {OpenKind::kNone, false, false, false, false, false, OpenKind::kNone},
      {OpenKind::kMessage, true, true, false, false, false, OpenKind::kMessage},
      {OpenKind::kFile, true, false, true, false, false, OpenKind::kFile},
      {OpenKind::kSafe, true, false, true, true, true, OpenKind::kSafe},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.kind));
    // The four inputs are kind, saved, clipboard and selection, so each row is checked with
    // unsaved content, text on the clipboard and a selection, where every rule that can turn an
    // item on does.
    kiv::MainStates s = kiv::ComputeMainStates({r.kind, false, true, true});
    EXPECT_EQ(s.secretSave, r.save);
    // Close, Properties and Delete of the Secret menu depend only on whether something is shown,
    // never on which kind.
    EXPECT_EQ(s.secretClose, r.kind != OpenKind::kNone);
    EXPECT_EQ(s.secretProperties, r.kind != OpenKind::kNone);
    EXPECT_EQ(s.secretDelete, r.kind != OpenKind::kNone);
    // All nine edit items share one expected flag, which the table sets only for a message.
    for (bool b : {s.edit, s.editCut, s.editCopy, s.editPaste, s.editDelete, s.editFind,
                   s.editReplace, s.editRead, s.editWrite})
      EXPECT_EQ(b, r.edit);
    EXPECT_EQ(s.file, r.file);
    EXPECT_EQ(s.fileAdd, r.file);
    EXPECT_EQ(s.fileGet, r.file);
    // Delete, View and Rename of a file share the fileDelete column, which is true only for a
    // safe; a one-file secret gets Add and Get but not these.
    EXPECT_EQ(s.fileDelete, r.fileDelete);
    EXPECT_EQ(s.fileView, r.fileDelete);
    EXPECT_EQ(s.fileRename, r.fileDelete);
    EXPECT_EQ(s.folder, r.folder);
    // shownToolBar names the kind whose tool bar is visible; kNone here means no content bar at
    // all.
    EXPECT_EQ(s.shownToolBar, r.bar);
    // In the kNone row save is already false, so in practice the Save tool button must match the
    // Save column of every row.
    EXPECT_EQ(s.tlbSave, r.save && r.kind != OpenKind::kNone && r.kind != OpenKind::kNone);
  }
}

// Each input is varied on its own while the others stay fixed, to show which flag each Save and
// edit rule reads.
TEST(MainStates, SavedClipboardAndSelection) {
  // Saved: Save off for every shown kind.
  for (OpenKind k : {OpenKind::kMessage, OpenKind::kFile, OpenKind::kSafe}) {
    // Clipboard and selection are both present here, so only the saved flag can be what turns Save
    // off.
    kiv::MainStates s = kiv::ComputeMainStates({k, true, true, true});
    EXPECT_FALSE(s.secretSave) << int(k);
    EXPECT_FALSE(s.tlbSave) << int(k);
  }
  // A message with nothing selected: Cut, Copy, Delete off; Paste follows
  // the clipboard.
  for (bool clip : {false, true}) {
    // With the selection off, Cut, Copy and Delete must stay off whatever the clipboard holds,
    // while Paste tracks the clipboard value of each pass.
    kiv::MainStates s = kiv::ComputeMainStates({OpenKind::kMessage, true, clip, false});
    EXPECT_FALSE(s.editCut);
    EXPECT_FALSE(s.editCopy);
    EXPECT_FALSE(s.editDelete);
    EXPECT_FALSE(s.tlbCut);
    EXPECT_FALSE(s.tlbCopy);
    EXPECT_EQ(s.editPaste, clip);
    EXPECT_EQ(s.tlbPaste, clip);
    // Select All does not depend on a selection or the clipboard; a shown message is enough.
    EXPECT_TRUE(s.editSelectAll);
  }
  // Saved and no clipboard, but a selection: the selection alone enables Cut, Copy and Delete in
  // both the menu and the tool bar.
  kiv::MainStates s = kiv::ComputeMainStates({OpenKind::kMessage, true, false, true});
  EXPECT_TRUE(s.editCut && s.editCopy && s.editDelete && s.tlbCut && s.tlbCopy);
  // Nothing shown: no rule turns anything on.
  s = kiv::ComputeMainStates({OpenKind::kNone, false, true, true});
  // With nothing shown, even an unsaved flag, a clipboard and a selection enable none of these.
  EXPECT_FALSE(s.secretSave || s.editPaste || s.editCut || s.tlbSave);
}

TEST(MainStates, SavedFlagRulesAndSaveFollowsThem) {
  using E = kiv::SecretEvent;
  // savedForMessageOrSafe is the expected flag for the two kinds that keep unsaved changes; for
  // kFile and kNone the expectation is always true.
  struct Row {
    E event;
    bool savedForMessageOrSafe;
  };
  // A one-file secret writes itself with each change, and nothing shown has
  // nothing to save: both stay saved after every event.
  const Row rows[] = {
      {E::kOpened, true},  {E::kCreated, false},    {E::kChanged, false},
      {E::kSaved, true},   {E::kSaveFailed, false}, {E::kClosed, true},
  };
  // Six events times four kinds gives 24 cases, each traced with its event and kind numbers.
  for (const Row& r : rows) {
    for (OpenKind kind : {OpenKind::kNone, OpenKind::kMessage, OpenKind::kFile, OpenKind::kSafe}) {
      SCOPED_TRACE(testing::Message() << "event " << int(r.event) << ", kind " << int(kind));
      const bool saved = kiv::SavedAfter(r.event, kind);
      // Example: kChanged on kMessage expects false, so the flag drops; kChanged on kFile expects
      // true, since that kind is never left unsaved.
      EXPECT_EQ(saved, (kind == OpenKind::kMessage || kind == OpenKind::kSafe) ? r.savedForMessageOrSafe : true);
      // The menu item and the tool button both offer Save exactly then.
      const kiv::MainStates s = kiv::ComputeMainStates({kind, saved, false, false});
      // Save is offered only when something is shown and unsaved, so with SavedAfter as tested
      // above a kFile secret never offers Save.
      EXPECT_EQ(s.secretSave, kind != OpenKind::kNone && !saved);
      EXPECT_EQ(s.tlbSave, s.secretSave);
    }
  }
}

// ---------------------------------------------------------------------------
// The tray icon on a recording backend.

struct FakeTray : kiv::TrayBackend {
  // Returns the field, so a test can set available to false to stand for a desktop without a tray
  // area.
  bool Available() override { return available; }
  // Counts each add and records the tip; the icon is not recorded.
  void Add(const QIcon&, const QString& tip) override {
    ++adds;
    this->tip = tip;
  }
  // Either pointer may be null, meaning that part is left as it was; tip changes and icon changes
  // are recorded separately.
  void Modify(const QIcon* icon, const QString* t) override {
    ++modifies;
    if (t) tip = *t;
    if (icon) ++iconChanges;
  }
  // Each removal is counted so tests can check that repeated hides remove the icon only once.
  void Remove() override { ++removes; }
  // Each popup is counted; the menu and position are not kept.
  void PopUp(QMenu*, const QPoint&) override { ++popups; }
  bool available = true;
  int adds = 0, modifies = 0, removes = 0, popups = 0, iconChanges = 0;
  QString tip;
};

TEST(SysTray, ShowHideHintAndClicks) {
  desktoptest::App();
  QWidget owner;
  auto backend = std::make_unique<FakeTray>();
  FakeTray* t = backend.get();
  // The tray takes ownership of the backend; the raw pointer t stays usable only while tray is
  // alive, which covers this whole test.
  kiv::kvTSysTray tray(&owner, std::move(backend));
  // A 100-character hint is cut to 63 characters as soon as it is set, before anything is shown.
  tray.SetHint(QString(100, 'h'));
  EXPECT_EQ(tray.Hint().size(), 63);
  // While the icon is not shown, a hint change is kept locally and does not reach the backend.
  EXPECT_EQ(t->modifies, 0) << "nothing shown yet";
  // The second Show is a no-op: adds stays at one.
  tray.Show();
  tray.Show();
  EXPECT_EQ(t->adds, 1);
  // The tip passed to Add is the hint as already truncated.
  EXPECT_EQ(t->tip, QString(63, 'h'));
  // Once shown, a new hint reaches the backend through Modify.
  tray.SetHint("x");
  EXPECT_EQ(t->tip, "x");
  // Setting the same parent icon state twice gives only one icon change, so repeated calls with an
  // unchanged value are absorbed.
  tray.SetParentIcon(true);
  tray.SetParentIcon(true);
  EXPECT_EQ(t->iconChanges, 1);

  std::vector<int> ups;
  // The handler records only the button number, the first of its three arguments.
  tray.OnMouseUp = [&](int b, int, int) { ups.push_back(b); };
  // With no popup menu set, every button, 0, 2 and 1 here, is passed to OnMouseUp in the order
  // clicked.
  t->clicked(0, {});
  t->clicked(2, {});
  t->clicked(1, {});
  EXPECT_EQ(ups, (std::vector<int>{0, 2, 1}));
  QMenu menu;
  // With a popup menu set, button 1 opens the menu through the backend instead of raising
  // OnMouseUp.
  tray.SetPopupMenu(&menu);
  t->clicked(1, {});
  EXPECT_EQ(t->popups, 1);
  EXPECT_EQ(ups.size(), 3u) << "a right click with a menu raises no event";
  // As with Show, a second Hide removes nothing more.
  tray.Hide();
  tray.Hide();
  EXPECT_EQ(t->removes, 1);
}

// ---------------------------------------------------------------------------
// Recent files.

struct Recent : ::testing::Test {
  // Every test starts from an empty stored list: a count of 0 and nine empty slots reopen_file_0
  // to reopen_file_8.
  void SetUp() override {
    desktoptest::App();
    params = new desktoptest::FakeAppParam();
    params->values["count_of_files_reopen"] = "0";
    for (int i = 0; i < 9; ++i) params->values["reopen_file_" + std::to_string(i)] = "";
    // The recent-files menu fills qmenu with its entries and reads and writes its list through
    // params; the maximum is nine.
    menu.SetParentMenu(&qmenu);
    menu.SetParams(params);
    menu.SetMaximum(9);
  }
  // Only the parameter object is released here; qmenu and menu are members and are destroyed after
  // TearDown returns.
  void TearDown() override { params->Release(); }
  // The captions as shown, each the position label, a space and the path, such as "1 /b.kvs".
  QStringList Shown() const {
    QStringList l;
    for (QAction* a : qmenu.actions()) l << a->text();
    return l;
  }
  // Members are built in declaration order, so this runs App before the QMenu and the menu members
  // are constructed.
  bool app = (desktoptest::App(), true);  // before the menu
  desktoptest::FakeAppParam* params;
  QMenu qmenu;
  kiv::TReloadFileMenu menu;
};

TEST_F(Recent, OrderDropAndStoredCount) {
  // Loading from empty slots shows no item.
  menu.Load();
  EXPECT_TRUE(Shown().isEmpty()) << "empty entries are never shown";
  menu.Add("/a.kvs");
  menu.Add("/b.kvs");
  // After /a.kvs and /b.kvs, the newest is first; re-adding /a.kvs keeps it second instead of
  // moving it to the front.
  menu.Add("/a.kvs");  // already there: keeps its place
  EXPECT_EQ(Shown(), (QStringList{"1 /b.kvs", "2 /a.kvs"}));
  // A path differing only in letter case counts as new and goes to the front, so the order is now
  // /A.kvs, /b.kvs, /a.kvs.
  menu.Add("/A.kvs");  // another path: names are case-sensitive
  EXPECT_EQ(menu.Entries()[0], "/A.kvs");
  // The stored count is the maximum, nine, not the three real entries.
  EXPECT_EQ(params->values["count_of_files_reopen"], "9") << "empty entries counted";
  // Slot 1 holds the second entry, /b.kvs, since /A.kvs is in slot 0.
  EXPECT_EQ(params->values["reopen_file_1"], "/b.kvs");
  EXPECT_EQ(params->values["reopen_file_8"], "");
  // Three entries plus seven would be ten, one over the maximum: the oldest, /a.kvs, is dropped,
  // leaving /b.kvs last.
  for (int i = 0; i < 7; ++i) menu.Add(QString("/f%1").arg(i));
  EXPECT_EQ(menu.Entries().size(), 9);
  EXPECT_EQ(menu.Entries().last(), "/b.kvs");
  // The tenth distinct path pushes out /b.kvs, so /A.kvs becomes the oldest.
  menu.Add("/tenth");
  EXPECT_EQ(menu.Entries().last(), "/A.kvs") << "the oldest dropped";
  EXPECT_FALSE(menu.Entries().contains("/b.kvs"));
  // Clicks give the path at the position.
  QString chosen;
  // The callback receives the menu and the path of the chosen entry.
  menu.SetOnClick([&](kiv::TReloadFileMenu&, const QString& p) { chosen = p; });
  // The third action of the menu maps to entry index 2.
  qmenu.actions()[2]->trigger();
  EXPECT_EQ(chosen, menu.Entries()[2]);
  // Entries run from index 0 to 8, so index 9 is outside and the callback is not called.
  menu.Click(9);
  EXPECT_EQ(chosen, menu.Entries()[2]) << "outside the list: nothing";
}

TEST_F(Recent, LoadStopsAtTheFirstEmptyAndLabelsPastNine) {
  // The stored count says four, but slot 2 is empty, which makes a gap before slot 3.
  params->values["count_of_files_reopen"] = "4";
  params->values["reopen_file_0"] = "/x";
  params->values["reopen_file_1"] = "/y";
  params->values["reopen_file_3"] = "/after-gap";
  // Loading stops at the first empty slot regardless of the count, so /after-gap is not read.
  menu.Load();
  EXPECT_EQ(Shown(), (QStringList{"1 /x", "2 /y"}));
  // Labels are the digits 1 to 9 for indexes 0 to 8, then letters from A at index 9.
  EXPECT_EQ(kiv::TReloadFileMenu::Label(0), "1");
  EXPECT_EQ(kiv::TReloadFileMenu::Label(8), "9");
  EXPECT_EQ(kiv::TReloadFileMenu::Label(9), "A");
  EXPECT_EQ(kiv::TReloadFileMenu::Label(10), "B");
  EXPECT_EQ(kiv::TReloadFileMenu::Label(11), "C");
  // A maximum of 39 is refused and the previous maximum, nine, stays.
  menu.SetMaximum(39);
  EXPECT_EQ(menu.Maximum(), 9) << "beyond 38 refused";
  // Lowering the maximum trims the list at once to its first entries.
  menu.SetMaximum(2);
  EXPECT_EQ(menu.Entries(), (QStringList{"/x", "/y"}));
}

// ---------------------------------------------------------------------------
// The main window.

using desktoptest::FakeSource;

struct Window : ::testing::Test {
  void SetUp() override {
    desktoptest::App();
    kiv::SetSilent(true);
    driver = new desktoptest::FakeDriver();
    // Every setting the window reads starts empty, so each falls back to its default unless a test
    // sets it.
    auto& v = driver->params->values;
    for (const char* n : {"top", "left", "width", "height", "hash", "cipher", "copy_container",
                          "next_show", "count_of_files_reopen"})
      v[n] = "";
    for (int i = 0; i < 9; ++i) v["reopen_file_" + std::to_string(i)] = "";
    // Two settings are given on purpose: the copy option on, and the hash choice that the window
    // is expected to restore.
    v["copy_container"] = "1";
    v["hash"] = "3";
  }
  // Builds the window with a recording tray backend and the "-s" option, and writes the systray
  // setting before FormCreate so it is read at creation.
  void Make(bool trayOn = false) {
    auto backend = std::make_unique<FakeTray>();
    tray = backend.get();
    driver->params->values["systray"] = trayOn ? "1" : "0";
    form = std::make_unique<kiv::TMainForm>(std::vector<std::string>{"-s"}, nullptr, std::move(backend));
    form->FormCreate(FakeSource(driver));
    // Showing and draining lets the work posted at the first show finish before a test looks at
    // the window.
    form->show();
    desktoptest::Drain();
  }
  // The window goes first, so it can drop its references to the driver and its objects before the
  // test releases its own.
  void TearDown() override {
    form.reset();
    driver->Release();
  }
  // A secret of a kind shown as the chains show one.
  desktoptest::FakeSecret* Show(OpenKind kind, int format = zk::kFormatSecretFile,
                            const std::string& path = "/tmp/shown.kvs") {
    // The secret object handed to the window; the content object c depends on the kind.
    auto* s = new desktoptest::FakeSecret();
    zk::IBase* c = nullptr;
    // The message is kept in the fixture so tests can read its text and count its set calls.
    if (kind == OpenKind::kMessage) {
      message = new desktoptest::FakeMessage();
      message->text = "Hello, secret world.\nSecond line.";
      c = message;
    } else if (kind == OpenKind::kFile) {
      c = new desktoptest::FakeFile();
    } else {
      // Any kind other than message and file is shown as a safe, kept to count its commits.
      safe = new desktoptest::FakeSafe();
      c = safe;
    }
    // The window takes its own reference in ShowSecret; each test releases the one taken here when
    // it is done.
    s->AddRef();  // one for the test
    // The carrier format is set before the secret is shown, so the view and later questions, such
    // as the delete question, use it.
    form->Model().Choice().carrierFormat = format;
    form->ShowSecret(s, c, kind, path);
    return s;
  }
  // Looks the action up by object name and dereferences it without a check, so the name must
  // exist.
  bool Enabled(const char* name) { return form->Action(name)->isEnabled(); }
  // A widget of the window by its object name.
  template <class T>
  T* Child(const char* name) const { return form->findChild<T*>(name); }

  desktoptest::FakeDriver* driver;
  // Records the numbers of the messages the window handled, for tests that check which commands
  // ran.
  desktoptest::HandledMessages handled;
  std::unique_ptr<kiv::TMainForm> form;
  FakeTray* tray = nullptr;
  desktoptest::FakeMessage* message = nullptr;
  desktoptest::FakeSafe* safe = nullptr;
  // A fixture member, so every box and file dialog during a test is recorded and can be answered.
  desktoptest::FakePrompter prompter;
};

TEST_F(Window, CaptionsAndHintsByIdAndTheFirstShow) {
  Make();
  // With the fake texts, each caption is "T" followed by the text id, so these pairs check which
  // id each item uses.
  const std::pair<const char*, const char*> items[] = {
      {"mnSecret", "T1"}, {"mnSecretDelete", "T53"}, {"mnFolderAdd", "T16"},
      {"mnEditRead", "T82"}, {"mnToolsGenePass", "T88"}, {"mnHelpAbout", "T48"},
      {"mnToolsSignature", "T74"}, {"stmShow", "T86"}, {"stmExit", "T87"},
      {"stmClipboardCoder", "T89"}, {"stmPassGen", "T88"}};
  for (const auto& [name, text] : items) EXPECT_EQ(form->Action(name)->text(), text) << name;
  EXPECT_EQ(form->Action("tlbSafeFileView")->toolTip(), "T122");
  EXPECT_EQ(form->Action("tlbAddOneFile")->toolTip(), "T120");
  // The file view rows and the safe list take their header and row captions by id too.
  EXPECT_EQ(form->FileRows().headerItem()->text(0), "T84");
  EXPECT_EQ(form->FileRows().topLevelItem(5)->text(0), "T60");
  EXPECT_EQ(form->SafeList().headerItem()->text(2), "T63");
  // The first column of the safe list starts at 230 pixels.
  EXPECT_EQ(form->SafeList().columnWidth(0), 230);
  // Nothing shown: only New and Open of the secret bar.
  EXPECT_TRUE(Enabled("tlbNewSecret"));
  EXPECT_TRUE(Enabled("tlbOpenSecret"));
  EXPECT_FALSE(Enabled("tlbSaveSecret"));
  EXPECT_FALSE(Enabled("mnSecretClose"));
  EXPECT_FALSE(Child<QToolBar>("ToolBarEdit")->isVisible());
  EXPECT_FALSE(Child<QStackedWidget>("PageControlView")->isVisible());
  // Placement defaults and the last hash.
  EXPECT_EQ(form->width(), 700);
  EXPECT_EQ(form->height(), 520);
  EXPECT_EQ(form->geometry().topLeft(), QPoint(50, 50)) << "no stored top and left";
  // The stored hash "3" is restored, while the empty cipher setting leaves the default index 1.
  EXPECT_EQ(form->Model().Choice().hashIndex, 3);
  EXPECT_EQ(form->Model().Choice().cipherIndex, 1);
  // With no stored font size the memo uses 8 points.
  EXPECT_EQ(form->Memo().font().pointSize(), 8);
  // Make without an argument writes systray "0", so no icon is shown.
  EXPECT_FALSE(form->Tray()->IsShown());
}

// The menus are made from their table: every row in the menu it names, in
// the table's order, with its caption; a separator where the table has one.
TEST_F(Window, EveryMenuRowIsWhereItsTableSays) {
  Make();
  std::map<std::string, std::vector<std::string>> listed, shown;
  // A row without a parent belongs to the menu bar and a row without a name is a separator, both
  // written as the strings compared below.
  for (const kiv::MainMenuRow& row : kiv::MainMenuRows())
    listed[row.parent ? row.parent : "MainFormMenu"].push_back(
        row.name ? std::string(row.name) + " T" + std::to_string(row.text) : "-");
  for (const auto& [name, rows] : listed) {
    // The top level is the menu bar itself; every other parent is found by its object name.
    QWidget* menu = name == "MainFormMenu" ? static_cast<QWidget*>(form->menuBar())
                                           : Child<QMenu>(name.c_str());
    ASSERT_NE(menu, nullptr) << name;
    // The shown side is written in the same form, object name and caption, or "-" for a separator.
    for (QAction* a : menu->actions())
      shown[name].push_back(a->isSeparator() ? "-" : a->objectName().toStdString() + " " + a->text().toStdString());
  }
  // Comparing the maps checks the same menus, the same order and the same captions in one step.
  EXPECT_EQ(shown, listed);
}

// Every action's and tool button's standard key and picture, in every
// window: the key shows in the menu, and the picture is the theme's picture
// of its meaning (the first of its names the theme has; without any, a
// fallback that is not empty). One picture, one meaning: two buttons share a
// picture only when they mean the same.
struct Look {
  // The object name of the action or button, looked up in each window below.
  const char* action;
  // The standard key the action must carry, or kNoKey when it must have none.
  QKeySequence::StandardKey key;
  const char* theme;    // names in order of choice
  // A short phrase for what the picture stands for; rows with equal meanings must use equal theme
  // lists.
  const char* meaning;
};
// UnknownKey marks rows whose action must have an empty shortcut.
constexpr QKeySequence::StandardKey kNoKey = QKeySequence::UnknownKey;
// This copy must match the program's own table row for row, in count, theme names and meanings.
const Look kLookTable[] = {
    // The main window: menus.
    {"mnSecretNew", QKeySequence::New, "document-new", "new secret"},
    {"mnSecretOpen", QKeySequence::Open, "document-open", "open a file"},
    {"mnSecretSave", QKeySequence::Save, "document-save", "save the secret"},
    {"mnSecretClose", QKeySequence::Close, "window-close", "close"},
    {"mnSecretExit", QKeySequence::Quit, "application-exit", "quit the program"},
    {"mnSecretProperties", kNoKey, "document-properties", "properties"},
    {"mnSecretDelete", kNoKey, "edit-delete", "delete"},
    {"mnEditCut", QKeySequence::Cut, "edit-cut", "cut"},
    {"mnEditCopy", QKeySequence::Copy, "edit-copy", "copy to the clipboard"},
    {"mnEditPaste", QKeySequence::Paste, "edit-paste", "paste"},
    {"mnEditDelete", QKeySequence::Delete, "edit-delete", "delete"},
    {"mnEditSelectAll", QKeySequence::SelectAll, "edit-select-all", "select all"},
    {"mnEditFind", QKeySequence::Find, "edit-find", "find text"},
    {"mnEditReplace", QKeySequence::Replace, "edit-find-replace", "replace text"},
    {"mnEditRead", kNoKey, "insert-text,document-import", "insert text from a file"},
    {"mnEditWrite", kNoKey, "document-save-as", "save to a file"},
    {"mnFileAdd", kNoKey, "list-add", "add a file"},
    {"mnFileGet", kNoKey, "emblem-downloads,document-export", "get a file out to disk"},
    {"mnFileDelete", QKeySequence::Delete, "edit-delete", "delete"},
    {"mnFileView", kNoKey, "document-preview,x-office-document", "view a file"},
    {"mnFolderNew", kNoKey, "folder-new", "new folder"},
    {"mnFolderAdd", kNoKey, "folder-open", "add a folder"},
    {"mnFolderGet", kNoKey, "folder-download", "get a folder out to disk"},
    {"mnFolderDelete", kNoKey, "edit-delete", "delete"},
    {"mnFolderProperties", kNoKey, "document-properties", "properties"},
    {"mnHelpContents", QKeySequence::HelpContents, "help-contents", "help"},
    {"mnHelpAbout", kNoKey, "help-about", "about the program"},
    // The main window: tool bars.
    {"tlbNewSecret", kNoKey, "document-new", "new secret"},
    {"tlbOpenSecret", kNoKey, "document-open", "open a file"},
    {"tlbSaveSecret", kNoKey, "document-save", "save the secret"},
    {"tlbEditCut", kNoKey, "edit-cut", "cut"},
    {"tlbEditCopy", kNoKey, "edit-copy", "copy to the clipboard"},
    {"tlbEditPaste", kNoKey, "edit-paste", "paste"},
    {"tlbSelectAll", kNoKey, "edit-select-all", "select all"},
    {"tlbEditSearch", kNoKey, "edit-find", "find text"},
    {"tlbInsertTextFromFile", kNoKey, "insert-text,document-import", "insert text from a file"},
    {"tlbSaveTextToFile", kNoKey, "document-save-as", "save to a file"},
    {"tlbAddOneFile", kNoKey, "list-add", "add a file"},
    {"tlbGetOneFile", kNoKey, "emblem-downloads,document-export", "get a file out to disk"},
    {"tlbSafeNewFolder", kNoKey, "folder-new", "new folder"},
    {"tlbAddFolder", kNoKey, "folder-open", "add a folder"},
    {"tlbSafeGetFolder", kNoKey, "folder-download", "get a folder out to disk"},
    {"tlbSafeFolderProp", kNoKey, "document-properties", "properties"},
    {"tlbSafeAddFile", kNoKey, "list-add", "add a file"},
    {"tlbSafeGetFile", kNoKey, "emblem-downloads,document-export", "get a file out to disk"},
    {"tlbSafeFileView", kNoKey, "document-preview,x-office-document", "view a file"},
    {"tlbExplorer", kNoKey, "system-file-manager", "open in the file manager"},
    // The password generator.
    {"sbCopyToClipBoard", kNoKey, "edit-copy", "copy to the clipboard"},
    {"sbCopyRandPass", kNoKey, "edit-copy", "copy to the clipboard"},
    // The text viewer.
    {"tlbSave", kNoKey, "document-save-as", "save to a file"},
    {"tlbCopy", kNoKey, "edit-copy", "copy to the clipboard"},
    {"tlbExit", kNoKey, "window-close", "close"},
    // The key storage.
    {"tlbGenerateKey", kNoKey, "contact-new", "create a key pair"},
    {"tlbOpenKeyFile", kNoKey, "document-open", "open a file"},
    {"tlbSaveKey", kNoKey, "document-save-as", "save to a file"},
    {"tlbSavePublicKey", kNoKey, "application-certificate", "save the public component"},
    {"tlbOpenPGP", kNoKey, "document-import,insert-object", "import an OpenPGP key"},
    {"tlbSavePGP", kNoKey, "document-export,document-send", "export to OpenPGP"},
    {"tlbSavePublicPGP", kNoKey, "mail-forward", "export the public component to OpenPGP"},
};

// The theme name a table row shows here, empty when the theme has none.
QString Shown(const char* names) {
  // Tries the comma-separated names in order: for "insert-text,document-import" a theme lacking
  // the first but having the second gives "document-import".
  for (const QString& n : QString::fromLatin1(names).split(','))
    if (QIcon::hasThemeIcon(n)) return n;
  return QString();
}

// The picture of an action or a tool button of window, by object name.
QIcon PictureOf(QWidget* window, const char* name) {
  // Actions are tried first, then buttons such as those of the password generator; a null icon
  // means neither exists in that window.
  if (auto* a = window->findChild<QAction*>(name)) return a->icon();
  if (auto* b = window->findChild<QAbstractButton*>(name)) return b->icon();
  return QIcon();
}

TEST_F(Window, EveryActionHasItsStandardKeyAndPicture) {
  // The system's icon themes also where the test platform does not look
  // (offscreen): so the names are checked wherever a theme is installed.
  if (QFileInfo::exists("/usr/share/icons") && !QIcon::themeSearchPaths().contains("/usr/share/icons"))
    QIcon::setThemeSearchPaths(QIcon::themeSearchPaths() << "/usr/share/icons");
  Make();
  // Four windows are searched for each row; the key storage's backend is released at the end of
  // the test.
  auto* keys = new desktoptest::FakeKeyStorage();
  kiv::TFormKeyStorage storage(driver->texts, keys);
  kiv::TFormPasswdGen generator(driver->texts, driver->params);
  kiv::TFormViewText viewer(driver->texts, QByteArray("text"), QFont(), false, "a.txt");
  QWidget* windows[] = {form.get(), &storage, &generator, &viewer};
  // The table is the program's: same rows, same pictures, same meanings.
  int count = 0;
  // ActionLooks returns the program's table and writes its row count.
  const kiv::ActionLook* looks = kiv::ActionLooks(&count);
  ASSERT_EQ(count, int(std::size(kLookTable)));
  std::set<std::string> listed;
  for (const Look& row : kLookTable) {
    SCOPED_TRACE(row.action);
    listed.insert(row.action);
    // Rows are matched by comparing the action name strings, not by position.
    const kiv::ActionLook* look =
        std::find_if(looks, looks + count, [&](const kiv::ActionLook& l) { return qstrcmp(l.action, row.action) == 0; });
    ASSERT_NE(look, looks + count);
    EXPECT_STREQ(look->themeIcon, row.theme);
    EXPECT_STREQ(look->meaning, row.meaning);
    // The owner is the last window holding a non-null picture under that name.
    QWidget* owner = nullptr;
    for (QWidget* w : windows)
      if (!PictureOf(w, row.action).isNull()) owner = w;
    ASSERT_NE(owner, nullptr) << "no window shows it";
    const QIcon icon = PictureOf(owner, row.action);
    // The picture's theme name is checked only when the theme here has one of the row's names;
    // otherwise any fallback is accepted.
    if (!Shown(row.theme).isEmpty()) {
      EXPECT_EQ(icon.name(), Shown(row.theme));
    }
    QAction* a = owner->findChild<QAction*>(row.action);
    // Buttons have no shortcut to check, so only actions go on.
    if (!a) continue;
    if (row.key == QKeySequence::UnknownKey) {
      EXPECT_TRUE(a->shortcut().isEmpty());
    } else {
      // The desktop's keys; where it has none, the usual one.
      const QList<QKeySequence> keys = QKeySequence::keyBindings(row.key);
      if (!keys.isEmpty()) {
        EXPECT_EQ(a->shortcuts(), keys);
      } else if (row.key == QKeySequence::Quit) {
        EXPECT_EQ(a->shortcut(), QKeySequence("Ctrl+Q"));
      } else if (row.key == QKeySequence::Replace) {
        EXPECT_EQ(a->shortcut(), QKeySequence("Ctrl+H"));
      }
      // In every case a row with a standard key must end with a shortcut set.
      EXPECT_FALSE(a->shortcut().isEmpty());
    }
  }
  // One picture, one meaning: the names of choice, and the names the theme
  // here gives, pair with meanings one to one.
  std::map<std::string, std::string> meaningOfName, meaningOfShown, nameOfMeaning;
  for (const Look& row : kLookTable) {
    // emplace keeps the first meaning for a theme list, so a later row with the same list and
    // another meaning fails here.
    auto [m, fresh] = meaningOfName.emplace(row.theme, row.meaning);
    EXPECT_EQ(m->second, row.meaning) << row.action << ": " << row.theme << " means " << m->second;
    // The reverse check: "delete" appears with "edit-delete" on four rows and passes, but the same
    // meaning under a second list fails.
    auto [n, first] = nameOfMeaning.emplace(row.meaning, row.theme);
    EXPECT_EQ(n->second, row.theme) << row.action << ": \"" << row.meaning << "\" shown twice";
    const QString shown = Shown(row.theme);
    if (shown.isEmpty()) continue;
    // Two different lists that resolve to the same installed picture must also share a meaning.
    auto [s, again] = meaningOfShown.emplace(shown.toStdString(), row.meaning);
    EXPECT_EQ(s->second, row.meaning) << row.action << ": " << shown.toStdString() << " shows "
                                      << s->second;
  }
  // Every tool button of every window is in the table.
  for (QWidget* w : windows)
    for (QToolBar* bar : w->findChildren<QToolBar*>()) {
      for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        // A widget action with no name of its own is identified by its embedded widget's name.
        const std::string name = a->objectName().isEmpty() && qobject_cast<QWidgetAction*>(a)
                                     ? qobject_cast<QWidgetAction*>(a)->defaultWidget()->objectName().toStdString()
                                     : a->objectName().toStdString();
        EXPECT_TRUE(listed.count(name)) << w->objectName().toStdString() << ": " << name;
      }
    }
  // The two copy buttons of the generator are not tool bar actions, so their rows are checked
  // here.
  for (const char* b : {"sbCopyToClipBoard", "sbCopyRandPass"}) EXPECT_TRUE(listed.count(b));
  // The kinds of secret and of container: a picture each, none shared.
  std::set<std::string> kinds;
  // Three secret kinds, five container kinds and two key kinds: ten theme names, none repeated.
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(kinds.insert(kiv::SecretKindLook(k).themeIcon).second) << k;
  for (int k = 1; k <= 5; ++k) EXPECT_TRUE(kinds.insert(kiv::ContainerKindLook(k).themeIcon).second) << k;
  for (bool pair : {true, false}) EXPECT_TRUE(kinds.insert(kiv::KeyKindLook(pair).themeIcon).second) << pair;
  EXPECT_EQ(std::string(kiv::ContainerKindLook(2).themeIcon), "image-x-generic");
  // Without an icon theme too: the fallback pictures, as drawn here, pair
  // with meanings one to one (a style may draw two of its standard pictures
  // alike, so the pictures are compared, not their numbers).
  {
    // The fallback check covers the whole table plus the ten kind pictures.
    std::vector<kiv::ActionLook> all(looks, looks + count);
    for (int k = 1; k <= 3; ++k) all.push_back(kiv::SecretKindLook(k));
    for (int k = 1; k <= 5; ++k) all.push_back(kiv::ContainerKindLook(k));
    for (bool pair : {true, false}) all.push_back(kiv::KeyKindLook(pair));
    std::map<QByteArray, std::string> meaningOfPicture;
    for (kiv::ActionLook look : all) {
      // Clearing the theme name forces the fallback picture, except for the program's own "kivora"
      // icon.
      if (qstrcmp(look.themeIcon, "kivora") != 0) look.themeIcon = "";  // the program's own stays
      // Each picture is drawn at 32 by 32 in one pixel format so equal drawings give equal bytes.
      const QImage image =
          kiv::LookIcon(look, form->style()).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
      ASSERT_FALSE(image.isNull()) << look.meaning;
      // The raw pixel bytes are the map key, so two meanings drawn alike collide.
      const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
      auto [m, fresh] = meaningOfPicture.emplace(bytes, look.meaning);
      EXPECT_EQ(m->second, look.meaning) << look.action << ": its fallback picture also means " << m->second;
    }
  }
  // No two enabled actions share a key, in any state (an ambiguous key does nothing).
  for (OpenKind kind : {OpenKind::kNone, OpenKind::kMessage, OpenKind::kFile, OpenKind::kSafe}) {
    // Each content kind is shown in turn, and the enabled shortcuts are gathered for that state.
    desktoptest::FakeSecret* s = kind != OpenKind::kNone ? Show(kind) : nullptr;
    std::map<QString, QString> owner;
    for (QAction* a : form->findChildren<QAction*>()) {
      if (!a->isEnabled()) continue;
      for (const QKeySequence& k : a->shortcuts()) {
        // A key string already owned by another enabled action makes fresh false.
        auto [it, fresh] = owner.emplace(k.toString(), a->objectName());
        EXPECT_TRUE(fresh) << "kind " << int(kind) << ": " << k.toString().toStdString() << " on "
                           << it->second.toStdString() << " and " << a->objectName().toStdString();
      }
    }
    if (s) {
      // Marked saved so the close below asks nothing, then the test's reference is dropped.
      kiv::OpenSecretProbe::SetSaved(form->Model(), true);
      form->mnSecretCloseClick();
      s->Release();
    }
  }
  EXPECT_FALSE(form->windowIcon().isNull());
  // Either the application has an icon, or the window's own icon has sizes to draw.
  EXPECT_FALSE(QApplication::windowIcon().isNull() && form->windowIcon().availableSizes().isEmpty());
  keys->Release();
}

TEST_F(Window, FontSizeRaisedToFive) {
  // A stored size of 3 is below the lowest allowed, 5, which the window uses instead; the stored
  // family is used as given.
  driver->params->values["font_size"] = "3";
  driver->params->values["font_name"] = "Serif";
  Make();
  EXPECT_EQ(form->Memo().font().pointSize(), 5);
  EXPECT_EQ(form->Memo().font().family(), "Serif");
}

TEST_F(Window, MessageViewSaveAndStates) {
  Make();
  desktoptest::FakeSecret* s = Show(OpenKind::kMessage);
  // The memo shows the message's text as it came.
  EXPECT_EQ(form->Memo().toPlainText().toStdString(), message->text);
  // A secret just shown counts as saved, so Save stays off.
  EXPECT_TRUE(form->Model().Saved());
  EXPECT_TRUE(Child<QToolBar>("ToolBarEdit")->isVisible());
  EXPECT_FALSE(Enabled("mnSecretSave"));
  EXPECT_FALSE(Enabled("mnEditCut")) << "nothing selected";
  // The first status panel shows the path, and the path goes to the front of the recent files.
  EXPECT_EQ(Child<QLabel>("StatusPanel0")->text(), "/tmp/shown.kvs");
  EXPECT_EQ(form->RecentFiles().Entries()[0], "/tmp/shown.kvs");
  // Editing the memo clears the saved flag and enables Save in both the menu and the tool bar.
  form->Memo().appendPlainText("changed");
  EXPECT_FALSE(form->Model().Saved());
  EXPECT_TRUE(Enabled("mnSecretSave"));
  EXPECT_TRUE(Enabled("tlbSaveSecret"));
  // Saving writes the memo's text into the message with one set call and restores the saved flag.
  form->mnSecretSaveClick();
  EXPECT_EQ(message->sets, 1);
  EXPECT_NE(message->text.find("changed"), std::string::npos);
  EXPECT_TRUE(form->Model().Saved());
  EXPECT_FALSE(Enabled("tlbSaveSecret"));
  s->Release();
}

TEST_F(Window, SaveOfAFileSecretOnlyRefreshes) {
  Make();
  desktoptest::FakeSecret* s = Show(OpenKind::kFile);
  EXPECT_EQ(Child<QStackedWidget>("PageControlView")->currentWidget(), Child<QWidget>("TabSheetFile"));
  // The flag is forced to unsaved; Save on a one-file secret leaves it unchanged and shows no box.
  kiv::OpenSecretProbe::SetSaved(form->Model(), false);
  form->mnSecretSaveClick();
  EXPECT_FALSE(form->Model().Saved());
  EXPECT_TRUE(prompter.Calls().empty());
  // The one-file tool bar is the one shown for this kind.
  EXPECT_TRUE(Child<QToolBar>("ToolBarOneFile")->isVisible());
  s->Release();
}

TEST_F(Window, SafeSaveCommits) {
  Make();
  // A safe shows the left panel with its folder tree, and folder commands are enabled.
  desktoptest::FakeSecret* s = Show(OpenKind::kSafe);
  EXPECT_TRUE(Child<QWidget>("PanelLeft")->isVisible());
  EXPECT_TRUE(Enabled("mnFolderNew"));
  kiv::OpenSecretProbe::SetSaved(form->Model(), false);
  form->mnSecretSaveClick();
  // Saving a safe commits it once and restores the saved flag.
  EXPECT_EQ(safe->commits, 1);
  EXPECT_TRUE(form->Model().Saved());
  s->Release();
}

TEST_F(Window, DeleteAsksByMediumAndKeepsTheViewWhenItFails) {
  Make();
  struct Case {
    int format;
    const char* question;
  } cases[] = {{zk::kFormatSecretFile, "T803"}, {zk::kFormatBMP, "T819"}};
  for (const Case& c : cases) {
    desktoptest::FakeSecret* s = Show(OpenKind::kMessage, c.format);
    // The delete is made to fail with a write error so the failure path can be checked.
    s->deleteResult = zk::kWriteError;
    prompter.Clear();
    prompter.AnswerBox(BoxAnswer::kYes);
    form->mnSecretDeleteClick();
    // The first box is the question; the second is the error, whose text begins with T805 and may
    // carry more after it.
    ASSERT_GE(prompter.Calls().size(), 2u);
    EXPECT_EQ(prompter.Calls()[0].text, c.question);
    EXPECT_TRUE(prompter.Calls()[1].text.startsWith("T805")) << prompter.Calls()[1].text.toStdString();
    EXPECT_EQ(form->Model().Kind(), OpenKind::kMessage) << "a failed delete leaves the view";
    EXPECT_NE(form->Model().Content(), nullptr);
    EXPECT_EQ(form->Memo().toPlainText().toStdString(), message->text);
    // No: nothing happens. Yes with success: closed.
    prompter.AnswerBox(BoxAnswer::kNo);
    form->mnSecretDeleteClick();
    EXPECT_EQ(s->calls, (std::vector<std::string>{"Delete"}));
    // A successful delete closes the secret, clears the model, and leaves only the test's
    // reference.
    s->deleteResult = 0;
    prompter.AnswerBox(BoxAnswer::kYes);
    form->mnSecretDeleteClick();
    EXPECT_EQ(s->calls, (std::vector<std::string>{"Delete", "Delete", "Close"}));
    EXPECT_EQ(form->Model().Kind(), OpenKind::kNone);
    EXPECT_EQ(form->Model().Secret(), nullptr);
    EXPECT_EQ(s->GetRefCount(), 1);
    s->Release();
  }
}

TEST_F(Window, CloseAsksAndAFailingSaveKeepsTheSecret) {
  Make();
  desktoptest::FakeSecret* s = Show(OpenKind::kMessage);
  // The count of settings writes before the close, to show that a refused close writes none.
  const int saves = driver->params->saves;
  form->Memo().appendPlainText("x");
  // Answering Yes means save first; the set is made to fail, so the close is refused.
  message->setResult = zk::kWriteError;
  prompter.AnswerBox(BoxAnswer::kYes);
  EXPECT_FALSE(form->mnSecretCloseClick());
  EXPECT_EQ(prompter.Calls()[0].text, "T800");
  // The question offers Yes, No and Cancel.
  EXPECT_EQ(prompter.Calls()[0].buttons, kiv::BoxButtons::kYesNoCancel);
  EXPECT_EQ(form->Model().Kind(), OpenKind::kMessage);
  // The secret's own Close is never called while the close is refused.
  EXPECT_TRUE(s->calls.empty());
  // Closing the window asks again and is stopped the same way.
  prompter.AnswerBox(BoxAnswer::kYes);
  // Closing the window goes through the same question and is refused the same way.
  EXPECT_FALSE(form->close());
  EXPECT_EQ(driver->params->saves, saves) << "no settings written";
  EXPECT_EQ(form->Model().Kind(), OpenKind::kMessage);
  // Cancel stops too; No discards.
  prompter.AnswerBox(BoxAnswer::kCancel);
  EXPECT_FALSE(form->mnSecretCloseClick());
  // No discards the changes: Close is called once, the view pages hide and the memo is emptied.
  prompter.AnswerBox(BoxAnswer::kNo);
  EXPECT_TRUE(form->mnSecretCloseClick());
  EXPECT_EQ(s->calls, (std::vector<std::string>{"Close"}));
  EXPECT_EQ(form->Model().Kind(), OpenKind::kNone);
  EXPECT_FALSE(Child<QStackedWidget>("PageControlView")->isVisible());
  EXPECT_TRUE(form->Memo().toPlainText().isEmpty());
  s->Release();
}

TEST_F(Window, ACommandFromOutsideStopsWhenTheCloseIsRefused) {
  Make();
  desktoptest::FakeSecret* s = Show(OpenKind::kMessage);
  form->Memo().appendPlainText("x");
  // The answer to the unsaved-changes question that the command raises before it runs.
  prompter.AnswerBox(BoxAnswer::kCancel);
  // A refused close stops the command: it is not counted as handled and the secret stays.
  kiv::PostKivMessage(form.get(), kiv::wm::kNewSafe);
  desktoptest::Drain();
  EXPECT_TRUE(handled.Numbers().empty());
  EXPECT_EQ(form->Model().Kind(), OpenKind::kMessage);
  // Answering No discards the changes, so the command goes ahead.
  prompter.AnswerBox(BoxAnswer::kNo);
  // Once closed, the new safe's first page comes up: cancelled here.
  kiv::SetModalDriver([](QDialog* d) { d->reject(); });
  kiv::PostKivMessage(form.get(), kiv::wm::kNewSafe);
  desktoptest::Drain();
  kiv::SetModalDriver({});
  // The command counts as handled once the close succeeds, even though its first page was
  // cancelled.
  EXPECT_EQ(handled.Numbers(), (std::vector<uint32_t>{kiv::wm::kNewSafe}));
  EXPECT_EQ(form->Model().Kind(), OpenKind::kNone);
  s->Release();
}

TEST_F(Window, ClosingWritesTheSevenSettings) {
  Make();
  form->move(120, 80);
  form->resize(640, 480);
  // Only the cipher is changed; the hash and copy option must be written back as they were read.
  form->Model().Choice().cipherIndex = 4;
  EXPECT_TRUE(form->close());
  auto& v = driver->params->values;
  // Size and place are written as the window's geometry, which the next start restores.
  EXPECT_EQ(v["width"], std::to_string(form->width()));
  EXPECT_EQ(v["height"], std::to_string(form->height()));
  // The client area's place, as the next start restores it.
  EXPECT_EQ(v["left"], std::to_string(form->geometry().x()));
  EXPECT_EQ(v["top"], std::to_string(form->geometry().y()));
  EXPECT_EQ(v["hash"], "3");
  EXPECT_EQ(v["cipher"], "4");
  EXPECT_EQ(v["copy_container"], "1");
  // At least one settings write happens on closing.
  EXPECT_GE(driver->params->saves, 1);
}

TEST_F(Window, CloseWithTheTrayHidesAndASessionEndCloses) {
  Make(true);
  ASSERT_TRUE(form->Tray()->IsShown());
  EXPECT_EQ(tray->adds, 1);
  // The tray tip is the program caption.
  EXPECT_EQ(tray->tip, "Kivora 1.01");
  desktoptest::FakeSecret* s = Show(OpenKind::kMessage);
  const int saves = driver->params->saves;
  // With the tray on, closing is refused and the window is hidden afterwards, so the test waits
  // for it.
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(desktoptest::SpinUntil([&] { return form->isHidden(); }));
  EXPECT_TRUE(form->HiddenToTray());
  // Hiding to the tray closes the shown secret; it had no changes, so no question is asked.
  EXPECT_EQ(s->calls, (std::vector<std::string>{"Close"})) << "the secret is closed";
  // Hiding to the tray writes no settings.
  EXPECT_EQ(driver->params->saves, saves);
  // A left click on the icon shows the window again.
  tray->clicked(0, {});
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->HiddenToTray());
  // Shutting down hides the window and writes the settings.
  form->BeginShutDown();
  EXPECT_FALSE(form->isVisible());
  EXPECT_GT(driver->params->saves, saves) << "settings saved";
  s->Release();
}

// The title names the open secret as desktop editors do: its file name, a
// "*" while it has unsaved changes; the window system adds the program's
// name. The boxes keep the program's caption.
TEST_F(Window, TitleNamesTheOpenSecretAndItsUnsavedMark) {
  Make();
  EXPECT_EQ(form->windowTitle(), "Kivora 1.01");
  EXPECT_EQ(QApplication::applicationDisplayName(), "Kivora 1.01");
  desktoptest::FakeSecret* s = Show(OpenKind::kMessage, zk::kFormatSecretFile, "/tmp/letters/letter.kvs");
  desktoptest::Drain();
  // "[*]" is the Qt placeholder that the window system title shows as "*" only while the window is
  // marked modified.
  EXPECT_EQ(form->windowTitle(), "letter.kvs[*]");
  EXPECT_FALSE(form->isWindowModified());
  ASSERT_NE(form->windowHandle(), nullptr);
  EXPECT_EQ(form->windowHandle()->title(), "letter.kvs");
  // An edit marks the window modified, and saving clears the mark again.
  form->Memo().appendPlainText("more");
  EXPECT_TRUE(form->isWindowModified());
  EXPECT_EQ(form->windowHandle()->title(), "letter.kvs*");
  form->mnSecretSaveClick();
  EXPECT_FALSE(form->isWindowModified());
  EXPECT_EQ(form->windowHandle()->title(), "letter.kvs");
  // Changed again, then closed: the question has the program's caption.
  form->Memo().appendPlainText("again");
  prompter.AnswerBox(kiv::BoxAnswer::kNo);
  EXPECT_TRUE(form->mnSecretCloseClick());
  ASSERT_FALSE(prompter.Calls().empty());
  // The question box keeps the program caption rather than the file name.
  EXPECT_EQ(prompter.Calls().back().caption, "Kivora 1.01");
  // After the close the title returns to the program caption.
  EXPECT_EQ(form->windowTitle(), "Kivora 1.01");
  EXPECT_FALSE(form->isWindowModified());
  // A carrier is named by its own file.
  s->Release();
  // For a carrier the title is the carrier's own file name.
  s = Show(OpenKind::kFile, zk::kFormatPNG, "/tmp/holiday.png");
  EXPECT_EQ(form->windowHandle()->title(), "holiday.png");
  form->mnSecretCloseClick();
  s->Release();
}

// Reopen offers nothing on a first start: disabled until a secret file is
// in its list.
TEST_F(Window, ReopenIsDisabledWhileItsListIsEmpty) {
  // With an empty recent list Reopen is off; showing a secret file adds it to the list and enables
  // Reopen.
  Make();
  EXPECT_FALSE(Enabled("mnSecretReopen"));
  desktoptest::FakeSecret* s = Show(OpenKind::kMessage, zk::kFormatSecretFile, "/tmp/letter.kvs");
  EXPECT_TRUE(Enabled("mnSecretReopen"));
  form->mnSecretCloseClick();
  s->Release();
}

// The relayout after a secret is shown or closed narrows the window and
// widens it back: no pixel is lost, after repeated relayouts, nor across the
// tray, and the width stored on closing is the user's.
TEST_F(Window, RelayoutGivesBackEveryPixel) {
  Make(true);
  ASSERT_EQ(form->width(), 700);
  // Three show and close cycles, each a relayout that narrows and widens the window.
  for (int i = 0; i < 3; ++i) {
    desktoptest::FakeSecret* s = Show(OpenKind::kMessage);
    form->mnSecretCloseClick();
    s->Release();
  }
  // Two relayout steps posted back to back must not add up to a lost pixel.
  kiv::PostKivMessage(form.get(), kiv::chain::kAfterShow);
  kiv::PostKivMessage(form.get(), kiv::chain::kAfterShow);
  desktoptest::Drain();
  EXPECT_EQ(form->width(), 700);
  // Into the tray with a secret shown, and back.
  desktoptest::FakeSecret* s = Show(OpenKind::kMessage);
  // A trip into the tray and back with a secret shown keeps the width.
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(desktoptest::SpinUntil([&] { return form->isHidden(); }));
  desktoptest::Drain();
  tray->clicked(0, {});
  desktoptest::Drain();
  EXPECT_EQ(form->width(), 700);
  // Closing while a relayout has the window narrowed stores the width it
  // had.
  kiv::PostKivMessage(form.get(), kiv::chain::kAfterShow);
  // The timer is queued after the posted step, so the shutdown runs while that relayout may still
  // have the window narrowed; the width stored must still be 700.
  QTimer::singleShot(0, form.get(), [this] { form->BeginShutDown(); });
  desktoptest::Drain();
  EXPECT_EQ(driver->params->values["width"], "700");
  s->Release();
}

TEST_F(Window, NoTrayOnADesktopWithoutOne) {
  auto backend = std::make_unique<FakeTray>();
  // The setting asks for a tray, but the backend reports none.
  backend->available = false;
  driver->params->values["systray"] = "1";
  form = std::make_unique<kiv::TMainForm>(std::vector<std::string>{}, nullptr, std::move(backend));
  form->FormCreate(FakeSource(driver));
  form->show();
  desktoptest::Drain();
  EXPECT_FALSE(form->Tray()->IsShown());
  // Without a tray icon, closing really closes the window.
  EXPECT_TRUE(form->close()) << "the window closes: it would be unreachable in a tray";
}

TEST_F(Window, GeneratorAndNewSecretOpenTheirWindows) {
  // The toolkit is loaded before the window is made, since the generator needs it.
  ASSERT_TRUE(zktest::LoadToolkit("zk5cipher"));  // the generator's password object
  Make();
  // Records commands that no handler took; the list must stay empty.
  desktoptest::UntakenCommands untaken;
  std::vector<QString> pages;
  // Each modal dialog is recorded by object name and rejected at once.
  kiv::SetModalDriver([&](QDialog* d) {
    pages.push_back(d->objectName());
    d->reject();
  });
  form->move(40, 30);  // room around it on the test screen
  QApplication::setActiveWindow(form.get());
  form->Action("mnToolsGenePass")->trigger();
  EXPECT_TRUE(kiv::PasswordGenerator()->isVisible());
  // Over the window it was asked from, centred.
  const QPoint off = kiv::PasswordGenerator()->frameGeometry().center() - form->frameGeometry().center();
  EXPECT_LE(off.manhattanLength(), 4) << off.x() << "," << off.y();
  kiv::PasswordGenerator()->hide();
  // Folder New is disabled with nothing shown, so only the new secret's first page,
  // FormSecretType, is recorded.
  form->Action("mnFolderNew")->trigger();  // disabled: nothing
  form->Action("tlbNewSecret")->trigger();
  desktoptest::Drain();
  kiv::SetModalDriver({});
  EXPECT_EQ(pages, std::vector<QString>{"FormSecretType"});
  EXPECT_TRUE(untaken.Names().empty());
}

// ---------------------------------------------------------------------------
// Information windows.

TEST(Warning, NextShowZeroShowsNothingAndTheBoxStopsIt) {
  desktoptest::App();
  auto* texts = new desktoptest::FakeTextRes();
  auto* params = new desktoptest::FakeAppParam();
  params->values["next_show"] = "0";
  bool shown = false;
  // The timer fires inside a modal loop if one runs; with next_show "0" none does and shown stays
  // false.
  QTimer::singleShot(0, [&] { shown = QApplication::activeModalWidget() != nullptr; });
  kiv::ShowWarning(nullptr, texts, params, kiv::txt::kCarrierWarning);
  desktoptest::Drain();
  EXPECT_FALSE(shown);
  // Ticked, then closed by the close button, by Escape, by the window's
  // own close: "next_show" becomes 0 each way.
  for (int how = 0; how < 3; ++how) {
    params->values["next_show"] = "1";
    kiv::TFormWarning w(texts, params, kiv::txt::kCarrierWarning);
    // Caption, tick box and page text each come from a text id.
    EXPECT_EQ(w.windowTitle(), "T80");
    EXPECT_EQ(w.CheckBoxNotShow->text(), "T81");
    EXPECT_EQ(w.WebBrowserInfo->toPlainText(), "T2000");
    w.show();
    w.CheckBoxNotShow->setChecked(true);
    if (how == 0) w.BitBtnClose->click();
    else if (how == 1) w.reject();
    else w.close();
    EXPECT_EQ(params->values["next_show"], "0") << how;
  }
  // Unticked, closing leaves next_show as "1".
  params->values["next_show"] = "1";
  {
    kiv::TFormWarning w(texts, params, kiv::txt::kCarrierWarning);
    w.show();
    w.close();
  }
  EXPECT_EQ(params->values["next_show"], "1") << "not ticked: unchanged";
  texts->Release();
  params->Release();
}

TEST(About, CaptionPageAndNoBrowserMenu) {
  desktoptest::App();
  auto* texts = new desktoptest::FakeTextRes();
  kiv::TFormAbout a(texts);
  EXPECT_EQ(a.windowTitle(), "T1800");
  EXPECT_EQ(a.BitBtnClose->text(), "T6");
  EXPECT_EQ(a.WebBrowserInfo->toPlainText(), "T1801");
  // The page shows no context menu.
  EXPECT_EQ(a.WebBrowserInfo->contextMenuPolicy(), Qt::NoContextMenu);
  texts->Release();
}

TEST(ViewText, SavesTheBytesAsTheyCame) {
  desktoptest::App();
  auto* texts = new desktoptest::FakeTextRes();
  zktest::TempDir dir;
  // The bytes are given with an explicit length, so the array holds exactly these bytes and the
  // saved file must match them.
  const QByteArray rtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 caf\\'e9 \\b bold\\b0\\par}\r\n\0x", 57);
  for (bool rich : {true, false}) {
    kiv::TFormViewText v(texts, rtf, QFont(), rich, "/some/where/note.rtf");
    // The rich text view exists only when the viewer is opened as rich text.
    EXPECT_EQ(v.RichEditText != nullptr, rich);
    if (rich) {
      EXPECT_EQ(v.RichEditText->toPlainText(), QString::fromUtf8("café bold"));
    }
    QString out = QString::fromStdString(dir.File(rich ? "a.rtf" : "b.rtf"));
    desktoptest::FakePrompter prompter;
    // The answer for the save dialog: the output file for this pass.
    prompter.AnswerPath(out);
    v.tlbSaveClick();
    // The first call is the save dialog, offered the bare file name; the second is the success
    // box, T2408.
    EXPECT_EQ(prompter.Calls()[0].text, "note.rtf") << "the name without its folder";
    EXPECT_EQ(prompter.Calls()[1].text, "T2408");
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file written holds the bytes exactly as the viewer received them, in either mode.
    EXPECT_EQ(f.readAll(), rtf);
    // A folder that does not exist: text 2407.
    prompter.AnswerPath("/nonexistent-folder/x.rtf");
    v.tlbSaveClick();
    EXPECT_EQ(prompter.Calls().back().text, "T2407");
  }
  // The test is on the last extension only and ignores letter case.
  EXPECT_TRUE(kiv::IsRichTextName("A.RTF"));
  EXPECT_FALSE(kiv::IsRichTextName("a.rtf.txt"));
  texts->Release();
}

// Bold and italic ranges of the text as [start, end) pairs.
struct Styled {
  QString text;
  // Bold and italic ranges as [start, end) document positions.
  std::vector<std::pair<int, int>> bold, italic;
};

Styled Read(const QByteArray& rtf) {
  QTextDocument doc;
  kiv::ReadRtf(rtf, &doc);
  Styled s;
  s.text = doc.toPlainText();
  // Walks every block and fragment; positions are document positions, so a later block's range
  // counts the paragraph separator before it.
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      QTextFragment f = it.fragment();
      std::pair<int, int> r{f.position(), f.position() + f.length()};
      auto add = [&](std::vector<std::pair<int, int>>& v) {
        // Adjacent fragments merge: [1,2) followed by [2,3) gives one range [1,3).
        if (!v.empty() && v.back().second == r.first) v.back().second = r.second;
        else v.push_back(r);
      };
      // Bold means a weight of QFont::Bold or more.
      if (f.charFormat().fontWeight() >= QFont::Bold) add(s.bold);
      if (f.charFormat().fontItalic()) add(s.italic);
    }
  return s;
}

TEST(RtfReader, TextAndStyleRanges) {
  desktoptest::App();
  struct Case {
    const char* rtf;
    const char* text;  // UTF-8
    std::vector<std::pair<int, int>> bold, italic;
  } cases[] = {
      {"{\\rtf1 plain}", "plain", {}, {}},
      {"{\\rtf1 a\\b bc\\b0 d}", "abcd", {{1, 3}}, {}},
      {"{\\rtf1 a{\\i bc}d}", "abcd", {}, {{1, 3}}},
      {"{\\rtf1 one\\par two}", "one\ntwo", {}, {}},
      {"{\\rtf1 \\b\\i x\\plain y}", "xy", {{0, 1}}, {{0, 1}}},
      {"{\\rtf1 caf\\'e9 \\'80}", "caf\xc3\xa9 \xe2\x82\xac", {}, {}},
      {"{\\rtf1\\uc1 \\u8364?\\u-4064? x}", "\xe2\x82\xac\xef\x80\xa0 x", {}, {}},
      {"{\\rtf1 {\\*\\generator Writer;}{\\fonttbl{\\f0\\fswiss Arial;}}"
       "{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}"
       "\\cf1 red}",
       "red", {}, {}},
      {"{\\rtf1 a\\{b\\}\\\\c}", "a{b}\\c", {}, {}},
      {"{\\rtf1 {\\*\\unknown skipped}{\\pict 0102}shown}", "shown", {}, {}},
      // (plain text shows the no-break space as a blank)
      {"{\\rtf1 a\\tab b\\~c}", "a\tb c", {}, {}},
      {"{\\rtf1 unclosed {\\b group", "unclosed group", {{9, 14}}, {}},
      {"\\'4", "", {}, {}},
  };
  // Each case checks the plain text and both range lists; unclosed groups and a lone truncated
  // escape must not stop the reader.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    Styled s = Read(c.rtf);
    EXPECT_EQ(s.text, QString::fromUtf8(c.text));
    EXPECT_EQ(s.bold, c.bold);
    EXPECT_EQ(s.italic, c.italic);
  }
  // The font, size, underline and colour reach the format.
  QTextDocument doc;
  // \fs counts half points, so \fs40 gives 20 points.
  kiv::ReadRtf("{\\rtf1{\\fonttbl{\\f1\\froman Times New Roman;}}{\\colortbl;\\red0\\green0\\blue255;}"
               "\\f1\\fs40\\ul\\cf1 big}", &doc);
  QTextCharFormat f = doc.begin().begin().fragment().charFormat();
  EXPECT_EQ(f.fontPointSize(), 20);
  EXPECT_TRUE(f.fontUnderline());
  EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{"Times New Roman"});
  EXPECT_EQ(f.foreground().color(), QColor(0, 0, 255));
}

// ---------------------------------------------------------------------------
// Pictures of the window: nothing, a message, a file, a safe; and About.
// Written under <build>/screenshots (KIV_SCREENSHOT_DIR to choose).

bool Blank(const QImage& img) {
  // Samples every third pixel in both directions against the top-left one; all equal means the
  // picture is blank.
  const QRgb first = img.pixel(0, 0);
  for (int y = 0; y < img.height(); y += 3)
    for (int x = 0; x < img.width(); x += 3)
      if (img.pixel(x, y) != first) return false;
  return true;
}

using desktoptest::LanguageFile;

// In the shipped English, no two items of one menu (nor two menus of the
// bar) share an underlined letter: Alt and a letter always reach one item.
TEST_F(Window, EveryMenuHasDistinctAccessKeys) {
  // The shipped English language file replaces the "T<N>" captions for this test.
  driver->texts->given = LanguageFile(zktest::ProgramDir() + "/kiv_en.txt");
  Make();
  const QList<QMenu*> menus = form->findChildren<QMenu*>();
  auto check = [](const QString& where, const QList<QAction*>& actions) {
    std::map<QChar, QString> taken;
    for (QAction* a : actions) {
      if (a->isSeparator()) continue;
      const QString text = a->text();
      // The first "&" followed by a character other than "&" marks the access key, compared in
      // lower case.
      const qsizetype amp = text.indexOf(QRegularExpression("&[^&]"));
      if (amp < 0) continue;
      const QChar key = text.at(amp + 1).toLower();
      // A letter already taken in the same menu makes fresh false and names both items.
      auto [it, fresh] = taken.emplace(key, text);
      EXPECT_TRUE(fresh) << where.toStdString() << ": '" << QString(key).toStdString() << "' in "
                         << it->second.toStdString() << " and " << text.toStdString();
    }
  };
  // The menu bar's own items are checked, then each menu, of which there must be more than five.
  check("menu bar", form->menuBar()->actions());
  for (QMenu* m : menus) check(m->objectName(), m->actions());
  EXPECT_GT(menus.size(), 5);
}

TEST_F(Window, PicturesOfTheFourStatesAndAbout) {
  // In the shipped English when the build has put it beside the tests.
  driver->texts->given = LanguageFile(zktest::ProgramDir() + "/kiv_en.txt");
  Make();
  // The output folder comes from KIV_SCREENSHOT_DIR, or else the screenshots folder beside the
  // program's folder; it is created when missing.
  QString folder = qEnvironmentVariable("KIV_SCREENSHOT_DIR");
  if (folder.isEmpty()) folder = QString::fromStdString(zktest::ProgramDir()) + "/../screenshots";
  QDir().mkpath(folder);
  std::vector<QImage> pictures;
  // Each picture is taken after draining events, must not be blank, must differ from every earlier
  // picture, and is saved as a PNG.
  auto take = [&](QWidget* w, const QString& name) {
    desktoptest::Drain();
    QImage img = w->grab().toImage();
    ASSERT_FALSE(img.isNull());
    EXPECT_FALSE(Blank(img)) << name.toStdString();
    for (const QImage& other : pictures) EXPECT_NE(img, other) << name.toStdString();
    pictures.push_back(img);
    EXPECT_TRUE(img.save(folder + "/" + name + ".png")) << name.toStdString();
  };
  take(form.get(), "main-nothing");
  desktoptest::FakeSecret* s = Show(OpenKind::kMessage);
  take(form.get(), "main-message");
  form->mnSecretCloseClick();
  s->Release();
  s = Show(OpenKind::kFile, zk::kFormatPNG, "/tmp/holiday.png");
  // Column 1 of rows 1 and 2 holds the file's name and size in the file view.
  form->FileRows().topLevelItem(1)->setText(1, "report.pdf");  // name
  form->FileRows().topLevelItem(2)->setText(1, "1 234 567");   // size
  take(form.get(), "main-file");
  form->mnSecretCloseClick();
  s->Release();
  s = Show(OpenKind::kSafe, zk::kFormatSecretFile, "/tmp/archive.kvs");
  // A root with two folders and two listed files, added straight into the tree widgets.
  auto* root = new QTreeWidgetItem(&form->SafeFolders(), {"/"});
  new QTreeWidgetItem(root, {"letters"});
  new QTreeWidgetItem(root, {"photos"});
  form->SafeFolders().expandAll();
  new QTreeWidgetItem(&form->SafeList(), {"notes.txt", "12 288", "01 January 2026, 10:24:05"});
  new QTreeWidgetItem(&form->SafeList(), {"plan.odt", "40 960", "02 February 2026, 18:40:51"});
  form->SafePathLine().setText("/letters");
  take(form.get(), "main-safe");
  form->mnSecretCloseClick();
  s->Release();
  // About opens over the main window and is taken last.
  kiv::TFormAbout about(driver->texts, form.get());
  about.show();
  take(&about, "about");
}

// The safe view filled from a safe by its own refresh, in a folder two
// levels down.
TEST_F(Window, PictureOfTheSafeView) {
  driver->texts->given = LanguageFile(zktest::ProgramDir() + "/kiv_en.txt");
  Make();
  QString folder = qEnvironmentVariable("KIV_SCREENSHOT_DIR");
  if (folder.isEmpty()) folder = QString::fromStdString(zktest::ProgramDir()) + "/../screenshots";
  QDir().mkpath(folder);
  // The fake tree uses backslash paths; MakeFolders builds every level of the given path.
  auto* tree = new desktoptest::FakeSafeTree();
  tree->MakeFolders("\\Letters\\2025");
  tree->MakeFolders("\\Letters\\2026\\Drafts");
  tree->MakeFolders("\\Photos\\Summer");
  tree->PutFile("\\Letters\\2026", "to the bank.txt", std::string(12288, 'x'), 1);
  tree->PutFile("\\Letters\\2026", "contract.pdf", std::string(40960, 'p'));
  tree->PutFile("\\Letters\\2026", "setup.exe", std::string(5000, 'e'));
  tree->PutFile("\\", "readme.txt", "r");
  // The current folder is two levels down, so the view opens there.
  tree->current = "\\Letters\\2026";
  auto* s = new desktoptest::FakeSecret();
  form->Model().Choice().carrierFormat = zk::kFormatSecretFile;
  // The tree is the safe content, and the window fills its view from it with its own refresh.
  form->ShowSecret(s, tree, OpenKind::kSafe, "/tmp/archive.kvs");
  // The path line shows the current folder with forward slashes.
  EXPECT_EQ(form->SafePathLine().text(), "/Letters/2026");
  EXPECT_EQ(form->SafeList().topLevelItemCount(), 5);
  desktoptest::Drain();
  QImage img = form->grab().toImage();
  EXPECT_FALSE(Blank(img));
  EXPECT_TRUE(img.save(folder + "/main-safe-view.png"));
  form->mnSecretCloseClick();
}

}  // namespace

namespace {

TEST(Help, PageOfTheLanguageOrWarning92) {
  desktoptest::App();
  auto* texts = new desktoptest::FakeTextRes();
  auto* params = new desktoptest::FakeAppParam();
  params->values["lang_cur"] = "en";
  params->values["en_help"] = "help.html";
  zktest::TempDir dir;
  desktoptest::FakePrompter prompter;
  QWidget owner;
  const QString folder = QString::fromStdString(dir.path());
  // With no help.html in the folder yet, box T92 is shown.
  kiv::ShowHelpContents(&owner, texts, params, folder);
  ASSERT_EQ(prompter.Calls().size(), 1u);
  EXPECT_EQ(prompter.Calls()[0].text, "T92");
  // Once the page exists, no second box appears and the page opens in a browser named
  // TextBrowserHelp.
  zktest::WriteFile(dir.File("help.html"), std::vector<uint8_t>{'<', 'b', '>', 'H', '<', '/', 'b', '>'});
  kiv::ShowHelpContents(&owner, texts, params, folder);
  EXPECT_EQ(prompter.Calls().size(), 1u);
  auto* browser = owner.findChild<QTextBrowser*>("TextBrowserHelp");
  ASSERT_NE(browser, nullptr);
  // The page is read as HTML, so the tags are gone from the plain text.
  EXPECT_EQ(browser->toPlainText(), "H");
  texts->Release();
  params->Release();
}

}  // namespace

namespace {

// The shipped help covers every tool: each item of the Tools, Folder, File
// and Edit menus (in the shipped English) is explained by name, and so are
// the carrier copy and the file manager's commands.
TEST_F(Window, ShippedHelpCoversEveryTool) {
  driver->texts->given = LanguageFile(zktest::ProgramDir() + "/kiv_en.txt");
  Make();
  // KIV_DESKTOP_DATA names the folder of the shipped data files.
  std::ifstream in(std::string(KIV_DESKTOP_DATA) + "/kiv_en_help.html");
  ASSERT_TRUE(in.good());
  QTextDocument page;
  page.setHtml(QString::fromStdString(std::string(std::istreambuf_iterator<char>(in), {})));
  // simplified collapses runs of whitespace, so a name broken over lines in the HTML still
  // matches.
  const QString help = page.toPlainText().simplified();
  for (const char* menu : {"mnTools", "mnToolsSignature", "mnFolder", "mnFile", "mnEdit"}) {
    auto* m = form->findChild<QMenu*>(menu);
    ASSERT_NE(m, nullptr);
    for (QAction* a : m->actions()) {
      // Separators and submenu entries are skipped; only commands are looked up.
      if (a->isSeparator() || a->menu()) continue;
      // The access-key marks and the "..." are stripped, leaving the bare name searched for.
      QString name = kiv::PlainMenuText(a->text());
      name.remove("...");
      if (QStringList{"Cut", "Copy", "Paste", "Delete", "Select all", "Find", "Replace"}.contains(name))
        continue;  // the usual editing commands, named together
      // Menu names are matched without regard to case.
      EXPECT_TRUE(help.contains(name, Qt::CaseInsensitive)) << menu << ": " << name.toStdString();
    }
  }
  // These phrases must appear with their exact case.
  for (const char* words : {"Make copy", "Add the files to safe", "Put secret into this file",
                            "Physical delete the files", "Fixed password", "Random password",
                            "Private Keys", "Public Keys"})
    EXPECT_TRUE(help.contains(words)) << words;
}

}  // namespace
