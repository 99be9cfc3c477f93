/*
 * Runs the program's main window. FormCreate loads the engine library, creates its driver and
 * fetches the text and parameter objects that every later step reads; FormShow restores the stored
 * placement and choices on the first show. Menus are built from the kMenuRows table, and tool
 * buttons forward to the menu actions. Messages arrive as KivEvents: they are queued in queued_
 * while the engine or a modal window is busy, and otherwise go through Dispatch to the commands
 * and the secret chain. model_ holds the shown secret and calls back into the window, and
 * ApplyStates, with a 500 ms timer, keeps every enabled flag in step with it. FormClose writes
 * placement and choices back to the parameters, and SIGTERM or the session manager ends the
 * program through BeginShutDown.
 */
#include "desktop/MainFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "desktop/AboutUnit.h"
#include "desktop/ActionLooks.h"
#include "desktop/ClipboardCoderUnit.h"
#include "desktop/CommonUnit.h"
#include "desktop/DropTargetUnit.h"
#include "desktop/EnvOptUnit.h"
#include "desktop/ExplorerExtUnit.h"
#include "desktop/MessageCommandsUnit.h"
#include "desktop/OneFileUnit.h"
#include "desktop/ExternalCommandsUnit.h"
#include "desktop/KeyStorageUnit.h"
#include "desktop/PasswordGeneratorHook.h"
#include "desktop/PassGenUnit.h"
#include "desktop/PhysicalDeleteUnit.h"
#include "desktop/SafeCommandsUnit.h"
#include "desktop/SafeViewUnit.h"
#include "desktop/SignUnit.h"
#include "desktop/Prompter.h"
#include "desktop/SysTrayUnit.h"
#include "desktop/TextIds.h"
#include "desktop/EngineWorker.h"
#include "desktop/KivEvent.h"
#include "desktop/MessageSocket.h"
#include "desktop/NewSecretChainUnit.h"
#include "desktop/WaitHourglassUnit.h"
#include "desktop/WizardTextIds.h"
#include "desktop/zk5Base.hpp"
#include "kvMessageSocket.h"
#include "ProgramFolder.h"
#include "ToolkitObject.h"

namespace kiv {

TMainForm::TMainForm(std::vector<std::string> arguments, QWidget* parent,
                     std::unique_ptr<TrayBackend> tray)
    : QMainWindow(parent), arguments_(std::move(arguments)), trayBackend_(std::move(tray)) {
  setObjectName("MainForm");
  // The model reports changes to this window as its view; FormDestroy detaches it again before the
  // model is released.
  model_.SetView(this);
  setWindowTitle(QString::fromLatin1(wm::kWindowTitle));
  setWindowIcon(ProgramIcon());
  // The fallback theme first: the style looks some pictures up by theme
  // name while the window is built, and Qt keeps a name it did not find
  // as not found.
  ChooseFallbackIconTheme();
  // The actions must exist before ApplyActionLooks runs, because the looks are given to the
  // actions the build made. The stored placement replaces this default size in FormShow.
  BuildWindow();
  ApplyActionLooks(this);
  resize(700, 520);
  // Messages queued during an engine call run once it has returned.
  EngineWorker::Instance().AddIdleHook(this, [this] { ReplayQueued(); });
}

namespace {

// Every message the window handled, by number (debug lines, off unless
// switched on: QT_LOGGING_RULES="kivora.messages.debug=true").
Q_LOGGING_CATEGORY(MessagesLog, "kivora.messages", QtWarningMsg)

void LogHandled(uint32_t message) { qCDebug(MessagesLog, "%u", unsigned(message)); }

// What the engine's start has to tell the user (settings or keys moved from
// an earlier build, a settings file left unused and why): on stderr, and in
// a box once the window shows.
void ShowStartNotes(QWidget* owner, zk::ISafeDriverApp* driver) {
  // A driver that does not offer the start-notes interface has nothing to tell, and the function
  // returns at once.
  zk::Held<zk::IStartNotes> notes(QueryToolkitInterface<zk::IStartNotes>(driver, zk::id::KivIStartNotes));
  if (!notes) return;
  HeldString text;
  QString shown;
  if (notes->GetStartNotes(&text) == zk::kOk && text) shown = text.Text();
  if (shown.isEmpty()) return;
  std::fprintf(stderr, "%s\n", shown.toUtf8().constData());
  // The box is deferred to the event loop so that it appears over the shown window rather than
  // before it. The text is captured by value because this function has already returned by the
  // time the box opens.
  QTimer::singleShot(0, owner, [owner, shown] {
    CurrentPrompter().Message(owner, QApplication::applicationName(), shown, BoxIcon::kWarning,
                              BoxButtons::kOk);
  });
}

}  // namespace

// FormCreate first calls load to bring the engine library into the process, then calls create to
// make the driver object by its class id. Tests can pass another EngineSource.
EngineSource LibraryEngine() {
  EngineSource s;
  s.load = [] {
    std::string path = zk::ProgramFolder() + "kiv_safe.so";
    // Never unloaded while the program runs.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr;
  };
  s.create = [](zk::IBase** out) {
    return ToolkitCreateInstance(zk::id::KivSafeDriverApp, out);
  };
  return s;
}

TMainForm::~TMainForm() {
  // The idle hook captures this, so it is removed before anything else is torn down; otherwise an
  // engine call that ends later would replay into a destroyed window.
  EngineWorker::Instance().RemoveIdleHooks(this);
  FormDestroy();
}

void TMainForm::FormCreate(const EngineSource& engine) {
  firstShow_ = true;
  shutDown_ = false;
  const QString caption = QApplication::applicationName();
  // The runtime first: the engine library needs it to load at all.
  GetToolkitProc("zk_CreateInstance");
  // Each start failure has its own code, -1 to -5, in the order the steps run, so the number shows
  // how far the start got.
  if (!engine.load()) StartFailure(caption, "The library kiv_safe.dll was not found!", -1);
  {
    // The driver keeps its own reference; the created object goes here.
    zk::Held<zk::IBase> object;
    // The created object lives only in this block. driver_ holds its own reference from the
    // interface query, and the Held object releases the creation reference when the block ends.
    if (engine.create(&object) != zk::kOk || !object ||
        !(driver_ = QueryToolkitInterface<zk::ISafeDriverApp>(object, zk::id::KivISafeDriverApp)))
      StartFailure(caption, "Can not create the object of kvCSafeDriverApp class!", -2);
  }
  if (driver_->Start() != zk::kOk) StartFailure(caption, "Can not initialize the m_Driver object!", -3);
  if (driver_->GetTextRes(&texts_) != zk::kOk || !texts_)
    StartFailure(caption, "Can not get the text resource object!", -4);
  if (driver_->GetAppParam(&params_) != zk::kOk || !params_)
    StartFailure(caption, "Can not get the application parametrs object!", -5);
  int32_t copy = 0;
  // The parameter is stored as an integer: only 1 turns copying on, and any other value or a
  // failed read leaves it off.
  if (params_->GetInt("copy_container", &copy) != zk::kOk) copy = 0;
  model_.Choice().copyContainer = copy == 1;
  // Makes driver, texts and parameters known to the other units. FormDestroy clears them again
  // only while they are still this window's.
  PublishProgramObjects(driver_, texts_, params_);
  InstallPasswordGenerator();
  hiddenToTray_ = false;
}

void TMainForm::FormDestroy() {
  DestroyClipboardCoder();
  // The published objects are cleared only when they are still this window's driver, so a later
  // publication made by another owner is left as it is.
  if (ProgramDriver() == driver_) PublishProgramObjects(nullptr, nullptr, nullptr);
  model_.SetView(nullptr);
  // The model lets go of what it holds first; after it come params, texts and the driver, which
  // was the first object to be made.
  model_.Release();
  zk::ReleaseAndNull(params_);
  zk::ReleaseAndNull(texts_);
  zk::ReleaseAndNull(driver_);
}

void TMainForm::ListenForMessages(int listenFd) {
  // A negative descriptor means there is no listening socket. Messages then come only from this
  // process through PostKivMessage.
  if (listenFd >= 0) socket_ = new TMessageSocket(listenFd, this, this);
}

bool TMainForm::event(QEvent* e) {
  if (e->type() == KivEvent::EventType()) {
    auto* k = static_cast<KivEvent*>(e);
    // Every message waits for a modal window to close: a chain step run
    // inside another window's loop would open its window over it.
    if (EngineWorker::Instance().Busy() || HoldWhileModal(this, [this] { ReplayQueued(); }))
      queued_.push_back({k->message, k->wParam, k->lParam});
    else
      HandleMessage(k->message, k->wParam, k->lParam);
    return true;
  }
  return QMainWindow::event(e);
}

void TMainForm::ReplayQueued() {
  // Posted again in arrival order, ahead of anything posted later.
  std::vector<Message> q;
  // Swapping first means that anything queued while the messages are being posted goes into a
  // fresh list. Each message is posted rather than handled, so it passes through event() again and
  // is queued once more if the window is still busy. For example, queued A, B and C are posted in
  // that order; if A opens a dialog, B and C wait again, still in order.
  q.swap(queued_);
  for (const Message& m : q) PostKivMessage(this, m.message, m.wParam, m.lParam);
}

void TMainForm::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Only the first show runs FormShow. Later shows, such as coming back from the tray, keep the
  // state the window already has.
  if (firstShow_) {
    firstShow_ = false;
    FormShow();
  }
}

void TMainForm::FormShow() {
  setWindowTitle(QString::fromLatin1(wm::kWindowTitle));
  QApplication::setApplicationDisplayName(QString::fromLatin1(wm::kWindowTitle));
  // The 's' switch in the arguments turns silent mode on.
  SetSilent(HasSwitch(arguments_, 's'));
  // The recent files: 9 entries under Secret, Reopen.
  recent_.SetParentMenu(mnSecretReopen);
  recent_.SetParams(params_);
  recent_.SetMaximum(9);
  // Picking a recent file first closes the shown secret, and a close the user refuses leaves that
  // secret shown.
  recent_.SetOnClick([this](TReloadFileMenu&, const QString& path) {
    if (!CloseForCommand()) return;
    OpenSecretPath(*this, path.toStdString());
  });
  recent_.Load();
  HideView();
  // The tray icon, with the window's caption as hint; shown when asked for
  // and when the desktop has a notification area.
  tray_ = new kvTSysTray(this, trayBackend_ ? std::move(trayBackend_) : SystemTrayBackend());
  tray_->SetHint(MainWindowCaption());
  tray_->SetIcon(windowIcon());
  tray_->SetPopupMenu(PopupMenuSystray);
  tray_->OnMouseUp = [this](int button, int, int) {
    if (button == 0) stmShowClick();
  };
  // The tray icon is shown only when the "systray" parameter is non-zero and the desktop offers a
  // tray.
  if (ParamInt("systray", 0) != 0 && tray_->Available()) tray_->Show();
  CaptionWindow();
  ApplyStates();
  QFont font(ParamString("font_name", "MS Sans Serif"));
  // The size never goes below 5 points. A stored "3" gives 5, and text that is not a number reads
  // as 0, which also gives 5.
  font.setPointSize(std::max<int32_t>(5, ParamString("font_size", "8").toInt()));
  MemoMessage->setFont(font);
  // Files dropped on the safe's list.
  CreateMainDropTarget(*this);
  // Placement: the stored values are the client area's, as FormClose
  // stores them, so the window manager's frame does not move the window.
  setGeometry(ParamInt("left", 50), ParamInt("top", 50), ParamInt("width", 700),
              ParamInt("height", 520));
  SecretChoice& choice = model_.Choice();
  // A missing parameter keeps the model's current index, because that index is passed as the
  // default.
  choice.hashIndex = ParamInt("hash", choice.hashIndex);
  choice.cipherIndex = ParamInt("cipher", choice.cipherIndex);
  if (!arguments_.empty()) {
    std::string path = UnquotedArgument(arguments_[0]);
    // An existing file is opened; a missing one is named in a box.
    const QFileInfo named(QString::fromStdString(path));
    // A directory exists but is not a file, so it opens nothing. A name that does not exist is
    // still posted, unless it is an option, so that kOpenArgument can report it as missing. The
    // open is posted rather than called so that it runs from the event loop after the window has
    // shown.
    if (!path.empty() && (named.isFile() || (!named.exists() && !IsOptionArgument(arguments_[0]))))
      PostKivMessage(this, chain::kOpenArgument);
  }
  // Posted as well, so that minimising follows the first show instead of racing it.
  if (ParamInt("startup minimized", 0) != 0) PostKivMessage(this, wm::kMinimise);
  ShowStartNotes(this, driver_);
}

// Returns true only when the path does not exist, after the box naming it has been shown; when the
// file is there, it returns false and shows nothing.
bool TMainForm::SayIfMissing(const std::string& path) {
  if (QFileInfo::exists(QString::fromStdString(path))) return false;
  CurrentPrompter().Message(this, windowTitle(),
                            GetResText(texts_, txt::kFileDoesNotExist) + "\n" + QString::fromStdString(path),
                            BoxIcon::kError, BoxButtons::kOk);
  return true;
}

int32_t TMainForm::ParamInt(const char* name, int32_t def) const {
  int32_t v = def;
  // Missing params or a failed read give def, and v is not trusted after a failure.
  if (!params_ || params_->GetInt(name, &v) != zk::kOk) return def;
  return v;
}

QString TMainForm::ParamString(const char* name, const QString& def) const {
  if (!params_) return def;
  HeldString s;
  QString v;
  if (params_->GetString(name, &s) == zk::kOk && s) v = s.Text();
  // An empty stored string counts as unset. For example, a stored "" for "font_name" yields the
  // default family.
  return v.isEmpty() ? def : v;
}

void TMainForm::BeginCommand() {
  // A command arriving while the window is hidden in the tray brings the window back first,
  // restored from its minimised state.
  if (hiddenToTray_) {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    hiddenToTray_ = false;
  }
  // Every file command calls this before it reads WorkingFiles.
  receiver_.TakePending();
}

void TMainForm::HandleMessage(uint32_t message, uint32_t wParam, uint32_t lParam) {
  Dispatch(message, wParam, lParam);
  // KIVORA_MESSAGE_LOG=<file>: each command and the working list it took,
  // for the process tests.
  static const char* log = std::getenv("KIVORA_MESSAGE_LOG");
  // Name chunks are left out of the log, since they are parts of a later command and not commands
  // of their own; messages that are not interface messages are left out as well.
  if (log && message != wm::kName && wm::IsInterfaceMessage(message)) {
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%u", message);
      for (const std::string& n : receiver_.WorkingFiles()) std::fprintf(f, "\t%s", n.c_str());
      std::fprintf(f, "\n");
      std::fclose(f);
    }
  }
}

void TMainForm::Dispatch(uint32_t message, uint32_t wParam, uint32_t lParam) {
  switch (message) {
    case wm::kName:
      // A chunk of names for a coming command. No command runs for it, and nothing is logged.
      receiver_.ReceiveChunk(wParam, lParam);
      return;
    case wm::kNewSafe:
    case wm::kOpen:
    case wm::kNewInCarrier:
    case wm::kWipe:
      BeginCommand();
      // A carrier of a type no container has ends the command before the
      // shown secret is closed.
      if (message == wm::kNewInCarrier && !receiver_.WorkingFiles().empty() &&
          !CarrierTypeAccepted(this, texts_, receiver_.WorkingFiles().front())) {
        LogHandled(message);
        return;
      }
      // A file to open that is not there is named, and the shown secret
      // stays.
      if (message == wm::kOpen && !receiver_.WorkingFiles().empty() &&
          SayIfMissing(receiver_.WorkingFiles().front())) {
        LogHandled(message);
        return;
      }
      // New safe closes the shown secret; open and new-in-carrier once
      // they have a name. A close the user refuses ends the command.
      if ((message == wm::kNewSafe ||
           ((message == wm::kOpen || message == wm::kNewInCarrier) &&
            !receiver_.WorkingFiles().empty())) &&
          !CloseForCommand())
        return;
      // Physical deletion of the names the extension sent.
      if (message == wm::kWipe) PhysicalDeletion(this, texts_, receiver_.WorkingFiles());
      if (message == wm::kOpen && !receiver_.WorkingFiles().empty() && driver_)
        OpenSecretPath(*this, receiver_.WorkingFiles().front());
      if (message == wm::kNewInCarrier && !receiver_.WorkingFiles().empty() && driver_)
        NewSecretInCarrier(*this, receiver_.WorkingFiles().front());
      // A new safe with the names the extension sent.
      if (message == wm::kNewSafe && driver_)
        NewSafeWithNames(*this, std::exchange(receiver_.WorkingFiles(), {}));
      LogHandled(message);
      return;
    case wm::kMinimise:
      LogHandled(message);
      showMinimized();
      return;
    case chain::kAfterShow:
      // kAfterShow narrows the window; Relayout then posts kRelayoutBack, which restores the
      // width.
      Relayout(true);
      return;
    case chain::kRelayoutBack:
      Relayout(false);
      return;
    case chain::kAskFile:
      AskFileForNewSecret(*this);
      return;
    case chain::kAddDropped:
      AddWorkingFiles(*this);
      return;
    case chain::kOpenArgument:
      LogHandled(message);
      // The existence check runs again at this point: FormShow also posts this message for a name
      // that was missing, and a file that existed then may have gone since.
      if (!arguments_.empty() && !SayIfMissing(UnquotedArgument(arguments_[0])))
        OpenSecretPath(*this, UnquotedArgument(arguments_[0]));
      return;
    default:
      // Secret chain steps take their own message numbers; only a message that none of them takes
      // is logged.
      if (RunSecretChainMessage(*this, message)) return;
      // A message no step takes.
      LogHandled(message);
      return;
  }
}

}  // namespace kiv

namespace kiv {

namespace {

// A command that no unit took (debug lines, off unless switched on:
// QT_LOGGING_RULES="kivora.commands.debug=true").
Q_LOGGING_CATEGORY(CommandsLog, "kivora.commands", QtWarningMsg)

bool ClipboardHasText() {
  const QMimeData* m = QApplication::clipboard()->mimeData();
  // mimeData can be null, and null counts as having no text.
  return m && m->hasText();
}

// A sub-menu's row and a separator's.
constexpr MainMenuRow Menu(const char* parent, const char* name, int32_t text) { return {parent, name, text, nullptr}; }
constexpr MainMenuRow Separator(const char* parent) { return {parent, nullptr, 0, nullptr}; }

// The window's own commands, and those of the Edit, File and Folder menus
// that the unit of the shown kind runs by the item's name.
template <void (TMainForm::*command)()>
void Run(TMainForm& form, const char*) { (form.*command)(); }
// Passes the row's name on, so that one handler serves every Edit, File and Folder item.
void Content(TMainForm& form, const char* name) { form.ContentCommand(name); }

// The menu bar's menus and the tray's popup menu, each row after the menu
// it is in, in the order they show.
const MainMenuRow kMenuRows[] = {
    Menu(nullptr, "mnSecret", txt::kMenuSecret),
    {"mnSecret", "mnSecretNew", txt::kMenuNew, Run<&TMainForm::mnSecretNewClick>},
    {"mnSecret", "mnSecretOpen", txt::kMenuOpen, Run<&TMainForm::mnSecretOpenClick>},
    Menu("mnSecret", "mnSecretReopen", txt::kMenuReopen),  // the recent files
    {"mnSecret", "mnSecretSave", txt::kMenuSave, Run<&TMainForm::mnSecretSaveClick>},
    {"mnSecret", "mnSecretClose", txt::kClose, [](TMainForm& f, const char*) { f.mnSecretCloseClick(); }},
    Separator("mnSecret"),
    {"mnSecret", "mnSecretProperties", txt::kMenuSecretProperties, Run<&TMainForm::mnSecretPropertiesClick>},
    {"mnSecret", "mnSecretDelete", txt::kMenuDeleteSecret, Run<&TMainForm::mnSecretDeleteClick>},
    Separator("mnSecret"),
    {"mnSecret", "mnSecretExit", txt::kMenuExit, [](TMainForm& f, const char*) { f.close(); }},
    Menu(nullptr, "mnEdit", txt::kMenuEdit),
    {"mnEdit", "mnEditCut", txt::kMenuCut, Content},
    {"mnEdit", "mnEditCopy", txt::kMenuCopy, Content},
    {"mnEdit", "mnEditPaste", txt::kMenuPaste, Content},
    {"mnEdit", "mnEditDelete", txt::kMenuDelete, Content},
    {"mnEdit", "mnEditSelectAll", txt::kMenuSelectAll, Content},
    {"mnEdit", "mnEditFind", txt::kMenuFind, Content},
    {"mnEdit", "mnEditReplace", txt::kMenuReplace, Content},
    {"mnEdit", "mnEditRead", txt::kMenuReadText, Content},
    {"mnEdit", "mnEditWrite", txt::kMenuWriteText, Content},
    Menu(nullptr, "mnFile", txt::kMenuFile),
    {"mnFile", "mnFileAdd", txt::kMenuAddFile, Content},
    {"mnFile", "mnFileGet", txt::kMenuGetFile, Content},
    {"mnFile", "mnFileDelete", txt::kMenuDeleteFile, Content},
    {"mnFile", "mnFileView", txt::kMenuViewFile, Content},
    {"mnFile", "mnFileRename", txt::kMenuRenameFile, Content},
    Menu(nullptr, "mnFolder", txt::kMenuFolder),
    {"mnFolder", "mnFolderNew", txt::kMenuNewFolder, Content},
    {"mnFolder", "mnFolderAdd", txt::kMenuAddFolder, Content},
    {"mnFolder", "mnFolderGet", txt::kMenuGetFolder, Content},
    {"mnFolder", "mnFolderDelete", txt::kMenuDeleteFolder, Content},
    {"mnFolder", "mnFolderProperties", txt::kMenuFolderProperties, Content},
    {"mnFolder", "mnFolderRename", txt::kMenuRenameFolder, Content},
    Menu(nullptr, "mnTools", txt::kMenuTools),
    {"mnTools", "mnToolsKeyStorage", txt::kMenuKeyStorage, Run<&TMainForm::mnToolsKeyStorageClick>},
    Menu("mnTools", "mnToolsSignature", txt::kMenuSignature),
    {"mnToolsSignature", "mnToolSignCreate", txt::kMenuCreateSignature, Run<&TMainForm::mnToolSignCreateClick>},
    {"mnToolsSignature", "mnToolsSignCheck", txt::kMenuCheckSignature, Run<&TMainForm::mnToolsSignCheckClick>},
    {"mnTools", "mnToolsGenePass", txt::kMenuPasswordGenerator, Run<&TMainForm::mnToolsGenePassClick>},
    {"mnTools", "mnToolsClipboard", txt::kMenuClipboardCoder, Run<&TMainForm::mnToolsClipboardClick>},
    {"mnTools", "mnToolsPhisicalDeleting", txt::kMenuPhysicalDeletion,
     [](TMainForm& f, const char*) { PhysicalDeletionFromDialog(&f, f.Texts()); }},
    Separator("mnTools"),
    {"mnTools", "mnToolsEnvironmentOptions", txt::kMenuOptions, Run<&TMainForm::mnToolsEnvironmentOptionsClick>},
    Menu(nullptr, "mnHelp", txt::kMenuHelp),
    {"mnHelp", "mnHelpContents", txt::kHelpContents, Run<&TMainForm::mnHelpContentsClick>},
    {"mnHelp", "mnHelpAbout", txt::kMenuAbout, Run<&TMainForm::mnHelpAboutClick>},
    // The tray icon's menu.
    {"PopupMenuSystray", "stmShow", txt::kTrayShow, Run<&TMainForm::stmShowClick>},
    {"PopupMenuSystray", "stmClipboardCoder", txt::kMenuClipboardCoder, Run<&TMainForm::mnToolsClipboardClick>},
    {"PopupMenuSystray", "stmPassGen", txt::kMenuPasswordGenerator, Run<&TMainForm::mnToolsGenePassClick>},
    Separator("PopupMenuSystray"),
    {"PopupMenuSystray", "stmExit", txt::kTrayExit, Run<&TMainForm::stmExitClick>},
};

}  // namespace

// Gives other units read-only access to the same table the window builds from.
std::span<const MainMenuRow> MainMenuRows() { return kMenuRows; }

// Called twice by BuildWindow. With nullptr, rows without a parent become menu-bar menus and
// everything under them is built; the tray rows are skipped because their menu is not in the map.
// With the tray menu as top, every row without a parent is skipped, so for example mnSecretNew
// finds no mnSecret and is skipped, while stmShow finds PopupMenuSystray.
void TMainForm::AddMenuRows(QMenu* top) {
  // The menus made here by object name, top among them: a row whose menu
  // is not here belongs to another call.
  std::map<std::string, QMenu*> menus;
  if (top) menus[top->objectName().toStdString()] = top;
  for (const MainMenuRow& row : kMenuRows) {
    QMenu* in = nullptr;
    if (row.parent) {
      const auto found = menus.find(row.parent);
      if (found == menus.end()) continue;
      in = found->second;
    } else if (top) {
      continue;  // a menu of the menu bar
    }
    if (!row.name) {
      in->addSeparator();
    } else if (!row.handler) {
      QMenu* m = in ? in->addMenu(QString()) : menuBar()->addMenu(QString());
      m->setObjectName(row.name);
      // The menu's own action gets the same name so that Action(name) finds it. ApplyStates can
      // then enable a whole menu such as "mnEdit", and CaptionWindow can set its text.
      m->menuAction()->setObjectName(row.name);
      menus[row.name] = m;
    } else {
      QAction* a = in->addAction(QString());
      a->setObjectName(row.name);
      // The row is captured by copy, and its handler gets the row's own name, which Content passes
      // on.
      connect(a, &QAction::triggered, this, [this, row] { row.handler(*this, row.name); });
    }
  }
}

QAction* TMainForm::ToolButton(QToolBar* bar, const char* name, QAction* sameAs, std::function<void()> handler) {
  QAction* a = bar->addAction(QString());
  a->setObjectName(name);
  // A forwarding button follows the menu item, since triggering the item runs its handler.
  // tlbExplorer has no menu item and is the only button that takes a handler.
  if (sameAs) connect(a, &QAction::triggered, sameAs, &QAction::trigger);
  else if (handler) connect(a, &QAction::triggered, this, [handler] { handler(); });
  return a;
}

// Searches all children by object name and returns the first match, or null; the tray menu's
// actions are found as well, because that menu is a child of this window.
QAction* TMainForm::Action(const QString& name) const { return findChild<QAction*>(name); }

void TMainForm::BuildWindow() {
  // The menu bar's menus (the tray's menu is made below).
  menuBar()->setObjectName("MainFormMenu");
  // The menus are built before the tool buttons because ToolButton looks their actions up by name.
  // The two menus kept as members are looked up only after they exist.
  AddMenuRows(nullptr);
  mnSecretReopen = findChild<QMenu*>("mnSecretReopen");
  mnFolder = findChild<QMenu*>("mnFolder");

  // Tool bars in one row.
  auto* central = new QWidget(this);
  central->setObjectName("PanelMain");
  auto* v = new QVBoxLayout(central);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  PanelTools = new QWidget(central);
  PanelTools->setObjectName("PanelTools");
  auto* tools = new QHBoxLayout(PanelTools);
  tools->setContentsMargins(2, 2, 2, 2);
  tools->setSpacing(2);  // the shown bar stands 2 pixels right of ToolBarSecret
  auto toolbar = [&](const char* name) {
    auto* t = new QToolBar(PanelTools);
    t->setObjectName(name);
    t->setIconSize(QSize(20, 20));
    tools->addWidget(t);
    return t;
  };
  ToolBarSecret = toolbar("ToolBarSecret");
  ToolBarEdit = toolbar("ToolBarEdit");
  ToolBarOneFile = toolbar("ToolBarOneFile");
  ToolBarSafe = toolbar("ToolBarSafe");
  tools->addStretch(1);
  ToolButton(ToolBarSecret, "tlbNewSecret", Action("mnSecretNew"));
  ToolButton(ToolBarSecret, "tlbOpenSecret", Action("mnSecretOpen"));
  ToolButton(ToolBarSecret, "tlbSaveSecret", Action("mnSecretSave"));
  ToolButton(ToolBarEdit, "tlbEditCut", Action("mnEditCut"));
  ToolButton(ToolBarEdit, "tlbEditCopy", Action("mnEditCopy"));
  ToolButton(ToolBarEdit, "tlbEditPaste", Action("mnEditPaste"));
  ToolButton(ToolBarEdit, "tlbSelectAll", Action("mnEditSelectAll"));
  ToolButton(ToolBarEdit, "tlbEditSearch", Action("mnEditFind"));
  ToolButton(ToolBarEdit, "tlbInsertTextFromFile", Action("mnEditRead"));
  ToolButton(ToolBarEdit, "tlbSaveTextToFile", Action("mnEditWrite"));
  ToolButton(ToolBarOneFile, "tlbAddOneFile", Action("mnFileAdd"));
  ToolButton(ToolBarOneFile, "tlbGetOneFile", Action("mnFileGet"));
  ToolButton(ToolBarSafe, "tlbSafeNewFolder", Action("mnFolderNew"));
  ToolButton(ToolBarSafe, "tlbAddFolder", Action("mnFolderAdd"));
  ToolButton(ToolBarSafe, "tlbSafeGetFolder", Action("mnFolderGet"));
  ToolButton(ToolBarSafe, "tlbSafeFolderProp", Action("mnFolderProperties"));
  // Adding a file from the safe bar and from the one-file bar both run the same File menu item.
  ToolButton(ToolBarSafe, "tlbSafeAddFile", Action("mnFileAdd"));
  ToolButton(ToolBarSafe, "tlbSafeGetFile", Action("mnFileGet"));
  ToolButton(ToolBarSafe, "tlbSafeFileView", Action("mnFileView"));
  ToolButton(ToolBarSafe, "tlbExplorer", nullptr, [this] { ContentCommand("tlbExplorer"); });
  v->addWidget(PanelTools);

  // The safe tree, the splitter and the three views.
  PanelCommon = new QWidget(central);
  PanelCommon->setObjectName("PanelCommon");
  auto* common = new QHBoxLayout(PanelCommon);
  common->setContentsMargins(0, 0, 0, 0);
  MainSplitter = new QSplitter(Qt::Horizontal, PanelCommon);
  MainSplitter->setObjectName("MainSplitter");
  PanelLeft = new QWidget(MainSplitter);
  PanelLeft->setObjectName("PanelLeft");
  auto* left = new QVBoxLayout(PanelLeft);
  left->setContentsMargins(0, 0, 0, 0);
  TreeViewSafe = new QTreeWidget(PanelLeft);
  TreeViewSafe->setObjectName("TreeViewSafe");
  TreeViewSafe->setHeaderHidden(true);
  left->addWidget(TreeViewSafe);
  PanelView = new QWidget(MainSplitter);
  PanelView->setObjectName("PanelView");
  auto* view = new QVBoxLayout(PanelView);
  view->setContentsMargins(0, 0, 0, 0);
  PageControlView = new QStackedWidget(PanelView);
  PageControlView->setObjectName("PageControlView");
  view->addWidget(PageControlView);
  MainSplitter->addWidget(PanelLeft);
  MainSplitter->addWidget(PanelView);
  // Stretch factor 1 on the view side gives any extra width to the view, not to the tree.
  MainSplitter->setStretchFactor(1, 1);
  MainSplitter->setSizes({200, 500});
  common->addWidget(MainSplitter);

  TabSheetMessage = new QWidget();
  TabSheetMessage->setObjectName("TabSheetMessage");
  auto* m = new QVBoxLayout(TabSheetMessage);
  m->setContentsMargins(0, 0, 0, 0);
  MemoMessage = new QPlainTextEdit(TabSheetMessage);
  MemoMessage->setObjectName("MemoMessage");
  m->addWidget(MemoMessage);
  connect(MemoMessage, &QPlainTextEdit::textChanged, this, &TMainForm::MemoMessageChange);
  // A change of selection updates Cut and Copy at once instead of waiting for the next timer tick.
  connect(MemoMessage, &QPlainTextEdit::selectionChanged, this, [this] { TimerMonitorTimer(); });
  // The pages are added in the order message, one file, safe; ShowView picks a page by kind minus
  // one, so this order must stay.
  PageControlView->addWidget(TabSheetMessage);

  TabSheetFile = new QWidget();
  TabSheetFile->setObjectName("TabSheetFile");
  auto* f = new QHBoxLayout(TabSheetFile);
  f->setContentsMargins(0, 0, 0, 0);
  PanelIconLeft = new QWidget(TabSheetFile);
  PanelIconLeft->setObjectName("PanelIconLeft");
  PanelIconLeft->setFixedWidth(72);
  auto* icon = new QVBoxLayout(PanelIconLeft);
  ImageFileExtIcon = new QLabel(PanelIconLeft);
  ImageFileExtIcon->setObjectName("ImageFileExtIcon");
  ImageFileExtIcon->setFixedSize(48, 48);
  ImageFileExtIcon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
  icon->addWidget(ImageFileExtIcon);
  icon->addStretch(1);
  f->addWidget(PanelIconLeft);
  ListViewOneFile = new QTreeWidget(TabSheetFile);
  ListViewOneFile->setObjectName("ListViewOneFile");
  ListViewOneFile->setColumnCount(2);
  ListViewOneFile->setRootIsDecorated(false);
  ListViewOneFile->setColumnWidth(0, 180);
  // Six fixed rows; CaptionWindow writes their captions from six text ids in this same order.
  for (int i = 0; i < 6; ++i) new QTreeWidgetItem(ListViewOneFile, {QString(), QString()});
  f->addWidget(ListViewOneFile, 1);
  PageControlView->addWidget(TabSheetFile);

  TabSheetSafe = new QWidget();
  TabSheetSafe->setObjectName("TabSheetSafe");
  auto* sf = new QVBoxLayout(TabSheetSafe);
  sf->setContentsMargins(0, 0, 0, 0);
  sf->setSpacing(0);
  ListViewSafe = new QTreeWidget(TabSheetSafe);
  ListViewSafe->setObjectName("ListViewSafe");
  ListViewSafe->setColumnCount(3);
  ListViewSafe->setRootIsDecorated(false);
  ListViewSafe->setColumnWidth(0, 230);
  ListViewSafe->setColumnWidth(1, 120);
  ListViewSafe->setColumnWidth(2, 100);
  sf->addWidget(ListViewSafe, 1);
  PanelSafeBottom = new QLabel(TabSheetSafe);
  PanelSafeBottom->setObjectName("PanelSafeBottom");
  PanelSafeBottom->setFrameShape(QFrame::StyledPanel);
  sf->addWidget(PanelSafeBottom);
  PageControlView->addWidget(TabSheetSafe);
  v->addWidget(PanelCommon, 1);
  setCentralWidget(central);

  // Status bar: the secret's path and the read-only note.
  statusBar()->setObjectName("MainFormStatusBar");
  StatusPanel0 = new QLabel(statusBar());
  StatusPanel0->setObjectName("StatusPanel0");
  StatusPanel1 = new QLabel(statusBar());
  StatusPanel1->setObjectName("StatusPanel1");
  statusBar()->addWidget(StatusPanel0, 1);
  statusBar()->addPermanentWidget(StatusPanel1);

  TimerMonitor = new QTimer(this);
  TimerMonitor->setObjectName("TimerMonitor");
  // Polls twice a second. ContentChanged starts it when a secret is shown and stops it when the
  // secret is closed.
  TimerMonitor->setInterval(500);
  connect(TimerMonitor, &QTimer::timeout, this, &TMainForm::TimerMonitorTimer);

  PopupMenuSystray = new QMenu(this);
  PopupMenuSystray->setObjectName("PopupMenuSystray");
  // Built last, after the menu bar, and with itself as top, so that only the tray rows land in it.
  AddMenuRows(PopupMenuSystray);
}

void TMainForm::CaptionWindow() {
  for (const MainMenuRow& row : kMenuRows)
    if (QAction* a = row.name ? Action(row.name) : nullptr) a->setText(GetResText(texts_, row.text));
  static const std::pair<const char*, int32_t> hints[] = {
      {"tlbNewSecret", txt::kHintNewSecret}, {"tlbOpenSecret", txt::kHintOpenSecret}, {"tlbSaveSecret", txt::kHintSaveSecret},
      {"tlbEditCut", txt::kHintCut}, {"tlbEditCopy", txt::kHintCopy}, {"tlbEditPaste", txt::kHintPaste}, {"tlbSelectAll", txt::kHintSelectAll},
      {"tlbEditSearch", txt::kHintFind}, {"tlbSafeNewFolder", txt::kHintNewFolder}, {"tlbSafeGetFolder", txt::kHintGetFolder},
      {"tlbSafeFolderProp", txt::kHintFolderProperties}, {"tlbSafeAddFile", txt::kHintAddFile}, {"tlbSafeGetFile", txt::kHintGetFile},
      {"tlbExplorer", txt::kHintOpenOnDisk}, {"tlbAddFolder", txt::kHintAddFolder}, {"tlbInsertTextFromFile", txt::kHintInsertText},
      {"tlbSaveTextToFile", txt::kHintSaveText}, {"tlbAddOneFile", txt::kHintPutOneFile}, {"tlbGetOneFile", txt::kHintGetOneFile},
      {"tlbSafeFileView", txt::kHintViewFile}};
  for (const auto& [name, id] : hints)
    if (QAction* a = Action(name)) {
      a->setToolTip(GetResText(texts_, id));
      // Tool buttons show the hint text as their label as well, not only as their tooltip.
      a->setText(a->toolTip());
    }
  ListViewOneFile->setHeaderLabels({GetResText(texts_, txt::kOneFileColumn), QString()});
  static const int32_t rows[] = {txt::kColumnFileType, txt::kColumnSafeName, txt::kColumnSafeSize, txt::kColumnSafeStoredSize, txt::kColumnSafeCreated, txt::kColumnSafeChanged};
  // The six row captions, in the order of the rows that BuildWindow created.
  for (int i = 0; i < 6; ++i) ListViewOneFile->topLevelItem(i)->setText(0, GetResText(texts_, rows[i]));
  ListViewSafe->setHeaderLabels(
      {GetResText(texts_, txt::kColumnFolderName), GetResText(texts_, txt::kColumnFolderSize), GetResText(texts_, txt::kColumnFolderChanged)});
}

MainStateInput TMainForm::StateInput() const {
  MainStateInput in;
  in.openKind = model_.Kind();
  in.saved = model_.Saved();
  in.clipboardHasText = ClipboardHasText();
  in.memoHasSelection = MemoMessage->textCursor().hasSelection();
  return in;
}

void TMainForm::ApplyStates() {
  // ComputeMainStates turns the model's kind, the saved flag, the clipboard and the selection into
  // flags; the rest of this function only applies them by name.
  const MainStates s = ComputeMainStates(StateInput());
  auto set = [this](const char* name, bool on) {
    if (QAction* a = Action(name)) a->setEnabled(on);
  };
  set("mnSecretSave", s.secretSave);
  set("mnSecretClose", s.secretClose);
  set("mnSecretProperties", s.secretProperties);
  set("mnSecretDelete", s.secretDelete);
  set("mnEdit", s.edit);
  set("mnEditCut", s.editCut);
  set("mnEditCopy", s.editCopy);
  set("mnEditPaste", s.editPaste);
  set("mnEditDelete", s.editDelete);
  set("mnEditSelectAll", s.editSelectAll);
  for (const char* n : {"mnEditFind", "mnEditReplace"}) set(n, s.editFind);
  set("mnEditRead", s.editRead);
  set("mnEditWrite", s.editWrite);
  set("mnFile", s.file);
  set("mnFileAdd", s.fileAdd);
  set("mnFileGet", s.fileGet);
  set("mnFileDelete", s.fileDelete);
  set("mnFileView", s.fileView);
  set("mnFileRename", s.fileRename);
  set("mnFolder", s.folder);
  // Every item in the Folder menu follows the menu's own flag.
  for (QAction* a : mnFolder->actions()) a->setEnabled(s.folder);
  ToolBarEdit->setVisible(s.shownToolBar == OpenKind::kMessage);
  ToolBarOneFile->setVisible(s.shownToolBar == OpenKind::kFile);
  ToolBarSafe->setVisible(s.shownToolBar == OpenKind::kSafe);
  // Tool buttons: those of the shown bar on, then the saved flag, the
  // clipboard and the selection.
  for (QAction* a : ToolBarEdit->actions()) a->setEnabled(s.shownToolBar == OpenKind::kMessage);
  for (QAction* a : ToolBarOneFile->actions()) a->setEnabled(s.shownToolBar == OpenKind::kFile);
  for (QAction* a : ToolBarSafe->actions()) a->setEnabled(s.shownToolBar == OpenKind::kSafe);
  set("tlbSaveSecret", s.tlbSave);
  set("tlbEditCut", s.tlbCut);
  set("tlbEditCopy", s.tlbCopy);
  set("tlbEditPaste", s.tlbPaste);
  StatusPanel0->setText(QString::fromStdString(model_.Path()));
  ShowTitle();
}

void TMainForm::ShowTitle() {
  // As desktop editors have it: the open secret's file name, a "*" while
  // it has unsaved changes, then the program's name (the application's
  // display name, which the window system adds).
  if (!model_.Secret() || model_.Path().empty()) {
    setWindowTitle(QString::fromLatin1(wm::kWindowTitle));
    setWindowModified(false);
    return;
  }
  // Qt replaces "[*]" with "*" while the window is modified. For example, a path ending in a.kiv
  // shows "a.kiv*" while there are unsaved changes, and "a.kiv" otherwise.
  setWindowTitle(QFileInfo(QString::fromStdString(model_.Path())).fileName() + "[*]");
  setWindowModified(!model_.Saved());
}

void TMainForm::TimerMonitorTimer() {
  const OpenKind openKind = model_.Kind();
  // The clipboard and the selection are polled because nothing here is told when they change.
  // ApplyStates runs only on a mismatch, such as Paste still being on after the clipboard was
  // emptied.
  if (openKind != OpenKind::kNone && Action("mnEdit")->isEnabled() &&
      (Action("tlbEditPaste")->isEnabled() != ClipboardHasText() ||
       Action("tlbEditCut")->isEnabled() != MemoMessage->textCursor().hasSelection()))
    ApplyStates();
  if (openKind != OpenKind::kNone) {
    // The menu item and the tool button alike: the button only forwards
    // to the item, which does nothing while disabled.
    for (const char* name : {"tlbSaveSecret", "mnSecretSave"}) {
      QAction* save = Action(name);
      // The flag is written only when it differs, so an unchanged state does not touch the action
      // on every tick.
      if (save->isEnabled() != !model_.Saved()) save->setEnabled(!model_.Saved());
    }
  }
}

void TMainForm::MemoMessageChange() {
  // Ignored for any other kind. Loading text in ContentChanged blocks the signal, so a freshly
  // shown message never counts as changed.
  if (model_.Kind() != OpenKind::kMessage) return;
  // The model applies the states when the flag goes off; whatever cleared
  // the flag before, Save must follow it now.
  model_.Changed();
  const bool saved = model_.Saved();
  // Save being enabled while the model says saved, or disabled while it says unsaved, is a
  // mismatch that ApplyStates corrects.
  if (Action("mnSecretSave")->isEnabled() == saved || Action("tlbSaveSecret")->isEnabled() == saved)
    ApplyStates();
}

void TMainForm::ShowView(OpenKind kind) {
  // The pages stand in the kinds' order: message, one file, safe.
  PageControlView->setCurrentIndex(static_cast<int>(kind) - 1);
  PageControlView->show();
  PanelLeft->setVisible(kind == OpenKind::kSafe);
  // Handle 1 is the bar between the tree and the view; it is shown only together with the tree.
  MainSplitter->handle(1)->setVisible(kind == OpenKind::kSafe);
  // The shown content takes the keyboard: the message's text, the file's
  // rows, the safe's list.
  if (kind == OpenKind::kMessage) MemoMessage->setFocus(Qt::OtherFocusReason);
  else if (kind == OpenKind::kFile) ListViewOneFile->setFocus(Qt::OtherFocusReason);
  else if (kind == OpenKind::kSafe) ListViewSafe->setFocus(Qt::OtherFocusReason);
}

void TMainForm::HideView() {
  PanelLeft->hide();
  MainSplitter->handle(1)->hide();
  PageControlView->hide();
}

void TMainForm::UpdateReadOnlyNote() {
  const std::string& path = model_.Path();
  QFileInfo fi(QString::fromStdString(path));
  // Only a file that exists and cannot be written gets the note; an empty path or a missing file
  // shows none.
  const bool readOnly = !path.empty() && fi.exists() && !fi.isWritable();
  StatusPanel1->setText(readOnly ? GetResText(texts_, txt::kReadOnly) : QString());
}

void TMainForm::ShowSecret(zk::IKivSecret* s, zk::IBase* c, OpenKind kind, const std::string& path,
                           bool created) {
  model_.Show(s, c, kind, path, created);
}

void TMainForm::ContentChanged() {
  const OpenKind kind = model_.Kind();
  if (kind == OpenKind::kNone) {
    // The shown secret was closed.
    StatusPanel0->clear();
    RefreshSafeView(*this);
    TimerMonitor->stop();
    HideView();
    {
      // The blocker keeps clearing the text from reaching MemoMessageChange while the secret is
      // being closed.
      const QSignalBlocker block(MemoMessage);
      MemoMessage->clear();
    }
    StatusPanel1->clear();
    return;
  }
  if (kind == OpenKind::kMessage) {
    QString text;
    zk::Held<zk::IMessage> m(QueryToolkitInterface<zk::IMessage>(model_.Content(), zk::id::KivIMessage));
    HeldString t;
    if (m && m->GetText(&t) == zk::kOk && t) text = t.Text();
    // The loaded text is set with signals blocked, so it does not mark the new message as changed.
    const QSignalBlocker block(MemoMessage);
    MemoMessage->setPlainText(text);
  }
  ShowView(kind);
  if (kind == OpenKind::kFile) FillOneFileView(*this);
  RefreshSafeView(*this);
  // A safe whose catalogue held entries no file here can take shows the
  // rest and names those.
  if (kind == OpenKind::kSafe) ShowSafeLeftOut(*this, model_.Content());
  // Only secrets kept in their own file go into the recent list; secrets inside a carrier file do
  // not.
  if (model_.Choice().carrierFormat == zk::kFormatSecretFile)
    recent_.Add(QString::fromStdString(model_.Path()));
  UpdateReadOnlyNote();
  TimerMonitor->start();
}

void TMainForm::StateChanged() { ApplyStates(); }

std::string TMainForm::MessageText() { return MemoMessage->toPlainText().toStdString(); }

SaveAnswer TMainForm::AskSaveChanges(bool mayCancel) {
  const BoxAnswer a = CurrentPrompter().Message(
      this, MainWindowCaption(), GetResText(texts_, txt::kAskSaveChanges), BoxIcon::kQuestion,
      mayCancel ? BoxButtons::kYesNoCancel : BoxButtons::kYesNo);
  if (a == BoxAnswer::kYes) return SaveAnswer::kYes;
  if (a == BoxAnswer::kNo) return SaveAnswer::kNo;
  // Any answer other than Yes or No, such as the box being closed, counts as Cancel, even when no
  // Cancel button was offered.
  return SaveAnswer::kCancel;
}

StatusCode TMainForm::RunEngine(SecretOperation op, std::function<StatusCode()> call) {
  // Any operation other than save or open shows the deleting text while the call runs.
  int32_t wait = txt::kDeleting;
  if (op == SecretOperation::kSave) wait = txt::kSaving;
  if (op == SecretOperation::kOpen) wait = txt::kOpeningSecret;
  return WaitRun(MainWindowCaption(), GetResText(texts_, wait), std::move(call));
}

void TMainForm::ShowFailure(SecretOperation op, StatusCode code) {
  // Open's failures are told by the open chain itself.
  const QString prefix = op == SecretOperation::kSave
                            ? PlainMenuText(GetResText(texts_, txt::kMenuSave))
                            : GetResText(texts_, txt::kDeleteFailed);
  ShowSecretError(this, texts_, Model().Secret(), code, prefix);
}

void TMainForm::mnSecretNewClick() {
  if (!CloseForCommand()) return;
  SecretNewCommand(*this);
}

void TMainForm::mnSecretOpenClick() {
  if (!CloseForCommand()) return;
  SecretOpenCommand(*this);
}

// True when nothing is shown; otherwise the result of closing the shown secret, which the user may
// refuse.
bool TMainForm::CloseForCommand() { return !model_.Secret() || mnSecretCloseClick(); }

void TMainForm::mnSecretSaveClick() { model_.Save(); }

bool TMainForm::OfferSave() { return model_.OfferSave(shutDown_); }

bool TMainForm::mnSecretCloseClick() {
  // shutDown_ is passed so that the model knows whether the program is ending. After a close, the
  // relayout nudge follows.
  if (!model_.Close(shutDown_)) return false;
  PostKivMessage(this, chain::kAfterShow);
  return true;
}

void TMainForm::mnSecretPropertiesClick() {
  // A save the user refuses, or one that fails, ends the command before the properties open.
  if (!model_.Secret() || !OfferSave()) return;
  ShowSecretProperties(*this);
}

void TMainForm::mnSecretDeleteClick() {
  if (!model_.Secret()) return;
  // The question differs for a secret kept in its own file and for one stored inside a carrier.
  const int32_t question = model_.Choice().carrierFormat == zk::kFormatSecretFile
                               ? txt::kAskDeleteSecretFile
                               : txt::kAskDeleteCarrierSecret;
  if (CurrentPrompter().Message(this, MainWindowCaption(), GetResText(texts_, question),
                                BoxIcon::kQuestion, BoxButtons::kYesNo) != BoxAnswer::kYes)
    return;
  // The relayout nudge follows only when the deletion succeeded.
  if (model_.Delete()) PostKivMessage(this, chain::kAfterShow);
}

void TMainForm::mnHelpAboutClick() {
  TFormAbout about(texts_, this);
  about.exec();
}

void TMainForm::mnHelpContentsClick() {
  ShowHelpContents(this, texts_, params_, QString::fromStdString(zk::ProgramFolder()));
}

bool TMainForm::ContentCommand(const QString& name) {
  // The units are tried in the order safe, message, one file, and the first one that takes the
  // name wins. A name that none of them takes is logged and returns false.
  if (RunSafeCommand(*this, name) || RunMessageCommand(*this, name) ||
      RunOneFileCommand(*this, name))
    return true;
  qCDebug(CommandsLog).noquote() << name;
  return false;
}

QFont TMainForm::MessageFont() const { return MemoMessage->font(); }

QString TMainForm::MenuCaption(const char* item) const {
  QAction* a = Action(item);
  // An unknown item gives an empty caption.
  return a ? PlainMenuText(a->text()) : QString();
}

kvTExplorerExt& TMainForm::ExplorerExt() {
  // Created on first use and kept for the rest of the window's life.
  if (!explorerExt_) explorerExt_ = std::make_unique<kvTExplorerExt>();
  return *explorerExt_;
}

void TMainForm::mnToolsEnvironmentOptionsClick() {
  // The dialog edits this copy of the font; the result is applied to the message view and stored
  // as the font parameters.
  QFont font = MemoMessage->font();
  ShowEnvironmentOptions(this, params_, texts_, driver_, font, ExplorerExt().AsLookup());
  MemoMessage->setFont(font);
  if (params_) {
    params_->SetString("font_name", font.family().toUtf8().constData());
    params_->SetLong("font_size", font.pointSize());
    params_->Save();
  }
  if (tray_) {
    // The tray setting is read again, so that switching it in the options shows or hides the icon
    // at once.
    if (ParamInt("systray", 0) != 0 && tray_->Available()) tray_->Show();
    else tray_->Hide();
  }
}

void TMainForm::mnToolsKeyStorageClick() {
  // A reference into the model's choice, so that the storage OpenKeyStorage opens stays there for
  // the signature commands and for later uses. When opening fails or is refused, no window opens.
  zk::IKeysCtrl*& keys = model_.Choice().keysCtrl;
  if (OpenKeyStorage(this, texts_, driver_, keys)) ShowKeyStorageWindow(this, texts_, keys);
}

void TMainForm::mnToolSignCreateClick() {
  zk::IKeysCtrl*& keys = model_.Choice().keysCtrl;
  if (OpenKeyStorage(this, texts_, driver_, keys)) ShowSignCreateWindow(this, texts_, keys);
}

void TMainForm::mnToolsSignCheckClick() {
  zk::IKeysCtrl*& keys = model_.Choice().keysCtrl;
  if (OpenKeyStorage(this, texts_, driver_, keys)) ShowCheckSignWindow(this, texts_, keys);
}

void TMainForm::mnToolsGenePassClick() {
  OpenPasswordGenerator(this);
}

void TMainForm::mnToolsClipboardClick() { BringUpClipboardCoder(this, MemoMessage->font()); }

void TMainForm::stmShowClick() {
  show();
  // Clears only the minimised bit and keeps any maximised state.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
  hiddenToTray_ = false;
}

void TMainForm::stmExitClick() {
  // The window is shown first, so that a question about unsaved changes appears over a visible
  // window.
  if (isHidden()) stmShowClick();
  // With the tray icon hidden, FormCloseQuery lets the close through instead of minimising the
  // window to the tray.
  if (tray_) tray_->Hide();
  close();
}

void TMainForm::Relayout(bool narrower) {
  // Only a shown window of normal state takes the nudge; it goes back to
  // the width it had before, never to what the window system last said
  // (that may still be the narrowed width), so no pixel is lost however
  // the two messages interleave with dialogs, the tray or a second nudge.
  const bool normal = isVisible() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized |
                                                        Qt::WindowFullScreen));
  if (narrower) {
    if (normal) {
      // Only the first nudge records the width. For example, 700 becomes 680; a second nudge
      // before the way back still narrows from 700 to 680, not to 660, and the way back restores
      // 700.
      if (relayoutWidth_ == 0) relayoutWidth_ = width();
      resize(relayoutWidth_ - 20, height());
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The way back is posted, so that it runs after the narrowed layout has been handled.
    PostKivMessage(this, chain::kRelayoutBack);
    return;
  }
  // Nothing was narrowed, for example because the window was not in normal state when the nudge
  // came, so there is nothing to undo.
  if (relayoutWidth_ == 0) return;
  // Only maximised and full-screen windows are left alone here; a minimised window still gets its
  // width back.
  const bool stillNormal = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
  if (stillNormal) resize(relayoutWidth_, height());
  relayoutWidth_ = 0;
}

void TMainForm::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  // Minimised with the tray icon shown: hidden there.
  if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
      tray_ && tray_->IsShown() && !shutDown_) {
    // The hide is deferred to the event loop so that the state change finishes first; the tray's
    // show command brings the window back.
    QTimer::singleShot(0, this, [this] {
      hide();
      hiddenToTray_ = true;
    });
  }
}

void TMainForm::BeginShutDown() {
  // With the flag set, FormCloseQuery no longer turns the close into minimising to the tray, and
  // the model is told that the program is ending.
  shutDown_ = true;
  close();
}

bool TMainForm::FormCloseQuery() {
  // While the tray icon is shown, closing the window closes the secret and minimises the window,
  // which changeEvent then hides to the tray; the window itself stays open. A refused close of the
  // secret leaves everything as it was.
  if (tray_ && tray_->IsShown() && isVisible() && !shutDown_) {
    if (mnSecretCloseClick()) showMinimized();
    return false;
  }
  return true;
}

bool TMainForm::FormClose() {
  // The shown secret is closed first, and a refusal cancels the whole close before anything is
  // stored.
  if (!CloseForCommand()) return false;
  if (params_) {
    params_->SetInt("top", geometry().y());
    params_->SetInt("left", geometry().x());
    // The width the user gave, also while a relayout has it narrowed.
    params_->SetInt("width", relayoutWidth_ ? relayoutWidth_ : width());
    params_->SetInt("height", height());
    params_->SetInt("hash", model_.Choice().hashIndex);
    params_->SetInt("cipher", model_.Choice().cipherIndex);
    params_->SetInt("copy_container", model_.Choice().copyContainer ? 1 : 0);
    params_->Save();
  }
  return true;
}

void TMainForm::closeEvent(QCloseEvent* e) {
  // Once one close has been accepted, closing_ makes every later close event a no-op, so FormClose
  // does not run twice.
  if (closing_ || !FormCloseQuery() || !FormClose()) {
    e->ignore();
    return;
  }
  closing_ = true;
  e->accept();
  QMainWindow::closeEvent(e);
}

namespace {

// The SIGTERM handler writes into one end of this socket pair, and the event loop reads from the
// other end.
int g_termPipe[2] = {-1, -1};

void OnTerm(int) {
  // The handler only writes one byte; the shutdown itself runs from the event loop. The result of
  // the write is ignored.
  char c = 1;
  [[maybe_unused]] ssize_t n = write(g_termPipe[1], &c, 1);
}

}  // namespace

void InstallShutDownHandlers(TMainForm* form) {
  // A session manager asking for data to be saved starts the same shutdown as SIGTERM does.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, form,
                   [form](QSessionManager&) { form->BeginShutDown(); });
  // The pair is made only once. If it cannot be made, no SIGTERM handler is installed, but the
  // session connection above stays.
  if (g_termPipe[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM, 0, g_termPipe) != 0) return;
  auto* n = new QSocketNotifier(g_termPipe[0], QSocketNotifier::Read, form);
  QObject::connect(n, &QSocketNotifier::activated, form, [form] {
    char c;
    // The byte is read back only so that the notifier does not fire again for it.
    [[maybe_unused]] ssize_t r = read(g_termPipe[0], &c, 1);
    form->BeginShutDown();
  });
  struct sigaction sa {};
  sa.sa_handler = OnTerm;
  sigemptyset(&sa.sa_mask);
  // SA_RESTART restarts system calls that the signal interrupted, instead of making them fail.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace kiv
