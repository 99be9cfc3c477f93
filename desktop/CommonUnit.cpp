/*
 * Shared helpers of the desktop windows: they hold the driver, texts and parameters published at
 * start, fetch texts by id, format numbers and dates, build buttons, button rows and password
 * fields, place and size windows, and turn status codes into error boxes. Status codes map to
 * texts through one table with two columns, one for operations and one for files read or written
 * whole. Carrier refusals and shortfalls read the tables of CarrierTextIds.h. Every error box
 * hides the wait and progress windows while it shows. OpenKeyStorage asks for the key storage's
 * password until the storage opens or the user gives up.
 */
#include "desktop/CommonUnit.h"

#include <algorithm>
#include <utility>

#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QPushButton>
#include <QWidget>

#include "ToolkitObject.h"
#include "desktop/CarrierTextIds.h"
#include "desktop/OpenKeyStorageUnit.h"
#include "desktop/SetKeyStoragePassUnit.h"
#include "desktop/ProgressUnit.h"
#include "desktop/Prompter.h"
#include "desktop/ReplaceAndKeyTextIds.h"
#include "desktop/TextIds.h"
#include "desktop/ToolTextIds.h"
#include "desktop/WaitHourglassUnit.h"
#include "desktop/WizardTextIds.h"
#include "desktop/zk5Base.hpp"
#include "Wipe.h"
#include "desktop/StagingFolderUnit.h"
#include "kvMessageSocket.h"

namespace kiv {

namespace {

// Null until PublishProgramObjects runs; the three getters return null before that.
zk::ISafeDriverApp* g_driver = nullptr;
zk::ITextRes* g_texts = nullptr;
zk::IAppParam* g_params = nullptr;

// The box of an error, with the wait and progress windows out of its way.
void ErrorBox(QWidget* owner, const QString& caption, const QString& text) {
  WaitHide();
  ProgressHide();
  CurrentPrompter().Message(owner, caption, text, BoxIcon::kError, BoxButtons::kOk);
  WaitShowAgain();
  ProgressShowAgain();
}

}  // namespace

void PublishProgramObjects(zk::ISafeDriverApp* driver, zk::ITextRes* texts, zk::IAppParam* params) {
  g_driver = driver;
  g_texts = texts;
  g_params = params;
}
zk::ISafeDriverApp* ProgramDriver() { return g_driver; }
zk::ITextRes* ProgramTexts() { return g_texts; }
zk::IAppParam* ProgramParams() { return g_params; }

// Empty for null texts, a failed lookup or a null string.
QString GetResText(zk::ITextRes* texts, int32_t id) {
  if (!texts) return {};
  HeldString s;
  StatusCode r = texts->GetText(id, &s);
  QString text = (r == zk::kOk && s) ? s.Text() : QString();
  return text;
}

// "&Save..." gives "Save" and "Fish && &Chips" gives "Fish & Chips": a lone ampersand is dropped,
// a doubled one keeps one, and a trailing "..." or ellipsis character goes before trimming.
QString PlainMenuText(const QString& menuText) {
  QString out;
  out.reserve(menuText.size());
  for (qsizetype i = 0; i < menuText.size(); ++i) {
    if (menuText[i] == '&') {
      if (i + 1 < menuText.size() && menuText[i + 1] == '&') out += '&';
      else continue;
      ++i;
      continue;
    }
    out += menuText[i];
  }
  if (out.endsWith("...")) out.chop(3);
  else if (out.endsWith(QChar(0x2026))) out.chop(1);
  return out.trimmed();
}

// 1234567 has 7 digits, so a space goes before the digits at i=1 and i=4, giving "1 234 567"; a
// negative value gives an empty string.
QString FormatGroupedNumber(int64_t value) {
  if (value < 0) return {};
  QString digits = QString::number(value);
  QString out;
  for (qsizetype i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

// 7 gives "07" and 12 gives "12".
QString TwoDigits(int32_t value) {
  return value < 10 ? "0" + QString::number(value) : QString::number(value);
}

// The day, then the month's name at kMonthFirst plus a 0-based month, then the year and its
// suffix, then hh:mm:ss.
QString FormatDateTime(zk::ITextRes* texts, int32_t yearShown, int32_t month, int32_t day,
                       int32_t hour, int32_t minute, int32_t second) {
  return TwoDigits(day) + " " + GetResText(texts, txt::kMonthFirst + month) + " " +
         QString::number(yearShown) + GetResText(texts, txt::kYearSuffix) + ", " +
         TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
}

// CalendarTime counts years from 1900 and months from 0, the way the month names are numbered.
QString FormatTmDateTime(zk::ITextRes* texts, const zk::CalendarTime& t) {
  return FormatDateTime(texts, t.year + 1900, t.month, t.day, t.hour, t.minute, t.second);
}

QString FormatSystemDateTime(zk::ITextRes* texts, const zk::PgpCalendarTime& t) {
  // Its months count from 1; the month names are those of months 0-11.
  return FormatDateTime(texts, t.year, int32_t(t.month) - 1, t.day, t.hour, t.minute, t.second);
}

namespace {

// The text of every status code that has one of its own, by what failed:
// an operation of the engine or the toolkit (ShowToolkitError), or a file
// read or written whole, the key storage's or a carrier being measured
// (ShowKeyStorageError; 0: the code has no file text and reads as the
// operation's). kTooMuch is the code whose meaning moves with it: after an
// operation it tells of a wrong password or key or of data too large; for
// a file read whole, of a wrong password or a file of 2 GB or more.
struct StatusTextRow {
  StatusCode code;
  int32_t operation;
  // 0 means the code has no file text, and ShowKeyStorageError falls back to the operation's text.
  int32_t wholeFile;
};
constexpr StatusTextRow kStatusTexts[] = {
    {zk::kNoMemory, txt::kErrNoMemory, 0},
    {zk::kNotFound, txt::kErrNotFound, 0},
    {zk::kNotImplemented, txt::kErrNotAvailable, 0},
    {zk::kAccessDenied, txt::kErrAccessDenied, 0},
    {zk::kNoMessages, txt::kErrAccessDenied, 0},
    {zk::kInvalidFormat, txt::kErrBadFormat, txt::kStorageDamaged},
    {zk::kTooMuch, txt::kErrWrongPassword, txt::kFileTooLarge},
    {zk::kBadVersion, txt::kErrNewerVersion, txt::kStorageNewerVersion},
    {zk::kHeaderCheck, txt::kErrBadHeader, txt::kStorageBadHeader},
    {zk::kCannotOpen, txt::kErrCannotOpen, txt::kCannotOpenFile},
    {zk::kEndOfStream, txt::kErrTruncated, txt::kStorageDamaged},
    {zk::kReadError, txt::kErrCannotRead, txt::kReadFailed},
    {zk::kWriteError, txt::kErrCannotWrite, txt::kWriteFailed},
    {zk::kDigestMismatch, txt::kErrBadDigest, 0},
    {zk::kAlreadyExists, txt::kErrAlreadyExists, 0},
};

// A linear search that takes the first row with the code; a code that is not listed gives null.
const StatusTextRow* FindStatusTexts(StatusCode code) {
  for (const StatusTextRow& r : kStatusTexts)
    if (r.code == code) return &r;
  return nullptr;
}

// The file text of a code, 0 when it has none of its own.
int32_t WholeFileTextId(StatusCode code) {
  const StatusTextRow* row = FindStatusTexts(code);
  return row ? row->wholeFile : 0;
}

}  // namespace

// kOk has no text (0); a code that is not listed reads as the generic kErrFailed.
int32_t ToolkitErrorTextId(StatusCode code) {
  if (code == zk::kOk) return 0;
  const StatusTextRow* row = FindStatusTexts(code);
  return row ? row->operation : txt::kErrFailed;
}

// The estimate is clamped to 0-100, then drives the bar, the percentage and the panel's background
// colour; the UTF-8 copy is wiped first.
void ShowPasswordQuality(zk::IPassword* quality, const QString& password, QProgressBar* bar,
                         QLabel* percent, QWidget* panel) {
  QByteArray p = password.toUtf8();
  int q = int(quality->EstimateQuality(p.constData(), uint32_t(p.size()), kPasswordMaxBytes));
  zk::Wipe(p.data(), size_t(p.size()));
  q = qBound(0, q, 100);
  bar->setValue(q);
  percent->setText(QString::number(q) + "%");
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, QualityGaugeColour(q));
  panel->setPalette(pal);
}

// Six bands by thresholds: 20 falls in the 15-29 band, ff ff 00, and 80 in the top band, 00 b0 00.
QColor QualityGaugeColour(int q) {
  if (q < 5) return QColor(0xff, 0, 0);
  if (q < 15) return QColor(0xb0, 0, 0);
  if (q < 30) return QColor(0xff, 0xff, 0);
  if (q < 50) return QColor(0xe0, 0xe0, 0);
  if (q < 75) return QColor(0, 0xff, 0);
  return QColor(0, 0xb0, 0);
}

// Only user edits (textEdited) are cut, not text set by code. The cut is from the end, two units
// where the last one is a low surrogate so a pair stays whole: with a 4-byte limit, "abcé" (5
// bytes) becomes "abc".
void LimitToBytes(QLineEdit* edit, int maxBytes) {
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, maxBytes](const QString& text) {
    if (text.toUtf8().size() <= maxBytes) return;
    QString t = text;
    while (t.toUtf8().size() > maxBytes) t.chop(t.back().isLowSurrogate() ? 2 : 1);
    edit->setText(t);
  });
}

void MakePasswordEdit(QLineEdit* edit) {
  edit->setEchoMode(QLineEdit::Password);
  LimitToBytes(edit, kPasswordMaxBytes);
}

// On a mismatch both fields are cleared and the focus returns to the first, so the user types both
// again.
bool NewPasswordsAgree(QWidget* dialog, zk::ITextRes* texts, QLineEdit* password,
                       QLineEdit* confirm) {
  if (password->text() == confirm->text()) return true;
  CurrentPrompter().Message(dialog, dialog->windowTitle(), GetResText(texts, txt::kPasswordsDiffer),
                            BoxIcon::kError, BoxButtons::kOk);
  password->clear();
  confirm->clear();
  password->setFocus(Qt::OtherFocusReason);
  return false;
}

namespace {

// An event filter owned by the button, which acts once, on the button's first Show, when the focus
// chain is complete.
class GeneratorButtonTabOrder : public QObject {
 public:
  explicit GeneratorButtonTabOrder(QWidget* button) : QObject(button), button_(button) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == button_ && e->type() == QEvent::Show && !done_) {
      // The button goes before the field it stands beside: Tab from the
      // field goes on, Shift+Tab from it reaches the button.
      done_ = true;
      QWidget* win = button_->window();
      // Walks back from the button to the nearest widget that takes Tab focus, stopping at the
      // window. The button is then set after that widget's predecessor, so it sits just before the
      // field.
      QWidget* field = button_->previousInFocusChain();
      while (field && field != win && !(field->focusPolicy() & Qt::TabFocus))
        field = field->previousInFocusChain();
      if (field && field != win && field->previousInFocusChain())
        QWidget::setTabOrder(field->previousInFocusChain(), button_);
      // A window that names no widget for its first focus takes the first
      // of its chain; that is never the button.
      if (!win->focusWidget()) {
        // Picks the first visible, enabled Tab-focus widget in the chain other than the button.
        for (QWidget* w = win->nextInFocusChain(); w && w != win; w = w->nextInFocusChain()) {
          if (w != button_ && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(win) &&
              w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            break;
          }
        }
      }
    }
    return false;
  }

 private:
  QWidget* button_;
  bool done_ = false;
};

}  // namespace

// The filter is the button's child, so it is deleted with the button.
void TabPastGeneratorButton(QWidget* button) { button->installEventFilter(new GeneratorButtonTabOrder(button)); }

// The names people know; Kivora's MD5, SHA-256 and Blowfish depart from the
// published algorithms (their digests and ciphertexts differ), so they are
// named as variants.
QString HashName(zk::ITextRes* texts, int32_t hash) {
  // Ids 1-3 are named here, 4 comes from the texts, and any other id gives an empty string.
  static const char* const kNames[] = {"MD5 variant", "SHA-1", "SHA-256 variant"};
  if (hash == 4) return GetResText(texts, txt::kGostHash);
  if (hash >= 1 && hash <= 3) return QString::fromLatin1(kNames[hash - 1]);
  return QString();
}

QString CipherName(zk::ITextRes* texts, int32_t cipher) {
  static const char* const kNames[] = {"Blowfish variant", "IDEA", "RC5", "AES-256", nullptr, "3-Way",
                                       "CAST-128"};
  // Id 5 returns before the table is read, so its null slot is never used; ids outside 1-7 give an
  // empty string.
  if (cipher == 5) return GetResText(texts, txt::kGostCipher);
  if (cipher >= 1 && cipher <= 7) return QString::fromLatin1(kNames[cipher - 1]);
  return QString();
}

// Only the temporary byte array is wiped; the caller wipes the returned string, as OpenKeyStorage
// does with its password.
std::string TakeUtf8(const QString& text) {
  QByteArray b = text.toUtf8();
  std::string s(b.constData(), size_t(b.size()));
  zk::Wipe(b.data(), size_t(b.size()));
  return s;
}

// kNever turns autoDefault off, kDefault makes the button the dialog's default, and any other
// value keeps Qt's behaviour.
QPushButton* MakeDialogButton(const QString& text, const char* name, QWidget* parent,
                              EnterKey enter) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (enter == EnterKey::kNever) b->setAutoDefault(false);
  else if (enter == EnterKey::kDefault) b->setDefault(true);
  return b;
}

// The left buttons, then a stretch, then the right buttons, so the right group stays at the right
// edge.
QHBoxLayout* MakeButtonRow(std::initializer_list<QWidget*> left,
                           std::initializer_list<QWidget*> right) {
  auto* row = new QHBoxLayout;
  for (QWidget* w : left) row->addWidget(w);
  row->addStretch(1);
  for (QWidget* w : right) row->addWidget(w);
  return row;
}

QHBoxLayout* MakeButtonRow(std::initializer_list<QWidget*> right) {
  return MakeButtonRow({}, right);
}

bool OwnKeyRelease::IsOneOf(const QEvent* e, std::initializer_list<int> keys) {
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
  const int key = static_cast<const QKeyEvent*>(e)->key();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Returns the key only on the release of the key whose press was seen last; auto-repeats are
// ignored. Press then release of Enter returns Enter. A release with no press seen here, such as
// one whose press went to another window, returns 0, and so does a second release, because
// exchange resets pressed_.
int OwnKeyRelease::Watch(const QEvent* e, std::initializer_list<int> keys) {
  if (!IsOneOf(e, keys)) return 0;
  const auto* k = static_cast<const QKeyEvent*>(e);
  const int key = k->key();
  if (k->isAutoRepeat()) return 0;
  if (e->type() == QEvent::KeyPress) {
    pressed_ = key;
    return 0;
  }
  return std::exchange(pressed_, 0) == key ? key : 0;
}

void CentreOver(QWidget* window, QWidget* over) {
  if (!window || !over || window == over) return;
  over = over->window();
  // A window that was never resized is fitted to its contents first, so the size used below is
  // real.
  if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
  // Before the first show the frame may be no larger than the bare window, so the larger of the
  // two is taken.
  const QSize size = window->frameGeometry().size().expandedTo(window->size());
  QPoint topLeft = over->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2);
  if (QScreen* screen = over->screen()) {
    const QRect area = screen->availableGeometry();
    // The window is kept inside the screen's free area: with an area 1920 wide and a window 400
    // wide, x stays between 0 and 1519. The max makes a window wider than the area start at its
    // left edge.
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
  }
  window->move(topLeft);
}

QString MainWindowCaption() {
  // The program's caption; the main window's title also names the open
  // secret.
  return QString::fromLatin1(wm::kWindowTitle);
}

// The title as the title bar shows it, with " — " and the display name, measured in bold, plus a
// fixed 160 pixels.
int TitleWidth(const QWidget* dialog) {
  QString shown = dialog->windowTitle();
  if (!QApplication::applicationDisplayName().isEmpty())
    shown += QString::fromUtf8(" \xe2\x80\x94 ") + QApplication::applicationDisplayName();
  QFont bold = dialog->font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(shown) + 160;
}

void FitMessageBoxTitle(QMessageBox& box) {
  // The box lays itself out afresh when shown; a spacer across its grid is
  // the width it keeps.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  // A box without a grid layout keeps its own width.
  if (!grid) return;
  grid->addItem(new QSpacerItem(TitleWidth(&box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

void FitTitleAndLine(QWidget* dialog, int chars) {
  // At 60 characters and an average width of 7 pixels the line is 420 pixels; the dialog gets at
  // least that or the title's width.
  const int line = dialog->fontMetrics().averageCharWidth() * chars;
  dialog->setMinimumWidth(std::max(TitleWidth(dialog), line));
  dialog->adjustSize();
}

// Returns true only on kOk, so callers write "if (!ShowToolkitError(...)) return". For
// kCannotOpen, the staging folder's refusal text, where there is one, replaces the generic text.
bool ShowToolkitError(QWidget* owner, zk::ITextRes* texts, StatusCode code, const QString& prefix) {
  if (code == zk::kOk) return true;
  QString text = GetResText(texts, ToolkitErrorTextId(code));
  // A refused staging folder: which folder, and why.
  if (code == zk::kCannotOpen) {
    const QString staging = StagingFolderRefusalText(texts);
    if (!staging.isEmpty()) text = staging;
  }
  // One line break between the prefix and the text.
  ErrorBox(owner, MainWindowCaption(), prefix + "\n " + text);
  return false;
}

// An exact format and variant row first, then the format's catch-all row, else kErrBadFormat: an
// unlisted JPEG variant gives kRefusedJpeg, any GIF refusal gives kRefusedGif.
int32_t CarrierRefusalTextId(int32_t format, int32_t variant) {
  for (const CarrierRefusalRow& r : kCarrierRefusals)
    if (r.format == format && r.variant == variant) return r.text;
  for (const CarrierRefusalRow& r : kCarrierRefusals)
    if (r.format == format && r.variant == zk::kCarrierNotRecognised) return r.text;
  return txt::kErrBadFormat;
}

// Empty for a null secret, a secret without the interface, a failed query or a kind with no text.
// A capacity of 12000 and a need of 15500 fill %1 and %2 as "12 000" and "15 500".
QString CarrierShortfallText(zk::ITextRes* texts, zk::IBase* secret) {
  zk::Held<zk::ICarrierCheck> check(
      secret ? QueryToolkitInterface<zk::ICarrierCheck>(secret, zk::id::KivICarrierCheck) : nullptr);
  int32_t kind = 0;
  uint64_t capacity = 0, needed = 0;
  if (!check || check->GetShortfall(&kind, &capacity, &needed) != zk::kOk) return {};
  for (const CarrierKindText& k : kCarrierTooSmall)
    if (k.kind == kind)
      return GetResText(texts, k.text)
          .arg(FormatGroupedNumber(int64_t(capacity)), FormatGroupedNumber(int64_t(needed)));
  return {};
}

bool ShowSecretError(QWidget* owner, zk::ITextRes* texts, zk::IBase* secret, StatusCode code,
                     const QString& prefix) {
  // kTooMuch with a shortfall becomes the sizes sentence; without one, it reads as the operation's
  // text of that code, a wrong password or key.
  if (code == zk::kTooMuch) {
    const QString sizes = CarrierShortfallText(texts, secret);
    if (!sizes.isEmpty()) {
      ErrorBox(owner, MainWindowCaption(), prefix + "\n " + sizes);
      return false;
    }
  }
  return ShowToolkitError(owner, texts, code, prefix);
}

// caption serves as the box's caption and, when the code has no file text, as the prefix of the
// operation's text.
bool ShowKeyStorageError(QWidget* owner, zk::ITextRes* texts, StatusCode code,
                         const QString& caption) {
  if (code == zk::kOk) return true;
  const int32_t own = WholeFileTextId(code);
  if (!own) return ShowToolkitError(owner, texts, code, caption);
  ErrorBox(owner, caption, GetResText(texts, own));
  return false;
}

// Returns true without asking for an empty path, a path that cannot be read by lstat, or a folder.
// lstat does not follow links, so a symbolic link is judged as itself.
bool MayReplaceFile(QWidget* owner, zk::ITextRes* texts, const QString& caption, const QString& path) {
  struct stat st;
  const QByteArray name = QFile::encodeName(path);
  if (path.isEmpty() || lstat(name.constData(), &st) != 0) return true;
  if (S_ISDIR(st.st_mode)) return true;
  const QString text = GetResText(texts, txt::kReplaceFileQuestion) + "\n" + path + "\n\n" +
                       GetResText(texts, txt::kReplaceFileWarning);
  return CurrentPrompter().Message(owner, caption, text, BoxIcon::kWarning, BoxButtons::kYesNoDefaultNo) ==
         BoxAnswer::kYes;
}

// Repeats the save dialog until a name may be written or the user cancels (an empty result).
// "notes" with suffix "txt" becomes "notes.txt", and refusing the replacement opens the dialog
// again on that name.
QString ChooseFileToWrite(QWidget* owner, zk::ITextRes* texts, const QString& title, const QString& path,
                          const QString& filter, const char* suffix) {
  QString preset = path;
  for (;;) {
    QString chosen = CurrentPrompter().SaveFile(owner, title, preset, filter);
    if (chosen.isEmpty()) return chosen;
    if (suffix && QFileInfo(chosen).suffix().isEmpty()) chosen += QString(".") + suffix;
    if (MayReplaceFile(owner, texts, title, chosen)) return chosen;
    preset = chosen;
  }
}

}  // namespace kiv

namespace kiv {

bool OpenKeyStorage(QWidget* owner, zk::ITextRes* texts, zk::ISafeDriverApp* driver,
                    zk::IKeysCtrl*& keys) {
  // A non-null keys means the storage is already open.
  if (keys) return true;
  zk::Held<zk::IKeysCtrl> ctrl;
  if (!driver || driver->GetKeysCtrl(&ctrl) != zk::kOk || !ctrl) return false;
  // Whether the storage exists picks the form: one that sets a new password, or one that asks for
  // the existing one.
  const bool exists = ctrl->StorageExists() == zk::kOk;
  for (;;) {
    bool accepted = false;
    std::string password;
    if (!exists) {
      TFormSetKeyStoragePass form(texts, owner);
      accepted = form.Run(password);
    } else {
      TFormOpenKeyStorage form(texts, owner);
      accepted = form.Run(password);
    }
    // Open runs only on acceptance, so the password is wiped before any return.
    const StatusCode r = accepted ? ctrl->Open(password.c_str()) : zk::kOk;
    zk::Wipe(password.data(), password.size());
    if (!accepted) return false;
    // Only an existing storage asks again; the same code for a new one goes to the general box.
    if (r == zk::kAccessDenied && exists) {
      // The storage's header did not open under this password: said so,
      // and the password is asked again.
      ErrorBox(owner, GetResText(texts, txt::kOpenKeyStorage), GetResText(texts, txt::kStoragePasswordWrong));
      continue;
    }
    if (!ShowToolkitError(owner, texts, r, GetResText(texts, txt::kOpenKeyStorage) + ": ")) return false;
    // keys takes over the object from the holder and stays open for the caller.
    keys = ctrl.Take();
    return true;
  }
}

}  // namespace kiv
