/*
 * Implements the prompter seam. A process-wide pointer holds a prompter installed by tests;
 * otherwise a single static QtPrompter answers. On the offscreen and minimal platforms the Qt
 * prompter shows nothing and returns cancel-like answers at once. Otherwise each box or dialog is
 * owned by the nearest shown window that ShownOwner finds.
 */
#include "desktop/Prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>

#include "desktop/CommonUnit.h"
#include "desktop/TextIds.h"

namespace kiv {

namespace {

// Not owned. Null means the static Qt prompter is used.
Prompter* g_prompter = nullptr;

bool Headless() {
  QString p = QGuiApplication::platformName();
  // Platform names under which no window can be seen.
  return p == "offscreen" || p == "minimal";
}

}  // namespace

QWidget* ShownOwner(QWidget* owner) {
  // A window asks before it shows itself (the signature check asks for
  // its file first): its question stands over the window that opened it.
  while (owner && !owner->isVisible()) owner = owner->parentWidget();
  // When neither the owner nor any of its parents is shown, the active window is used; that may
  // also be null.
  if (!owner) owner = QApplication::activeWindow();
  return owner;
}

Prompter& CurrentPrompter() {
  // Built on the first call and kept for the life of the program.
  static QtPrompter qt;
  return g_prompter ? *g_prompter : qt;
}

void SetPrompter(Prompter* prompter) { g_prompter = prompter; }

// A one-button box answers OK, a yes/no box No, and every other box Cancel. For example,
// kYesNoCancel answers Cancel.
BoxAnswer UnansweredBox(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::kOk:
      return BoxAnswer::kOk;
    case BoxButtons::kYesNo:
    case BoxButtons::kYesNoDefaultNo:
      return BoxAnswer::kNo;
    default:
      return BoxAnswer::kCancel;
  }
}

BoxAnswer QtPrompter::Message(QWidget* owner, const QString& caption, const QString& text,
                              BoxIcon icon, BoxButtons buttons) {
  if (Headless()) return UnansweredBox(buttons);
  owner = ShownOwner(owner);
  QMessageBox::Icon qi = QMessageBox::NoIcon;
  switch (icon) {
    case BoxIcon::kInformation: qi = QMessageBox::Information; break;
    case BoxIcon::kWarning: qi = QMessageBox::Warning; break;
    case BoxIcon::kError: qi = QMessageBox::Critical; break;
    case BoxIcon::kQuestion: qi = QMessageBox::Question; break;
    case BoxIcon::kNone: break;
  }
  QMessageBox::StandardButtons qb = QMessageBox::Ok;
  switch (buttons) {
    case BoxButtons::kOk: qb = QMessageBox::Ok; break;
    case BoxButtons::kOkCancel: qb = QMessageBox::Ok | QMessageBox::Cancel; break;
    case BoxButtons::kYesNo: qb = QMessageBox::Yes | QMessageBox::No; break;
    case BoxButtons::kYesNoCancel: qb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    // kYesNoDefaultNo shows the same two buttons as kYesNo; only the default button differs, set
    // below.
    case BoxButtons::kYesNoDefaultNo: qb = QMessageBox::Yes | QMessageBox::No; break;
  }
  QMessageBox box(qi, caption, text, qb, owner);
  FitMessageBoxTitle(box);
  if (buttons == BoxButtons::kYesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
  // With no owner found, the box blocks the whole application.
  if (!owner) box.setWindowModality(Qt::ApplicationModal);
  switch (box.exec()) {
    case QMessageBox::Ok: return BoxAnswer::kOk;
    case QMessageBox::Yes: return BoxAnswer::kYes;
    case QMessageBox::No: return BoxAnswer::kNo;
    // Any other result, such as Cancel or the box being closed, is No for a yes/no box and Cancel
    // otherwise.
    default:
      return buttons == BoxButtons::kYesNo || buttons == BoxButtons::kYesNoDefaultNo ? BoxAnswer::kNo
                                                                                    : BoxAnswer::kCancel;
  }
}

QString QtPrompter::OpenFile(QWidget* owner, const QString& title, const QString& folder,
                             const QString& filter) {
  // An empty result here means the same as a cancelled dialog.
  if (Headless()) return {};
  return QFileDialog::getOpenFileName(ShownOwner(owner), title, folder, filter);
}

QStringList QtPrompter::OpenFiles(QWidget* owner, const QString& title, const QString& folder,
                                  const QString& filter) {
  if (Headless()) return {};
  return QFileDialog::getOpenFileNames(ShownOwner(owner), title, folder, filter);
}

QString QtPrompter::SaveFile(QWidget* owner, const QString& title, const QString& path,
                             const QString& filter) {
  if (Headless()) return {};
  // The replace question is asked by the caller, once, after the extension
  // is added (ChooseFileToWrite).
  return QFileDialog::getSaveFileName(ShownOwner(owner), title, path, filter, nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

QString QtPrompter::Folder(QWidget* owner, const QString& title, const QString& folder) {
  if (Headless()) return {};
  return QFileDialog::getExistingDirectory(ShownOwner(owner), title, folder);
}

// The font is changed only when the user confirms; headless or cancelled, it is left as it was.
bool QtPrompter::Font(QWidget* owner, QFont& font) {
  if (Headless()) return false;
  bool ok = false;
  QFont chosen = QFontDialog::getFont(&ok, font, ShownOwner(owner));
  if (ok) font = chosen;
  return ok;
}

}  // namespace kiv
