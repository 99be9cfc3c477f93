/*
 * Runs the message's edit commands on the window's memo through MessageEditView. Cut, Paste,
 * Delete and Read change the text and then clear the model's saved flag and refresh the menus.
 * Find and Replace each use one modeless TSearchDialog that is made on first use and found again
 * later by its object name. Read and Write move whole files of UTF-8 text. RunMessageCommand sends
 * menu item names to these commands only while a message is shown, and process-wide fault flags
 * let the file side fail on purpose.
 */
#include "desktop/MessageCommandsUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <new>

#include "desktop/CommonUnit.h"
#include "desktop/MainViews.h"
#include "desktop/OpenSecret.h"
#include "desktop/MessageFileTextIds.h"
#include "desktop/Prompter.h"
#include "desktop/TextIds.h"

namespace kiv {

namespace {

// Set by SetTextFileFaults and read on every call to ReadWholeFile and WriteWholeFile; all flags
// are off by default.
TextFileFaults g_faults;

QString Plain(const QTextCursor& c) { return c.selection().toPlainText(); }

// A change of the text: the saved flag goes off.
void Changed(MessageEditView& f) {
  // The model is updated before ApplyStates, so the Save item and button already see the cleared
  // flag.
  f.Model().Changed();
  f.ApplyStates();
}

void ErrorBox(MessageEditView& f, int32_t id) {
  CurrentPrompter().Message(f.Owner(), MainWindowCaption(), GetResText(f.Texts(), id), BoxIcon::kError,
                            BoxButtons::kOk);
}

// The window's dialog of that kind, made on first use.
TSearchDialog* Dialog(MessageEditView& f, bool replace, bool make) {
  // These names are both the lookup key here and the object names the constructor sets, so the two
  // places must keep the same spelling.
  const char* name = replace ? "EditReplaceDialog" : "FindTextDialog";
  // Only direct children of the owner are searched; a dialog made by an earlier call is found and
  // reused, never made twice.
  auto* d = f.Owner()->findChild<TSearchDialog*>(name, Qt::FindDirectChildrenOnly);
  if (d || !make) return d;
  d = new TSearchDialog(f.Texts(), replace, f.Owner());
  // The lambdas hold f by reference, so the view must outlive the dialog; because the owner is the
  // context object, the connections go when the window is destroyed.
  QObject::connect(d, &TSearchDialog::Find, f.Owner(), [&f, d] { FindTextDialogFind(f, *d); });
  QObject::connect(d, &TSearchDialog::Replace, f.Owner(),
                   [&f, d](bool all) { EditReplaceDialogReplace(f, *d, all); });
  return d;
}

void ShowDialog(MessageEditView& f, bool replace) {
  // Showing either dialog clears the selection; the search starts there.
  QTextCursor c = f.Memo().textCursor();
  // The selection collapses to its start, and Find Next searches from the selection's end, so the
  // first search can hit the text that was selected.
  c.setPosition(c.selectionStart());
  f.Memo().setTextCursor(c);
  TSearchDialog* d = Dialog(f, replace, true);
  d->show();
  d->raise();
  d->activateWindow();
  // The old search text is focused and selected, so typing replaces it.
  d->EditFindText->setFocus();
  d->EditFindText->selectAll();
}

// The selection equals the search text (in the dialog's case rule).
bool SelectionIsHit(QPlainTextEdit* memo, const QString& text, bool matchCase) {
  const QTextCursor c = memo->textCursor();
  // With matchCase off, a selected "ABC" counts as a hit for "abc", so Replace can act on it
  // without searching first.
  return c.hasSelection() &&
         Plain(c).compare(text, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

}  // namespace

// Builds a grid: the search edit in row 0, the replace edit in row 1 for the replace dialog only,
// then the match-case box and a stretch row. The buttons stack in column 2 across every row.
TSearchDialog::TSearchDialog(zk::ITextRes* texts, bool replace, QWidget* owner) : QDialog(owner) {
  setObjectName(replace ? "EditReplaceDialog" : "FindTextDialog");
  auto T = [texts](int32_t id) { return GetResText(texts, id); };
  setWindowTitle(T(replace ? txt::kReplaceCaption : txt::kFindCaption));
  setModal(false);
  auto* grid = new QGridLayout(this);
  EditFindText = new QLineEdit(this);
  EditFindText->setObjectName("EditFindText");
  grid->addWidget(new QLabel(T(txt::kFindWhat), this), 0, 0);
  grid->addWidget(EditFindText, 0, 1);
  int row = 1;
  if (replace) {
    EditReplaceText = new QLineEdit(this);
    EditReplaceText->setObjectName("EditReplaceText");
    grid->addWidget(new QLabel(T(txt::kReplaceWith), this), row, 0);
    grid->addWidget(EditReplaceText, row, 1);
    ++row;
  }
  CheckBoxMatchCase = new QCheckBox(T(txt::kMatchCase), this);
  CheckBoxMatchCase->setObjectName("CheckBoxMatchCase");
  grid->addWidget(CheckBoxMatchCase, row, 0, 1, 2);
  grid->setRowStretch(row + 1, 1);
  auto* buttons = new QVBoxLayout;
  BitBtnFindNext = MakeDialogButton(T(txt::kFindNext), "BitBtnFindNext", this, EnterKey::kDefault);
  buttons->addWidget(BitBtnFindNext);
  connect(BitBtnFindNext, &QPushButton::clicked, this, [this] { emit Find(); });
  if (replace) {
    BitBtnReplace = MakeDialogButton(T(txt::kReplaceButton), "BitBtnReplace", this);
    BitBtnReplaceAll = MakeDialogButton(T(txt::kReplaceAllButton), "BitBtnReplaceAll", this);
    buttons->addWidget(BitBtnReplace);
    buttons->addWidget(BitBtnReplaceAll);
    connect(BitBtnReplace, &QPushButton::clicked, this, [this] { emit Replace(false); });
    connect(BitBtnReplaceAll, &QPushButton::clicked, this, [this] { emit Replace(true); });
  }
  BitBtnCancel = MakeDialogButton(T(txt::kCancel), "BitBtnCancel", this);
  // Reject only hides the modeless dialog; it stays a child of the owner and is reused by the next
  // Find or Replace.
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(BitBtnCancel);
  buttons->addStretch(1);
  grid->addLayout(buttons, 0, 2, row + 2, 1);
}

QString TSearchDialog::FindText() const { return EditFindText->text(); }
QString TSearchDialog::ReplaceText() const {
  // The find dialog has no replace edit, so its replacement is empty.
  return EditReplaceText ? EditReplaceText->text() : QString();
}
bool TSearchDialog::MatchCase() const { return CheckBoxMatchCase->isChecked(); }

bool FindInMemo(QPlainTextEdit* memo, const QString& text, bool matchCase) {
  // An empty search text never matches, so a caller closes its dialog.
  if (text.isEmpty()) return false;
  QTextDocument* doc = memo->document();
  const QTextCursor from = memo->textCursor();
  QTextDocument::FindFlags flags;
  if (matchCase) flags |= QTextDocument::FindCaseSensitively;
  // The search runs forward from the selection's end, so a repeated Find skips the current hit. It
  // does not wrap: past the last hit the cursor is null.
  const QTextCursor hit = doc->find(text, from.selectionEnd(), flags);
  if (hit.isNull()) return false;
  memo->setTextCursor(hit);
  memo->ensureCursorVisible();
  return true;
}

void mnEditCutClick(MessageEditView& f) {
  QTextCursor c = f.Memo().textCursor();
  if (!c.hasSelection()) return;
  QApplication::clipboard()->setText(Plain(c));
  c.removeSelectedText();
  f.Memo().setTextCursor(c);
  // Only a cut that removed text marks a change; Copy never does.
  Changed(f);
}

void mnEditCopyClick(MessageEditView& f) {
  const QTextCursor c = f.Memo().textCursor();
  if (c.hasSelection()) QApplication::clipboard()->setText(Plain(c));
}

void mnEditPasteClick(MessageEditView& f) {
  const QMimeData* m = QApplication::clipboard()->mimeData();
  // Only plain text is pasted; with no text on the clipboard, nothing changes and the saved flag
  // stays as it was.
  if (!m || !m->hasText()) return;
  QTextCursor c = f.Memo().textCursor();
  c.insertText(m->text());
  f.Memo().setTextCursor(c);
  Changed(f);
}

void mnEditDeleteClick(MessageEditView& f) {
  QTextCursor c = f.Memo().textCursor();
  if (!c.hasSelection()) return;
  c.removeSelectedText();
  f.Memo().setTextCursor(c);
  Changed(f);
}

void mnEditSelectAllClick(MessageEditView& f) { f.Memo().selectAll(); }

void mnEditFindClick(MessageEditView& f) { ShowDialog(f, false); }
void mnEditReplaceClick(MessageEditView& f) { ShowDialog(f, true); }

// These only look up the dialog; each returns null until that dialog has been shown once.
TSearchDialog* FindTextDialog(MessageEditView& f) { return Dialog(f, false, false); }
TSearchDialog* EditReplaceDialog(MessageEditView& f) { return Dialog(f, true, false); }

void FindTextDialogFind(MessageEditView& f, TSearchDialog& d) {
  // Left open while the message was closed: nothing to search.
  if (f.Model().Kind() != OpenKind::kMessage) {
    d.close();
    return;
  }
  // On no hit the dialog closes instead of wrapping; a new Find from the menu starts again at the
  // selection's start.
  if (!FindInMemo(&f.Memo(), d.FindText(), d.MatchCase())) d.close();
}

void EditReplaceDialogReplace(MessageEditView& f, TSearchDialog& d, bool all) {
  if (f.Model().Kind() != OpenKind::kMessage) {
    d.close();
    return;
  }
  const QString text = d.FindText();
  const bool matchCase = d.MatchCase();
  // Nothing (or something else) selected: find the next hit first.
  if (!SelectionIsHit(&f.Memo(), text, matchCase) &&
      !FindInMemo(&f.Memo(), text, matchCase)) {
    d.close();
    return;
  }
  bool changed = false;
  // The first pass replaces the hit selected or found above. With all set, each next search starts
  // after the inserted text, so the replacement itself is never matched again: replacing "a" with
  // "aa" in "aa" gives "aaaa" after two passes.
  do {
    QTextCursor c = f.Memo().textCursor();
    c.insertText(d.ReplaceText());
    f.Memo().setTextCursor(c);
    changed = true;
  } while (all && FindInMemo(&f.Memo(), text, matchCase));
  if (changed) Changed(f);
  // A single Replace leaves the dialog open. The cursor then has no selection, so the next click
  // finds the following hit before replacing it.
  if (all) d.close();
}

void mnEditReadClick(MessageEditView& f) {
  const QString path = CurrentPrompter().OpenFile(f.Owner(), GetResText(f.Texts(), txt::kReadTextTitle),
                                                  QString(), GetResText(f.Texts(), txt::kTextFilter));
  if (path.isEmpty()) return;
  QByteArray bytes;
  // Any non-zero result is the text id of the failure, shown in an error box.
  if (int32_t id = ReadWholeFile(path, bytes)) {
    ErrorBox(f, id);
    return;
  }
  QTextCursor c = f.Memo().textCursor();
  // The bytes are read as UTF-8 and replace any selection at the cursor.
  c.insertText(QString::fromUtf8(bytes));
  f.Memo().setTextCursor(c);
  Changed(f);
}

void mnEditWriteClick(MessageEditView& f) {
  const QTextCursor c = f.Memo().textCursor();
  const bool selection = c.hasSelection();
  const QString path = ChooseFileToWrite(
      f.Owner(), f.Texts(), GetResText(f.Texts(), selection ? txt::kWriteSelectionTitle : txt::kWriteTextTitle),
      QString(), GetResText(f.Texts(), txt::kTextFilter));
  if (path.isEmpty()) return;
  // The selection is written when there is one, otherwise the whole message.
  const QString text = selection ? Plain(c) : f.Memo().toPlainText();
  if (int32_t id = WriteWholeFile(path, text.toUtf8())) {
    ErrorBox(f, id);
    return;
  }
  // Writing to a file leaves the secret's saved flag untouched.
  CurrentPrompter().Message(f.Owner(), MainWindowCaption(), GetResText(f.Texts(), txt::kTextWritten),
                            BoxIcon::kInformation, BoxButtons::kOk);
}

bool RunMessageCommand(MessageEditView& f, const QString& name) {
  // No command runs unless a message is shown, whatever the name.
  if (f.Model().Kind() != OpenKind::kMessage) return false;
  static const std::pair<const char*, void (*)(MessageEditView&)> commands[] = {
      {"mnEditCut", mnEditCutClick},       {"mnEditCopy", mnEditCopyClick},
      {"mnEditPaste", mnEditPasteClick},   {"mnEditDelete", mnEditDeleteClick},
      {"mnEditSelectAll", mnEditSelectAllClick}, {"mnEditFind", mnEditFindClick},
      {"mnEditReplace", mnEditReplaceClick}, {"mnEditRead", mnEditReadClick},
      {"mnEditWrite", mnEditWriteClick}};
  // Linear search for an exact match of the item name; the first match runs.
  for (const auto& [n, run] : commands)
    if (name == QLatin1String(n)) {
      run(f);
      return true;
    }
  return false;
}

void SetTextFileFaults(const TextFileFaults& faults) { g_faults = faults; }

int32_t ReadWholeFile(const QString& path, QByteArray& out) {
  // Not blocking on a pipe's open; only a regular file is read.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return txt::kCannotOpenFile;
  struct stat st {};
  // A directory, device or FIFO is refused as if it could not be opened.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return txt::kCannotOpenFile;
  }
  // The limit is INT32_MAX bytes; any larger file gives kFileTooLarge before any memory is taken.
  if (st.st_size > INT32_MAX) {
    ::close(fd);
    return txt::kFileTooLarge;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  // With nothrow new, a failed allocation gives a null buffer and kNoMemory instead of an
  // exception; the noMemory fault takes the same path.
  std::unique_ptr<char[]> buffer(g_faults.noMemory ? nullptr : new (std::nothrow) char[size + 1]);
  if (!buffer) {
    ::close(fd);
    return txt::kNoMemory;
  }
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer.get() + got, size - got);
    // A read interrupted by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    // A read error or an early end of file stops the loop, so a file that shrank after fstat fails
    // the size check below.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // A file that grew after fstat is read only up to the size fstat gave.
  if (got != size || g_faults.shortRead) return txt::kReadFailed;
  out = QByteArray(buffer.get(), static_cast<qsizetype>(size));
  return 0;
}

int32_t WriteWholeFile(const QString& path, const QByteArray& bytes) {
  // The memory fault fails before any file is touched.
  if (g_faults.noMemory) return txt::kNoMemory;
  // Written beside the target and renamed over it once complete. The text
  // of a secret is the owner's alone in a new file, as extracted files
  // are; a file replaced keeps its mode.
  const bool existed = QFileInfo::exists(path);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return txt::kCannotOpenFile;
  if (!existed) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // With shortWrite, only half is written (5 of 10 bytes), which fails the comparison with the
  // full size.
  const qint64 want = g_faults.shortWrite ? bytes.size() / 2 : bytes.size();
  if (file.write(bytes.constData(), want) != bytes.size()) {
    // Cancelling and then committing discards the temporary file and leaves the target as it was;
    // this commit returns false.
    file.cancelWriting();
    file.commit();
    return txt::kWriteFailed;
  }
  // The commit renames the complete temporary file over the target; if it fails, the result is
  // kWriteFailed.
  return file.commit() ? 0 : txt::kWriteFailed;
}

}  // namespace kiv
