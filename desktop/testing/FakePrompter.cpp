/*
 * Answers each prompter question from queues the test fills. Before answering, it records the
 * question together with the object name of the modal window that was active then. Boxes, paths
 * and fonts have separate queues, each used first in, first out. An empty queue gives the
 * unanswered or cancelled result.
 */
#include "desktop/testing/FakePrompter.h"

#include <QApplication>
#include <QWidget>

namespace desktoptest {

namespace {
QString ModalUp() {
  QWidget* w = QApplication::activeModalWidget();
  return w ? w->objectName() : QString();
}
}  // namespace

kiv::BoxAnswer FakePrompter::Message(QWidget*, const QString& caption, const QString& text,
                                    kiv::BoxIcon icon, kiv::BoxButtons buttons) {
  calls_.push_back({"message", caption, text, icon, buttons, ModalUp(), {}});
  // With no scripted answer left, the box answers as an unanswered box with these buttons would.
  if (boxes_.empty()) return kiv::UnansweredBox(buttons);
  kiv::BoxAnswer a = boxes_.front();
  boxes_.pop_front();
  return a;
}

QString FakePrompter::NextPath() {
  // An empty path is what a cancelled file or folder dialog returns.
  if (paths_.empty()) return {};
  QString p = paths_.front();
  paths_.pop_front();
  return p;
}

QString FakePrompter::OpenFile(QWidget*, const QString& title, const QString& folder,
                                   const QString& filter) {
  calls_.push_back({"open", title, folder, kiv::BoxIcon::kNone, kiv::BoxButtons::kOk, ModalUp(), filter});
  return NextPath();
}

QStringList FakePrompter::OpenFiles(QWidget*, const QString& title, const QString& folder,
                                        const QString& filter) {
  calls_.push_back({"opens", title, folder, kiv::BoxIcon::kNone, kiv::BoxButtons::kOk, ModalUp(), filter});
  QString p = NextPath();
  // One scripted answer can hold several files separated by newlines, so "a\nb" gives two. An
  // empty answer gives none.
  return p.isEmpty() ? QStringList() : p.split('\n');
}

QString FakePrompter::SaveFile(QWidget*, const QString& title, const QString& path,
                                   const QString& filter) {
  calls_.push_back({"save", title, path, kiv::BoxIcon::kNone, kiv::BoxButtons::kOk, ModalUp(), filter});
  return NextPath();
}

QString FakePrompter::Folder(QWidget*, const QString& title, const QString& folder) {
  calls_.push_back({"folder", title, folder, kiv::BoxIcon::kNone, kiv::BoxButtons::kOk, ModalUp(), {}});
  return NextPath();
}

bool FakePrompter::Font(QWidget*, QFont& font) {
  // The current family is recorded as the text. Without a scripted font, the caller's font stays
  // unchanged and false is returned.
  calls_.push_back({"font", {}, font.family(), kiv::BoxIcon::kNone, kiv::BoxButtons::kOk, ModalUp(), {}});
  if (fonts_.empty()) return false;
  font = fonts_.front();
  fonts_.pop_front();
  return true;
}

}  // namespace desktoptest
