// The pictures and standard keys of the main window's menu items and tool
// buttons. Each picture is taken from the desktop's icon theme by its
// freedesktop name; where the theme lacks it, a Qt standard picture of the
// same meaning, or a small drawn one where Qt has none.
#pragma once
#include <QIcon>
#include <QKeySequence>
#include <QStyle>

class QWidget;

namespace kiv {

struct ActionLook {
  const char* action;      // object name of the QAction or the tool button
  const char* themeIcon;   // freedesktop icon name; "a,b": b where the theme lacks a
  int fallback;            // QStyle::StandardPixmap, or a kDrawn... picture
  QKeySequence::StandardKey key;
  const char* meaning;     // what the picture stands for: one picture, one meaning
};

// Pictures Qt's styles do not have, drawn here.
enum DrawnPicture {
  kDrawnCut = -16, kDrawnCopy, kDrawnPaste, kDrawnSelectAll, kDrawnAdd, kDrawnNewKey, kDrawnKey,
  kDrawnCertificate, kDrawnNewSheet, kDrawnDocument, kDrawnArchive, kDrawnAddFolder
};

// Every action and tool button with a picture or a standard key: the main
// window's, the tool windows' and the viewer's (object names are unique
// across the windows).
const ActionLook* ActionLooks(int* count);

// The pictures of the kinds of secret (1 text, 2 file, 3 safe) and of
// container (1 secret file, 2 picture, 3 sound, 4 document, 5 archive); the
// action is empty.
ActionLook SecretKindLook(int kind);
ActionLook ContainerKindLook(int kind);
// The picture of a key in the lists: a key for a key pair, a certificate
// for a public key.
ActionLook KeyKindLook(bool pair);

// The theme name a look shows here: its first name the theme has, else
// empty (the fallback shows).
QString ShownThemeName(const ActionLook& look);

// The keys of a standard key on this desktop; where the desktop binds
// nothing to it (Quit, Replace on some), the usual key (Ctrl+Q, Ctrl+H).
QList<QKeySequence> ActionKeys(QKeySequence::StandardKey key);

// The picture of a look: the theme's, else its fallback.
QIcon LookIcon(const ActionLook& look, const QStyle* style);

// Sets the picture and the standard key of every listed action (or the
// picture of every listed tool button) found under window; the keys show in
// the menus.
void ApplyActionLooks(QWidget* window);

// The program's own icon (all sizes).
QIcon ProgramIcon();

// When the desktop names no icon theme, a fallback theme installed on the
// system (so the freedesktop names resolve). To be called before any
// picture is looked up: Qt remembers a name it did not find.
void ChooseFallbackIconTheme();

}  // namespace kiv
