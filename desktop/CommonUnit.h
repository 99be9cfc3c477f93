// What every window shares: texts by number from the current language,
// number and date formats made with them, status codes shown as message
// boxes, and the program-wide references the dialogs read.
#pragma once
#include <QString>

class QHBoxLayout;
class QEvent;
class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
#include <cstdint>
#include <initializer_list>
#include <string>

#include "kvSafeDriver.h"
#include "zk5Cipher.h"
#include "zk5script.h"

class QColor;
class QLineEdit;
class QWidget;

namespace kiv {

// The program-wide engine driver, text resource and application
// parameters, published by the main window once all three exist (not
// counted here).
void PublishProgramObjects(zk::ISafeDriverApp* driver, zk::ITextRes* texts, zk::IAppParam* params);
zk::ISafeDriverApp* ProgramDriver();
zk::ITextRes* ProgramTexts();
zk::IAppParam* ProgramParams();

// The text of an id; empty when the resource lacks it or the call fails.
QString GetResText(zk::ITextRes* texts, int32_t id);
// A menu item's text as a window title or message prefix: its mnemonic
// marks dropped ("&&" stays one "&") and a trailing "..." with them.
QString PlainMenuText(const QString& menuText);

// "0" for 0; the decimal digits with a blank before every group of three
// counted from the right; empty for a negative value.
QString FormatGroupedNumber(int64_t value);
// Two digits, a leading "0" below 10.
QString TwoDigits(int32_t value);

// day month-name year<txt::kYearSuffix>, hh:mm:ss; the month name is text
// txt::kMonthFirst + month (0-11). yearShown is the year as written.
QString FormatDateTime(zk::ITextRes* texts, int32_t yearShown, int32_t month, int32_t day,
                       int32_t hour, int32_t minute, int32_t second);
// The engine's calendar record (years since 1900, month 0-11).
QString FormatTmDateTime(zk::ITextRes* texts, const zk::CalendarTime& t);
// The OpenPGP key information's record (full year, month 1-12).
QString FormatSystemDateTime(zk::ITextRes* texts, const zk::PgpCalendarTime& t);

// A status code's text depends on what failed; one table in CommonUnit.cpp
// holds both: an operation of the engine or the toolkit (ShowToolkitError)
// and a file read or written whole (ShowKeyStorageError). They differ in
// the file codes and in kTooMuch: after an operation under a password or
// key "the password or key is wrong, or the data is too large", for a file
// "the password is wrong, or the file is too large (2 GB or more)".

// The text id ShowToolkitError shows for a code (0 for code 0).
int32_t ToolkitErrorTextId(StatusCode code);

// True for 0; otherwise an error box "prefix" CR " " text of the code,
// captioned with the main window's caption, and false.
bool ShowToolkitError(QWidget* owner, zk::ITextRes* texts, StatusCode code, const QString& prefix);
// The text of a refused carrier: the row of kCarrierRefusals for the
// format and the variant the engine recognised, else the format's row for
// any other refusal, else the text of an unknown or damaged format.
int32_t CarrierRefusalTextId(int32_t format, int32_t variant);
// The sentence of a save the secret's engine refused because its carrier is
// too small, with both sizes and the carrier's kind word; empty when the
// engine tells nothing of it (the secret may be null).
QString CarrierShortfallText(zk::ITextRes* texts, zk::IBase* secret);
// ShowToolkitError for a failed write of a secret: a carrier too small is
// told with both sizes, every other code as ShowToolkitError tells it.
bool ShowSecretError(QWidget* owner, zk::ITextRes* texts, zk::IBase* secret, StatusCode code,
                     const QString& prefix);
// For a file read or written whole (the key storage's, a carrier being
// measured): true for 0; a code with a file text of its own shows that text
// alone under caption; every other code goes to ShowToolkitError with
// caption as prefix.
bool ShowKeyStorageError(QWidget* owner, zk::ITextRes* texts, StatusCode code,
                         const QString& caption);

// Before a file the user named is written: true when nothing is at path
// yet (or only a folder, which the write itself refuses), or when the user
// answers Yes to replacing it; No is the default button. The program's save
// dialogs do not ask themselves, so this is the one question.
bool MayReplaceFile(QWidget* owner, zk::ITextRes* texts, const QString& caption, const QString& path);
// A save dialog for a file to be written: the name chosen, with "." suffix
// added when it has no extension (suffix null: as chosen), and the replace
// question when that names an existing file; after No the dialog comes
// again. Empty when the user cancels.
QString ChooseFileToWrite(QWidget* owner, zk::ITextRes* texts, const QString& title, const QString& path,
                          const QString& filter, const char* suffix = nullptr);

// Opens the key storage into keys unless it is open already: asks the
// password (a new storage gets one set), opens, and shows a failure; a
// password that does not open the storage is said so and asked again.
// True when keys holds the open storage afterwards.
bool OpenKeyStorage(QWidget* owner, zk::ITextRes* texts, zk::ISafeDriverApp* driver,
                    zk::IKeysCtrl*& keys);

// The colour of the password quality gauge for a quality of 0-100.
QColor QualityGaugeColour(int quality);
// Shows the estimated quality of a password on a gauge: the bar, its
// percentage label and the coloured panel beside it.
void ShowPasswordQuality(zk::IPassword* quality, const QString& password, QProgressBar* bar,
                         QLabel* percent, QWidget* panel);
// Every password edit: masked, at most 56 bytes of UTF-8.
inline constexpr int kPasswordMaxBytes = 56;
void MakePasswordEdit(QLineEdit* edit);
// A new password typed twice: true when both edits agree, else the error
// box "passwords differ" (txt::kPasswordsDiffer) captioned with the dialog's
// title; then both edits are emptied and the first takes the focus, to type
// them again.
bool NewPasswordsAgree(QWidget* dialog, zk::ITextRes* texts, QLineEdit* password,
                       QLineEdit* confirm);
// Puts a password-generator button before its password edit in the Tab
// chain (at the window's first show): Tab from the edit goes on to the next
// field, never to the button, where Space would open the generator;
// Shift+Tab from the edit reaches it.
void TabPastGeneratorButton(QWidget* button);
// The names people know for the hash codes 1-4 and the cipher codes 1-7 of
// a secret's parameters (the GOST names are language texts); empty for any
// other code.
QString HashName(zk::ITextRes* texts, int32_t hash);
QString CipherName(zk::ITextRes* texts, int32_t cipher);

// An edit's text as UTF-8; the converted copy is wiped.
std::string TakeUtf8(const QString& text);
// Keeps an edit's text within maxBytes bytes of UTF-8 (whole characters).
void LimitToBytes(QLineEdit* edit, int maxBytes);

// How Enter reaches a dialog's push button: as Qt has it (a button of a
// dialog is pressed by Enter while it has the focus), never (the dialog
// says itself what Enter does), or as the dialog's default button.
enum class EnterKey { kAsQt, kNever, kDefault };
// A push button of a dialog with its object name.
QPushButton* MakeDialogButton(const QString& text, const char* name, QWidget* parent,
                              EnterKey enter = EnterKey::kAsQt);
// A dialog's row of buttons: left in order, a stretch, then right in order.
QHBoxLayout* MakeButtonRow(std::initializer_list<QWidget*> left,
                           std::initializer_list<QWidget*> right);
// The buttons at the right end of the row, after a stretch.
QHBoxLayout* MakeButtonRow(std::initializer_list<QWidget*> right);

// For a list that acts on a key's release: tells the release of a key whose
// press the list saw itself, so the release of an Enter that accepted a
// dialog before (a password box) does nothing there. Auto-repeats count as
// the one press.
class OwnKeyRelease {
 public:
  // Watches a key event of the list; answers the key of keys whose own
  // release e is, else 0.
  int Watch(const QEvent* e, std::initializer_list<int> keys);
  // Whether e is a press or release of one of keys.
  static bool IsOneOf(const QEvent* e, std::initializer_list<int> keys);

 private:
  int pressed_ = 0;
};

// The caption of the program's main window ("Kivora 1.01"), without the
// open secret's name that its title shows: the caption of its boxes.
QString MainWindowCaption();

// The width a dialog needs for its whole title as the window manager shows
// it: in bold, with the program's name after it, beside the frame's icon and
// buttons.
int TitleWidth(const QWidget* dialog);
// Makes dialog wide enough for its title as the window manager shows it (in
// bold, with the program's name after it, beside its buttons) and for a line
// of `chars` average characters (0: the title alone); the height follows the
// wrapped texts.
void FitTitleAndLine(QWidget* dialog, int chars = 0);
// Places a tool window centred over another window, on that window's
// screen (a window without a parent is otherwise placed by the window
// system, often in a corner).
void CentreOver(QWidget* window, QWidget* over);

// Widens a message box to its whole title (it sizes itself to its text).
void FitMessageBoxTitle(QMessageBox& box);

}  // namespace kiv
