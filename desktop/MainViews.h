// The faces the main window shows the units that act on it. A unit works on
// the open secret (OpenSecret) and on the one face it needs here, never on
// the window's other widgets; TMainForm implements every face. Tests may
// hand a unit the window itself or a face of their own.
#pragma once
#include <QString>
#include <string>
#include <vector>

#include "kvSafeDriver.h"

class QFont;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class QWidget;

namespace kiv {

class OpenSecret;
class kvTExplorerExt;

// What every unit uses: the window as the owner of its dialogs and boxes
// (and the receiver of the messages it posts), the engine's texts and
// parameters, the open secret, and the menus' states.
class WindowContext {
 public:
  virtual QWidget* Owner() = 0;
  virtual zk::ITextRes* Texts() const = 0;
  virtual zk::IAppParam* Params() const = 0;
  virtual OpenSecret& Model() = 0;
  // The menus and tool bars follow the window as it is now.
  virtual void ApplyStates() = 0;

 protected:
  ~WindowContext() = default;
};

// The safe's views and what the safe's commands take from the window: the
// folder tree, the current folder's list, the path line under it, the
// file-type icons, the message's font (a text file in the safe is viewed
// in it), and the names a drop or an outside command brought.
class SafeWindowView : public virtual WindowContext {
 public:
  virtual QTreeWidget& SafeFolders() = 0;
  virtual QTreeWidget& SafeList() = 0;
  virtual QLabel& SafePathLine() = 0;
  virtual kvTExplorerExt& ExplorerExt() = 0;
  virtual QFont MessageFont() const = 0;
  virtual std::vector<std::string>& WorkingFiles() = 0;

 protected:
  ~SafeWindowView() = default;
};

// The message's editor, which the edit commands, Find and Replace work in.
class MessageEditView : public virtual WindowContext {
 public:
  virtual QPlainTextEdit& Memo() = 0;

 protected:
  ~MessageEditView() = default;
};

// The one-file view: its rows of the file's type, name, sizes and times,
// the type's icon, the icons' cache, a menu item's caption (the title of
// its windows), and the content commands (a new one-file secret asks for
// its file through File, Add).
class OneFileView : public virtual WindowContext {
 public:
  virtual QTreeWidget& FileRows() = 0;
  virtual QLabel& FileIcon() = 0;
  virtual kvTExplorerExt& ExplorerExt() = 0;
  virtual QString MenuCaption(const char* item) const = 0;
  virtual bool ContentCommand(const QString& name) = 0;

 protected:
  ~OneFileView() = default;
};

// What the new-secret and open chains take from the window beside the
// context: the engine's driver, which makes their secret objects.
class SecretChainView : public virtual WindowContext {
 public:
  virtual zk::ISafeDriverApp* Driver() const = 0;

 protected:
  ~SecretChainView() = default;
};

}  // namespace kiv
