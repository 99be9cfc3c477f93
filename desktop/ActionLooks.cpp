#include "desktop/ActionLooks.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QPixmap>
#include <QWidget>
#include <utility>

// The icons are compiled into the static library: registered by hand, as
// nothing else refers to them.
static void InitIconResource() { Q_INIT_RESOURCE(kivora); }

namespace kiv {

namespace {

constexpr QKeySequence::StandardKey kNone = QKeySequence::UnknownKey;

// One meaning, one picture: actions of the same meaning (the menu item and
// its tool button, the copy buttons of every window) share a picture, and
// no picture stands for two meanings.
const ActionLook kLooks[] = {
    // Secret menu and tool bar.
    {"mnSecretNew", "document-new", kDrawnNewSheet, QKeySequence::New, "new secret"},
    {"tlbNewSecret", "document-new", kDrawnNewSheet, kNone, "new secret"},
    {"mnSecretOpen", "document-open", QStyle::SP_DialogOpenButton, QKeySequence::Open, "open a file"},
    {"tlbOpenSecret", "document-open", QStyle::SP_DialogOpenButton, kNone, "open a file"},
    {"mnSecretSave", "document-save", QStyle::SP_DialogSaveButton, QKeySequence::Save, "save the secret"},
    {"tlbSaveSecret", "document-save", QStyle::SP_DialogSaveButton, kNone, "save the secret"},
    {"mnSecretClose", "window-close", QStyle::SP_DialogCloseButton, QKeySequence::Close, "close"},
    {"mnSecretProperties", "document-properties", QStyle::SP_FileDialogInfoView, kNone, "properties"},
    {"mnSecretDelete", "edit-delete", QStyle::SP_TrashIcon, kNone, "delete"},
    {"mnSecretExit", "application-exit", QStyle::SP_TitleBarCloseButton, QKeySequence::Quit, "quit the program"},
    // Edit menu and tool bar.
    {"mnEditCut", "edit-cut", kDrawnCut, QKeySequence::Cut, "cut"},
    {"tlbEditCut", "edit-cut", kDrawnCut, kNone, "cut"},
    {"mnEditCopy", "edit-copy", kDrawnCopy, QKeySequence::Copy, "copy to the clipboard"},
    {"tlbEditCopy", "edit-copy", kDrawnCopy, kNone, "copy to the clipboard"},
    {"mnEditPaste", "edit-paste", kDrawnPaste, QKeySequence::Paste, "paste"},
    {"tlbEditPaste", "edit-paste", kDrawnPaste, kNone, "paste"},
    // Delete acts on the memo's selection only (no question needed).
    {"mnEditDelete", "edit-delete", QStyle::SP_TrashIcon, QKeySequence::Delete, "delete"},
    {"mnEditSelectAll", "edit-select-all", kDrawnSelectAll, QKeySequence::SelectAll, "select all"},
    {"tlbSelectAll", "edit-select-all", kDrawnSelectAll, kNone, "select all"},
    {"mnEditFind", "edit-find", QStyle::SP_FileDialogContentsView, QKeySequence::Find, "find text"},
    {"tlbEditSearch", "edit-find", QStyle::SP_FileDialogContentsView, kNone, "find text"},
    {"mnEditReplace", "edit-find-replace", QStyle::SP_BrowserReload, QKeySequence::Replace, "replace text"},
    {"mnEditRead", "insert-text,document-import", QStyle::SP_ArrowRight, kNone, "insert text from a file"},
    {"tlbInsertTextFromFile", "insert-text,document-import", QStyle::SP_ArrowRight, kNone, "insert text from a file"},
    {"mnEditWrite", "document-save-as", QStyle::SP_DriveFDIcon, kNone, "save to a file"},
    {"tlbSaveTextToFile", "document-save-as", QStyle::SP_DriveFDIcon, kNone, "save to a file"},
    // File menu, the one-file and the safe tool bars.
    {"mnFileAdd", "list-add", kDrawnAdd, kNone, "add a file"},
    {"tlbAddOneFile", "list-add", kDrawnAdd, kNone, "add a file"},
    {"tlbSafeAddFile", "list-add", kDrawnAdd, kNone, "add a file"},
    {"mnFileGet", "emblem-downloads,document-export", QStyle::SP_ArrowDown, kNone, "get a file out to disk"},
    {"tlbGetOneFile", "emblem-downloads,document-export", QStyle::SP_ArrowDown, kNone, "get a file out to disk"},
    {"tlbSafeGetFile", "emblem-downloads,document-export", QStyle::SP_ArrowDown, kNone, "get a file out to disk"},
    // Deleting items of a safe asks first.
    {"mnFileDelete", "edit-delete", QStyle::SP_TrashIcon, QKeySequence::Delete, "delete"},
    {"mnFileView", "document-preview,x-office-document", QStyle::SP_FileDialogListView, kNone, "view a file"},
    {"tlbSafeFileView", "document-preview,x-office-document", QStyle::SP_FileDialogListView, kNone, "view a file"},
    // Folder menu.
    {"mnFolderNew", "folder-new", QStyle::SP_FileDialogNewFolder, kNone, "new folder"},
    {"tlbSafeNewFolder", "folder-new", QStyle::SP_FileDialogNewFolder, kNone, "new folder"},
    {"mnFolderAdd", "folder-open", kDrawnAddFolder, kNone, "add a folder"},
    {"tlbAddFolder", "folder-open", kDrawnAddFolder, kNone, "add a folder"},
    {"mnFolderGet", "folder-download", QStyle::SP_DirLinkIcon, kNone, "get a folder out to disk"},
    {"tlbSafeGetFolder", "folder-download", QStyle::SP_DirLinkIcon, kNone, "get a folder out to disk"},
    {"mnFolderDelete", "edit-delete", QStyle::SP_TrashIcon, kNone, "delete"},
    {"mnFolderProperties", "document-properties", QStyle::SP_FileDialogInfoView, kNone, "properties"},
    {"tlbSafeFolderProp", "document-properties", QStyle::SP_FileDialogInfoView, kNone, "properties"},
    {"tlbExplorer", "system-file-manager", QStyle::SP_DirHomeIcon, kNone, "open in the file manager"},
    // Help.
    {"mnHelpContents", "help-contents", QStyle::SP_DialogHelpButton, QKeySequence::HelpContents, "help"},
    {"mnHelpAbout", "help-about", QStyle::SP_MessageBoxInformation, kNone, "about the program"},
    // The password generator's copy buttons.
    {"sbCopyToClipBoard", "edit-copy", kDrawnCopy, kNone, "copy to the clipboard"},
    {"sbCopyRandPass", "edit-copy", kDrawnCopy, kNone, "copy to the clipboard"},
    // The text viewer's tool bar.
    {"tlbSave", "document-save-as", QStyle::SP_DriveFDIcon, kNone, "save to a file"},
    {"tlbCopy", "edit-copy", kDrawnCopy, kNone, "copy to the clipboard"},
    {"tlbExit", "window-close", QStyle::SP_DialogCloseButton, kNone, "close"},
    // The key storage's tool bar.
    {"tlbGenerateKey", "contact-new", kDrawnNewKey, kNone, "create a key pair"},
    {"tlbOpenKeyFile", "document-open", QStyle::SP_DialogOpenButton, kNone, "open a file"},
    {"tlbSaveKey", "document-save-as", QStyle::SP_DriveFDIcon, kNone, "save to a file"},
    {"tlbSavePublicKey", "application-certificate", QStyle::SP_FileLinkIcon, kNone, "save the public component"},
    {"tlbOpenPGP", "document-import,insert-object", QStyle::SP_ArrowLeft, kNone, "import an OpenPGP key"},
    {"tlbSavePGP", "document-export,document-send", QStyle::SP_MediaSeekForward, kNone, "export to OpenPGP"},
    {"tlbSavePublicPGP", "mail-forward", QStyle::SP_CommandLink, kNone, "export the public component to OpenPGP"},
};

const ActionLook kSecretKinds[] = {
    {"", "accessories-text-editor", QStyle::SP_FileDialogDetailedView, kNone, "a text message"},
    {"", "text-x-generic", QStyle::SP_FileIcon, kNone, "one file"},
    {"", "folder", QStyle::SP_DirIcon, kNone, "a safe of folders"},
};

const ActionLook kContainerKinds[] = {
    {"", "kivora", QStyle::SP_DriveHDIcon, kNone, "a secret file"},
    {"", "image-x-generic", QStyle::SP_DesktopIcon, kNone, "a picture"},
    {"", "audio-x-generic", QStyle::SP_MediaVolume, kNone, "a sound"},
    {"", "x-office-document", kDrawnDocument, kNone, "a document"},
    {"", "package-x-generic", kDrawnArchive, kNone, "an archive"},
};

// A key lying flat at height y: its bow, its shaft and two teeth.
void Key(QPainter& p, int y, const QColor& paper) {
  p.setBrush(paper);
  p.drawEllipse(QPoint(18, y), 12, 12);
  p.drawLine(30, y, 58, y);
  p.drawLine(50, y, 50, y + 10);
  p.drawLine(42, y, 42, y + 8);
}

// A green plus sign around (x, y), arms of half-length r.
void Plus(QPainter& p, int x, int y, int r, int width) {
  p.setPen(QPen(QColor(0x2e, 0x7d, 0x32), width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(x, y - r, x, y + r);
  p.drawLine(x - r, y, x + r, y);
}

// A sheet with its top right corner folded.
void Sheet(QPainter& p, const QColor& paper) {
  p.setBrush(paper);
  p.drawPolygon(QPolygon({QPoint(10, 4), QPoint(42, 4), QPoint(54, 16), QPoint(54, 60), QPoint(10, 60)}));
  p.drawPolyline(QPolygon({QPoint(42, 4), QPoint(42, 16), QPoint(54, 16)}));
}

QPixmap Drawn(int picture) {
  const int s = 64;
  QPixmap pm(s, s);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x33, 0x33, 0x33);
  const QColor paper(0xfa, 0xfa, 0xfa);
  QPen pen(ink, 4);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  switch (picture) {
    case kDrawnCut:  // scissors: two blades crossing, two handles
      p.drawLine(18, 6, 42, 42);
      p.drawLine(46, 6, 22, 42);
      p.setBrush(paper);
      p.drawEllipse(QPoint(18, 50), 9, 9);
      p.drawEllipse(QPoint(46, 50), 9, 9);
      break;
    case kDrawnCopy:  // two sheets, one over the other
      p.setBrush(paper);
      p.drawRect(8, 6, 30, 38);
      p.drawRect(26, 20, 30, 38);
      break;
    case kDrawnPaste:  // a clipboard with a sheet on it
      p.setBrush(QColor(0xc8, 0x9b, 0x5e));
      p.drawRoundedRect(10, 8, 44, 52, 4, 4);
      p.setBrush(paper);
      p.drawRect(18, 18, 28, 34);
      p.setBrush(ink);
      p.drawRoundedRect(22, 3, 20, 10, 3, 3);
      break;
    case kDrawnSelectAll: {  // a dashed frame around lines of text
      QPen dashed(ink, 3, Qt::DashLine);
      p.setPen(dashed);
      p.drawRect(6, 6, 52, 52);
      p.setPen(pen);
      for (int y : {20, 32, 44}) p.drawLine(16, y, 48, y);
      break;
    }
    case kDrawnNewKey:  // a key with a plus sign
      Key(p, 40, paper);
      Plus(p, 44, 16, 10, 6);
      break;
    case kDrawnKey:  // a key
      Key(p, 32, paper);
      break;
    case kDrawnCertificate:  // a sheet with a round seal and its ribbons
      Sheet(p, paper);
      for (int y : {18, 26}) p.drawLine(18, y, 40, y);
      p.setPen(QPen(QColor(0xb7, 0x1c, 0x1c), 4));
      p.drawLine(40, 46, 36, 60);
      p.drawLine(44, 46, 48, 60);
      p.setBrush(QColor(0xe5, 0x39, 0x35));
      p.drawEllipse(QPoint(42, 42), 9, 9);
      break;
    case kDrawnNewSheet:  // a blank sheet with a plus sign
      Sheet(p, paper);
      Plus(p, 48, 48, 10, 6);
      break;
    case kDrawnDocument:  // a sheet with lines of text
      Sheet(p, paper);
      for (int y : {22, 30, 38, 46}) p.drawLine(18, y, 44, y);
      break;
    case kDrawnArchive: {  // a box with a lid, closed by a zip
      p.setBrush(QColor(0xc8, 0x9b, 0x5e));
      p.drawRect(8, 22, 48, 34);
      p.drawRect(4, 12, 56, 10);
      QPen zip(ink, 4, Qt::DotLine);
      p.setPen(zip);
      p.drawLine(32, 24, 32, 54);
      break;
    }
    case kDrawnAddFolder:  // a folder with a plus sign
      p.setBrush(QColor(0xe8, 0xb9, 0x4a));
      p.drawPolygon(QPolygon({QPoint(4, 14), QPoint(24, 14), QPoint(30, 20), QPoint(58, 20), QPoint(58, 54),
                              QPoint(4, 54)}));
      Plus(p, 44, 40, 10, 6);
      break;
    case kDrawnAdd:  // a plus sign
      Plus(p, 32, 32, 22, 10);
      break;
    default:
      break;
  }
  return pm;
}

}  // namespace

const ActionLook* ActionLooks(int* count) {
  *count = int(sizeof kLooks / sizeof kLooks[0]);
  return kLooks;
}

QList<QKeySequence> ActionKeys(QKeySequence::StandardKey key) {
  QList<QKeySequence> keys = QKeySequence::keyBindings(key);
  if (!keys.isEmpty()) return keys;
  // A desktop that binds nothing to the key still gets the usual one.
  static const std::pair<QKeySequence::StandardKey, QKeyCombination> kUsual[] = {
      {QKeySequence::New, Qt::CTRL | Qt::Key_N},    {QKeySequence::Open, Qt::CTRL | Qt::Key_O},
      {QKeySequence::Save, Qt::CTRL | Qt::Key_S},   {QKeySequence::Close, Qt::CTRL | Qt::Key_W},
      {QKeySequence::Quit, Qt::CTRL | Qt::Key_Q},   {QKeySequence::Cut, Qt::CTRL | Qt::Key_X},
      {QKeySequence::Copy, Qt::CTRL | Qt::Key_C},   {QKeySequence::Paste, Qt::CTRL | Qt::Key_V},
      {QKeySequence::SelectAll, Qt::CTRL | Qt::Key_A}, {QKeySequence::Find, Qt::CTRL | Qt::Key_F},
      {QKeySequence::Replace, Qt::CTRL | Qt::Key_H}, {QKeySequence::HelpContents, QKeyCombination(Qt::Key_F1)},
      {QKeySequence::Delete, QKeyCombination(Qt::Key_Delete)},
  };
  for (const auto& [k, combination] : kUsual)
    if (k == key) keys << QKeySequence(combination);
  return keys;
}

ActionLook KeyKindLook(bool pair) {
  return pair ? ActionLook{"", "dialog-password", kDrawnKey, kNone, "a key pair"}
              : ActionLook{"", "application-certificate", kDrawnCertificate, kNone, "a public key"};
}

ActionLook SecretKindLook(int kind) {
  return kind >= 1 && kind <= 3 ? kSecretKinds[kind - 1] : kSecretKinds[0];
}

ActionLook ContainerKindLook(int kind) {
  return kind >= 1 && kind <= 5 ? kContainerKinds[kind - 1] : kContainerKinds[0];
}

QString ShownThemeName(const ActionLook& look) {
  for (const QString& name : QString::fromLatin1(look.themeIcon).split(','))
    if (QIcon::hasThemeIcon(name)) return name;
  return QString();
}

QIcon LookIcon(const ActionLook& look, const QStyle* style) {
  const QString name = ShownThemeName(look);
  if (!name.isEmpty()) return QIcon::fromTheme(name);
  // The program's own picture, also where it is not installed in the theme.
  if (qstrcmp(look.themeIcon, "kivora") == 0) return ProgramIcon();
  if (look.fallback < 0) return QIcon(Drawn(look.fallback));
  return style->standardIcon(QStyle::StandardPixmap(look.fallback));
}

void ApplyActionLooks(QWidget* window) {
  int count = 0;
  const ActionLook* looks = ActionLooks(&count);
  for (int i = 0; i < count; ++i) {
    const QString name = QString::fromLatin1(looks[i].action);
    if (auto* b = window->findChild<QAbstractButton*>(name)) b->setIcon(LookIcon(looks[i], window->style()));
    auto* a = window->findChild<QAction*>(name);
    if (!a) continue;
    a->setIcon(LookIcon(looks[i], window->style()));
    if (looks[i].key != QKeySequence::UnknownKey) {
      a->setShortcuts(ActionKeys(looks[i].key));
      a->setShortcutContext(Qt::WindowShortcut);
    }
  }
}

QIcon ProgramIcon() {
  InitIconResource();
  QIcon icon;
  for (int s : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/kivora/kivora-%1.png").arg(s), QSize(s, s));
  return icon;
}

void ChooseFallbackIconTheme() {
  const QString current = QIcon::themeName();
  if (!current.isEmpty() && current != "hicolor") return;
  for (const char* theme : {"breeze", "Adwaita", "gnome", "oxygen", "Tango"}) {
    for (const QString& folder : QIcon::themeSearchPaths()) {
      if (QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(theme) + "/index.theme"))) {
        // Without any theme name Qt looks in no theme at all, fallback
        // included: the found theme becomes the theme itself.
        if (current.isEmpty()) QIcon::setThemeName(QString::fromLatin1(theme));
        else QIcon::setFallbackThemeName(QString::fromLatin1(theme));
        // Pictures looked up before keep "not found" until the loader's
        // key changes; setting the search paths changes it.
        QIcon::setThemeSearchPaths(QIcon::themeSearchPaths());
        return;
      }
    }
  }
}

}  // namespace kiv
