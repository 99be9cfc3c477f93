// TMainForm, the program's main window "Kivora 1.01": it shows the open
// secret (OpenSecret, which holds the document and its rules) and gives the
// units that act on it their faces (MainViews.h). It receives the
// messages it posts to itself and those other processes send (as
// KivEvent), keeps the pending and working file lists, and queues every
// message that arrives while an engine call runs on the worker thread.
#pragma once
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "desktop/MainStates.h"
#include "desktop/MainViews.h"
#include "desktop/OpenSecret.h"
#include "desktop/ReloadMenu.h"
#include "desktop/SysTrayUnit.h"
#include "desktop/WindowMessages.h"
#include "kvSafeDriver.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTimer;
class QToolBar;
class QTreeWidget;

namespace kiv {

// Where FormCreate finds the engine: by default kiv_safe.so from the
// program's folder and its class kiv.SafeDriverApp; tests give a fake.
struct EngineSource {
  std::function<bool()> load;                       // false: not found
  std::function<StatusCode(zk::IBase**)> create;    // the driver object
};
EngineSource LibraryEngine();

class TMessageSocket;
class kvTExplorerExt;
class kvTSysTray;
class TrayBackend;

class TMainForm : public QMainWindow, public SafeWindowView, public OneFileView,
                  public MessageEditView, public SecretChainView,
                  private OpenSecretView {
  Q_OBJECT
 public:
  // arguments: the command line without the program name.
  // tray: the notification-area backend (null: the system's).
  explicit TMainForm(std::vector<std::string> arguments, QWidget* parent = nullptr,
                     std::unique_ptr<TrayBackend> tray = nullptr);
  ~TMainForm() override;

  // Binds the toolkit and the engine, starts the engine and takes its text
  // resource and parameters. A failure shows its message and ends the
  // process with its code (-1 to -5).
  void FormCreate(const EngineSource& engine = LibraryEngine());

  // Serves the socket this program listens on (fd from the single-instance
  // claim; -1 for none).
  void ListenForMessages(int listenFd);

  MessageReceiver& Receiver() { return receiver_; }
  bool HiddenToTray() const { return hiddenToTray_; }
  bool ShutDown() const { return shutDown_; }
  // Log-out or SIGTERM: the window closes (settings saved) and is never
  // hidden to the tray.
  void BeginShutDown();

  // Shows an opened or new secret (the end of the new and open chains):
  // the model takes over one reference of each; the window shows the view
  // of the kind, starts the monitor and applies the states. created:
  // a new secret, whose message or safe is unsaved until Save.
  void ShowSecret(zk::IKivSecret* s, zk::IBase* c, OpenKind kind, const std::string& path,
                  bool created = false);

  // Commands of the Secret and Help menus.
  void mnSecretNewClick();
  void mnSecretOpenClick();
  void mnSecretSaveClick();
  // Offers unsaved changes for saving (Yes, No, Cancel); false when the
  // user cancelled or the save failed: the secret then stays open.
  bool OfferSave();
  // Closes the shown secret; false (and nothing closed) when OfferSave
  // refused.
  bool mnSecretCloseClick();
  void mnSecretPropertiesClick();
  void mnSecretDeleteClick();
  void mnHelpAboutClick();
  void mnHelpContentsClick();
  void stmShowClick();
  void stmExitClick();
  void TimerMonitorTimer();
  void MemoMessageChange();
  // The menus' and tool bars' states for the window as it is now.
  void ApplyStates() override;
  // The title: the open secret's name and its unsaved mark, else the program's.
  void ShowTitle();
  MainStateInput StateInput() const;

  // The tool windows.
  void mnToolsEnvironmentOptionsClick();
  void mnToolsKeyStorageClick();
  void mnToolSignCreateClick();
  void mnToolsSignCheckClick();
  void mnToolsGenePassClick();
  void mnToolsClipboardClick();
  // Runs a command of the Edit, File and Folder menus and their tool
  // buttons in the unit of the shown kind; false (and nothing done) when no
  // unit takes it there, which the "kivora.commands" debug category logs.
  bool ContentCommand(const QString& name) override;

  TReloadFileMenu& RecentFiles() { return recent_; }
  // The file-type icon cache (made on first use).
  kvTExplorerExt& ExplorerExt() override;
  kvTSysTray* Tray() const { return tray_; }
  // Integer and string parameters with defaults.
  int32_t ParamInt(const char* name, int32_t def) const;
  QString ParamString(const char* name, const QString& def) const;

  // Every menu item and tool button by object name.
  QAction* Action(const QString& name) const;

  zk::ISafeDriverApp* Driver() const override { return driver_; }
  zk::ITextRes* Texts() const override { return texts_; }
  zk::IAppParam* Params() const override { return params_; }

  // The secret being made or shown, its saved flag and the chains' choices.
  OpenSecret& Model() override { return model_; }
  const OpenSecret& Model() const { return model_; }

  // The faces the units see (MainViews.h); the window's tests reach the
  // six widgets they hand out through them and every other widget by its
  // object name.
  QWidget* Owner() override { return this; }
  QTreeWidget& SafeFolders() override { return *TreeViewSafe; }
  QTreeWidget& SafeList() override { return *ListViewSafe; }
  QLabel& SafePathLine() override { return *PanelSafeBottom; }
  QFont MessageFont() const override;
  std::vector<std::string>& WorkingFiles() override { return receiver_.WorkingFiles(); }
  QPlainTextEdit& Memo() override { return *MemoMessage; }
  QTreeWidget& FileRows() override { return *ListViewOneFile; }
  QLabel& FileIcon() override { return *ImageFileExtIcon; }
  QString MenuCaption(const char* item) const override;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  struct Message {
    uint32_t message, wParam, lParam;
  };
  void FormShow();
  void FormDestroy();
  // FormCloseQuery and FormClose: false when the close is refused.
  bool FormCloseQuery();
  bool FormClose();
  void BuildWindow();
  void CaptionWindow();
  // Makes the rows of MainMenuRows that are in top and in the sub-menus
  // made here; null: the menu bar's menus.
  void AddMenuRows(QMenu* top);
  // A tool button doing what sameAs does (or handler); its picture comes
  // from ActionLooks by its object name.
  QAction* ToolButton(QToolBar* bar, const char* name, QAction* sameAs, std::function<void()> handler = nullptr);
  void ShowView(OpenKind kind);
  void HideView();
  void UpdateReadOnlyNote();
  void Relayout(bool narrower);
  // Closes the secret before a command that replaces it; false: refused.
  bool CloseForCommand();
  // A file named to be opened that does not exist: an error box naming it,
  // and true.
  bool SayIfMissing(const std::string& path);
  void HandleMessage(uint32_t message, uint32_t wParam, uint32_t lParam);
  void Dispatch(uint32_t message, uint32_t wParam, uint32_t lParam);
  // The start of commands 1045-1048.
  void BeginCommand();
  void ReplayQueued();
  // OpenSecretView: how the window follows the model.
  void StateChanged() override;
  void ContentChanged() override;
  std::string MessageText() override;
  SaveAnswer AskSaveChanges(bool mayCancel) override;
  StatusCode RunEngine(SecretOperation op, std::function<StatusCode()> call) override;
  void ShowFailure(SecretOperation op, StatusCode code) override;

  // Components (named as their object names).
  QMenu *mnSecretReopen, *mnFolder;
  QToolBar *ToolBarSecret, *ToolBarEdit, *ToolBarOneFile, *ToolBarSafe;
  QWidget *PanelTools, *PanelCommon, *PanelLeft, *PanelView, *TabSheetMessage, *TabSheetFile,
      *TabSheetSafe, *PanelIconLeft;
  QSplitter* MainSplitter;
  QStackedWidget* PageControlView;
  // Handed out by the faces above.
  QTreeWidget *TreeViewSafe, *ListViewOneFile, *ListViewSafe;
  QPlainTextEdit* MemoMessage;
  QLabel *ImageFileExtIcon, *PanelSafeBottom;
  QLabel *StatusPanel0, *StatusPanel1;
  QTimer* TimerMonitor;
  QMenu* PopupMenuSystray;

  OpenSecret model_;

  std::vector<std::string> arguments_;
  MessageReceiver receiver_;
  TReloadFileMenu recent_;
  kvTSysTray* tray_ = nullptr;
  std::unique_ptr<TrayBackend> trayBackend_;
  bool closing_ = false;
  int relayoutWidth_ = 0;  // the width before a relayout narrowed the window
  std::vector<Message> queued_;
  TMessageSocket* socket_ = nullptr;
  bool firstShow_ = true;
  bool shutDown_ = false;
  bool hiddenToTray_ = false;
  zk::ISafeDriverApp* driver_ = nullptr;
  zk::ITextRes* texts_ = nullptr;
  zk::IAppParam* params_ = nullptr;
  std::unique_ptr<kvTExplorerExt> explorerExt_;
};

// One row of the main window's menus (the menu bar's and the tray's): an
// item, a sub-menu or a separator. The picture and the standard key of an
// item come from ActionLooks by its object name, as do those of the tool
// button of the same meaning.
struct MainMenuRow {
  const char* parent;  // object name of the menu the row is in; null: the menu bar
  const char* name;    // object name of the item, or of the sub-menu and its action; null: a separator
  int32_t text;        // the caption's text id
  void (*handler)(TMainForm& form, const char* name);  // null: a sub-menu or a separator
};
// The rows in the order they show, each after the menu it is in.
std::span<const MainMenuRow> MainMenuRows();

}  // namespace kiv

namespace kiv {
// Log-out (the session manager's commit request) and SIGTERM close the
// window properly.
void InstallShutDownHandlers(TMainForm* form);
}  // namespace kiv
