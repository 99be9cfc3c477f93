/*
 * Builds the key dialogs declared in the header and the helpers they share. Owner-name edits are
 * limited to 32 UTF-8 bytes and copied into fixed 33-byte fields, and owner captions join only the
 * non-blank parts. The helpers also turn "Name|*.ext" filters into Qt's form and build password
 * rows that carry a generator button. PasswordGauge ties a password edit to a toolkit IPassword
 * object that rates its text on each change; TFormNewPassword starts it when shown. Each Run
 * function creates its dialog on the stack, calls exec, and writes the caller's outputs only when
 * the dialog was accepted.
 */
#include "desktop/KeyDialogsUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "Wipe.h"
#include "desktop/CommonUnit.h"
#include "desktop/PasswordGeneratorHook.h"
#include "desktop/Prompter.h"
#include "desktop/TextIds.h"
#include "desktop/ToolTextIds.h"
#include "desktop/zk5Base.hpp"

namespace kiv {

namespace {

QLineEdit* NameEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  // Typing is capped at 32 bytes here; SetOwnerField cuts again when copying, so text set another
  // way is still bounded.
  LimitToBytes(e, kOwnerNameMaxBytes);
  return e;
}

}  // namespace

QHBoxLayout* WithButton(QWidget* edit, QWidget* button) {
  auto* row = new QHBoxLayout;
  // Stretch 1 gives the edit all spare width, while the button keeps its own size.
  row->addWidget(edit, 1);
  row->addWidget(button);
  return row;
}

// The four owner edits (name, second name, country, city) as rows of form.
void AddNameEdits(zk::ITextRes* texts, QWidget* parent, QFormLayout* form, QLineEdit*& name,
                  QLineEdit*& second, QLineEdit*& country, QLineEdit*& city) {
  name = NameEdit(parent, "LabeledEditName");
  second = NameEdit(parent, "LabeledEditForname");
  country = NameEdit(parent, "LabeledEditCountry");
  city = NameEdit(parent, "LabeledEditCity");
  form->addRow(GetResText(texts, txt::kOwnerName), name);
  form->addRow(GetResText(texts, txt::kOwnerSecondName), second);
  form->addRow(GetResText(texts, txt::kOwnerCountry), country);
  form->addRow(GetResText(texts, txt::kOwnerCity), city);
}

void ReadNameEdits(zk::KeyOwner& o, const QLineEdit* name, const QLineEdit* second,
                   const QLineEdit* country, const QLineEdit* city) {
  // Each field passes through SetOwnerField, so it is cut to 32 bytes and zero-filled. Only these
  // four fields of o are written.
  SetOwnerField(o.name, name->text());
  SetOwnerField(o.secondName, second->text());
  SetOwnerField(o.country, country->text());
  SetOwnerField(o.city, city->text());
}

void SetOwnerField(char (&field)[33], const QString& text) {
  QString t = text;
  while (t.toUtf8().size() > kOwnerNameMaxBytes) t.chop(t.back().isLowSurrogate() ? 2 : 1);
  QByteArray b = t.toUtf8();
  // The whole field is zeroed first; because the text is at most 32 bytes, byte 32 and every byte
  // after the text stay 0 as the terminator.
  std::memset(field, 0, sizeof field);
  std::memcpy(field, b.constData(), size_t(b.size()));
}

QString OwnerField(const char (&field)[33]) {
  // strnlen stops at the first zero or after 33 bytes, so a field without a terminator is still
  // read within its bounds.
  return QString::fromUtf8(field, qsizetype(strnlen(field, sizeof field)));
}

static QString JoinOwnerParts(const QStringList& parts, const QString& separator) {
  QStringList filled;
  // Parts are trimmed and blank ones dropped, so no doubled or dangling separator appears.
  // Example: "Ann" and "  " give "Ann".
  for (const QString& p : parts)
    if (!p.trimmed().isEmpty()) filled << p.trimmed();
  return filled.join(separator);
}

QString OwnerPersonName(const zk::KeyOwner& o) {
  return JoinOwnerParts({OwnerField(o.name), OwnerField(o.secondName)}, " ");
}

QString OwnerPlace(const zk::KeyOwner& o) {
  return JoinOwnerParts({OwnerField(o.country), OwnerField(o.city)}, ", ");
}

// Example: name "Ann", second name "Lee", country empty, city "Oslo" give person "Ann Lee" and
// place "Oslo", joined as "Ann Lee, Oslo".
QString OwnerCaption(const zk::KeyOwner& o) {
  // Empty fields are left out with their separators.
  return JoinOwnerParts({OwnerPersonName(o), OwnerPlace(o)}, ", ");
}

QString QtFilter(const QString& filter) {
  // Elements alternate caption, pattern, caption, pattern.
  QStringList parts = filter.split('|');
  QStringList out;
  // i + 1 < size ensures each caption handled here has a pattern after it.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // A caption that names its pattern already ("All (*.*)") gives way to
    // the pattern really used.
    QString caption = parts[i].trimmed();
    // Requiring '(' after position 0 keeps a caption that is nothing but "(...)". Example: "All
    // (*.*)" becomes "All", so the output is "All (*.*)" built from the real pattern.
    if (caption.endsWith(')') && caption.lastIndexOf('(') > 0)
      caption = caption.left(caption.lastIndexOf('(')).trimmed();
    // Qt separates patterns with blanks, so "*.kvk;*.bak" becomes "*.kvk *.bak".
    out << caption + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  }
  // An odd count leaves a last caption with no pattern; it is appended unchanged.
  if (parts.size() % 2) out << parts.back();
  // ";;" is the separator Qt uses between filters.
  return out.join(";;");
}

QToolButton* MakeGeneratorButton(zk::ITextRes* texts, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName("sbGenPass");
  b->setText("...");
  b->setToolTip(GetResText(texts, txt::kGeneratePasswordHint));
  b->setEnabled(HasPasswordGenerator());
  // The button is the connection's context object, so the connection ends when the button is
  // destroyed.
  QObject::connect(b, &QToolButton::clicked, b, [b] { OpenPasswordGenerator(b->window()); });
  TabPastGeneratorButton(b);
  return b;
}

PasswordRow MakePasswordRow(zk::ITextRes* texts, QWidget* parent, const char* editName) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(editName);
  MakePasswordEdit(edit);
  QToolButton* generator = MakeGeneratorButton(texts, parent);
  // Edit and button are children of parent; the row layout has no parent until the caller adds it.
  return {edit, generator, WithButton(edit, generator)};
}

// ---------------------------------------------------------------------------

PasswordGauge::PasswordGauge(QLineEdit* edit, QWidget* parent) : QObject(edit), edit_(edit) {
  Panel = new QFrame(parent);
  Panel->setObjectName("PanelGauge");
  Panel->setAutoFillBackground(true);
  Panel->setFixedSize(16, 16);
  Bar = new QProgressBar(parent);
  Bar->setObjectName("ProgressBarQuality");
  Bar->setRange(0, 100);
  Bar->setTextVisible(false);
  Percent = new QLabel("0 %", parent);
  Percent->setObjectName("LabelPersent");
  Row = new QHBoxLayout;
  Row->addWidget(Panel);
  Row->addWidget(Bar, 1);
  Row->addWidget(Percent);
}

void PasswordGauge::Start() {
  // Start runs on every show; this guard keeps later shows from making a second object and
  // connecting textChanged twice.
  if (quality_) return;
  zk::Held<zk::IBase> object;
  // The password interface is queried from a freshly created toolkit object; if either step fails,
  // quality_ stays empty.
  if (ToolkitCreateInstance(zk::id::CipherSetPassword, &object) == zk::kOk)
    quality_.p = QueryToolkitInterface<zk::IPassword>(object, zk::id::CryptoIPassword);
  if (!quality_)
    StartFailure(QApplication::applicationName(),
                 "Can not create the object of SetPassword class!", -2);
  connect(edit_, &QLineEdit::textChanged, this, &PasswordGauge::Update);
  // Rates the text already in the edit right away, not only after the next change.
  Update();
}

void PasswordGauge::Update() {
  // ShowPasswordQuality fills the bar, the percentage label and the colour panel from the rating.
  if (quality_) ShowPasswordQuality(quality_, edit_->text(), Bar, Percent, Panel);
}

// ---------------------------------------------------------------------------

TFormNewPassword::TFormNewPassword(const QString& title, zk::ITextRes* texts, QWidget* owner)
    : QDialog(owner), texts_(texts) {
  setObjectName("FormNewPassword");
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  const PasswordRow passRow = MakePasswordRow(texts, this, "LabeledEditPass");
  LabeledEditPass = passRow.edit;
  sbGenPass = passRow.generator;
  form->addRow(GetResText(texts, txt::kPassword), passRow.row);
  LabeledEditConfirm = new QLineEdit(this);
  LabeledEditConfirm->setObjectName("LabeledEditConfirm");
  MakePasswordEdit(LabeledEditConfirm);
  form->addRow(GetResText(texts, txt::kConfirm), LabeledEditConfirm);
  LabelQuality = new QLabel(GetResText(texts, txt::kQuality), this);
  // Only LabeledEditPass is rated; the confirmation edit is not.
  gauge_ = new PasswordGauge(LabeledEditPass, this);
  // The gauge's widgets are also kept under the dialog's member names.
  PanelGauge = gauge_->Panel;
  ProgressBarQuality = gauge_->Bar;
  LabelPersent = gauge_->Percent;
  form->addRow(LabelQuality, gauge_->Row);
  layout->addLayout(form);
  BitBtnAccept = MakeDialogButton(GetResText(texts, txt::kApply), "BitBtnAccept", this,
                                  EnterKey::kNever);
  BitBtnCancel = MakeDialogButton(GetResText(texts, txt::kCancel), "BitBtnCancel", this,
                                  EnterKey::kNever);
  layout->addLayout(MakeButtonRow({BitBtnAccept, BitBtnCancel}));
  // Enter in the first edit does nothing; in the confirmation it accepts.
  connect(LabeledEditConfirm, &QLineEdit::returnPressed, this, &TFormNewPassword::BitBtnAcceptClick);
  connect(BitBtnAccept, &QPushButton::clicked, this, &TFormNewPassword::BitBtnAcceptClick);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Wide enough for its title and a long password in full.
  FitTitleAndLine(this, 45);
}

// Overwrites the accepted password's bytes before the string frees them.
TFormNewPassword::~TFormNewPassword() { zk::Wipe(password_.data(), password_.size()); }

void TFormNewPassword::showEvent(QShowEvent* e) {
  // The password object is made when the dialog shows.
  gauge_->Start();
  QDialog::showEvent(e);
}

void TFormNewPassword::BitBtnAcceptClick() {
  // When the two entries do not agree, the dialog stays open.
  if (!NewPasswordsAgree(this, texts_, LabeledEditPass, LabeledEditConfirm)) return;
  // Kept as UTF-8 for Password() to read after exec returns.
  password_ = TakeUtf8(LabeledEditPass->text());
  accept();
}

bool RunNewPassword(QWidget* owner, const QString& title, zk::ITextRes* texts,
                    std::string& password) {
  TFormNewPassword form(title, texts, owner);
  if (form.exec() != QDialog::Accepted) return false;
  // Copied to the caller before form goes out of scope, when its own copy is wiped.
  password = form.Password();
  return true;
}

// ---------------------------------------------------------------------------

TFormInputPass::TFormInputPass(const QString& title, QWidget* owner) : QDialog(owner) {
  setObjectName("FormInputPass");
  // Texts come from ProgramTexts, as this dialog takes no text resource.
  zk::ITextRes* texts = ProgramTexts();
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  const PasswordRow passRow = MakePasswordRow(texts, this, "LabeledEditPass");
  LabeledEditPass = passRow.edit;
  sbGenPass = passRow.generator;
  form->addRow(GetResText(texts, txt::kPassword), passRow.row);
  layout->addLayout(form);
  BitBtnApply = MakeDialogButton(GetResText(texts, txt::kApply), "BitBtnApply", this,
                                 EnterKey::kNever);
  BitBtnCancel = MakeDialogButton(GetResText(texts, txt::kCancel), "BitBtnCancel", this,
                                  EnterKey::kNever);
  layout->addLayout(MakeButtonRow({BitBtnApply, BitBtnCancel}));
  // With a single edit, Enter accepts directly, unlike in TFormNewPassword.
  connect(LabeledEditPass, &QLineEdit::returnPressed, this, &QDialog::accept);
  connect(BitBtnApply, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumWidth(TitleWidth(this));
  // Same sizing rule as the text dialog: width is the larger of 360 and the title width; height
  // comes from the size hint.
  resize(std::max(360, TitleWidth(this)), sizeHint().height());
}

bool RunInputPass(QWidget* owner, const QString& title, std::string& password) {
  TFormInputPass form(title, owner);
  if (form.exec() != QDialog::Accepted) return false;
  // Read while the form is still alive; nothing is written on cancel.
  password = TakeUtf8(form.LabeledEditPass->text());
  return true;
}

// ---------------------------------------------------------------------------

TFormRSAKeyParam::TFormRSAKeyParam(zk::ITextRes* texts, QWidget* owner) : QDialog(owner) {
  setObjectName("FormRSAKeyParam");
  setWindowTitle(GetResText(texts, txt::kRsaKeyParamsCaption));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  AddNameEdits(texts, this, form, LabeledEditName, LabeledEditForname, LabeledEditCountry,
               LabeledEditCity);
  LabelBits = new QLabel(GetResText(texts, txt::kKeyBits), this);
  ComboBoxBits = new QComboBox(this);
  ComboBoxBits->setObjectName("ComboBoxBits");
  // The item order must match the sizes table in Bits().
  ComboBoxBits->addItems({"512", "1024", "2048", "4096"});
  // 2048 bits at start; the smaller sizes stay for keys that exist.
  ComboBoxBits->setCurrentIndex(2);
  form->addRow(LabelBits, ComboBoxBits);
  layout->addLayout(form);
  BitBtnAccept = MakeDialogButton(GetResText(texts, txt::kApply), "BitBtnAccept", this,
                                  EnterKey::kNever);
  BitBtnCancel = MakeDialogButton(GetResText(texts, txt::kCancel), "BitBtnCancel", this,
                                  EnterKey::kNever);
  layout->addLayout(MakeButtonRow({BitBtnAccept, BitBtnCancel}));
  connect(BitBtnAccept, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FitTitleAndLine(this);
}

int32_t TFormRSAKeyParam::Bits() const {
  static const int32_t sizes[] = {512, 1024, 2048, 4096};
  int i = ComboBoxBits->currentIndex();
  // Example: index 2 gives 2048. Any index outside 0..3, such as -1 when nothing is current, gives
  // 1024.
  return i >= 0 && i < 4 ? sizes[i] : 1024;
}

void TFormRSAKeyParam::ReadOwner(zk::KeyOwner& o) const {
  ReadNameEdits(o, LabeledEditName, LabeledEditForname, LabeledEditCountry, LabeledEditCity);
}

bool TFormRSAKeyParam::Run(zk::KeyOwner& owner, int32_t& bits) {
  // owner and bits are written only when the dialog is accepted.
  if (exec() != QDialog::Accepted) return false;
  ReadOwner(owner);
  bits = Bits();
  return true;
}

// ---------------------------------------------------------------------------

TFormPgpKeyInfo::TFormPgpKeyInfo(zk::ITextRes* texts, bool isPrivate, int32_t bits,
                                 const zk::PgpCalendarTime& created, const QString& userId,
                                 QWidget* owner)
    : QDialog(owner), isPrivate_(isPrivate) {
  setObjectName("FormPgpKeyInfo");
  setWindowTitle(GetResText(texts, txt::kImportPgpTitle));
  auto* layout = new QVBoxLayout(this);
  LabelKeyType = new QLabel(GetResText(texts, isPrivate ? txt::kPrivateKey : txt::kPublicKey), this);
  layout->addWidget(LabelKeyType);
  auto* info = new QFormLayout;
  LabeledEditKeyBits = new QLineEdit(QString::number(bits), this);
  LabeledEditKeyBits->setReadOnly(true);
  info->addRow(GetResText(texts, txt::kKeyBits), LabeledEditKeyBits);
  LabeledEditCreateTime = new QLineEdit(FormatSystemDateTime(texts, created), this);
  LabeledEditCreateTime->setReadOnly(true);
  info->addRow(GetResText(texts, txt::kKeyCreated), LabeledEditCreateTime);
  EditUserId = new QLineEdit(userId, this);
  EditUserId->setObjectName("EditUserId");
  EditUserId->setReadOnly(true);
  // A row with a single widget spans both columns of the form.
  info->addRow(EditUserId);
  layout->addLayout(info);
  LabelText = new QLabel(GetResText(texts, txt::kAskKeyOwner), this);
  LabelText->setWordWrap(true);
  layout->addWidget(LabelText);
  auto* names = new QFormLayout;
  AddNameEdits(texts, this, names, LabeledEditName, LabeledEditForname, LabeledEditCountry,
               LabeledEditCity);
  layout->addLayout(names);
  LabelPassPrompt = new QLabel(GetResText(texts, txt::kPgpKeyPassword), this);
  const PasswordRow passRow = MakePasswordRow(texts, this, "EditPasswd");
  EditPasswd = passRow.edit;
  sbGenPass = passRow.generator;
  layout->addWidget(LabelPassPrompt);
  layout->addLayout(passRow.row);
  // A public key has no password.
  LabelPassPrompt->setVisible(isPrivate);
  EditPasswd->setVisible(isPrivate);
  sbGenPass->setVisible(isPrivate);
  BitBtnAccept = MakeDialogButton(GetResText(texts, txt::kApply), "BitBtnAccept", this,
                                  EnterKey::kNever);
  BitBtnCancel = MakeDialogButton(GetResText(texts, txt::kCancel), "BitBtnCancel", this,
                                  EnterKey::kNever);
  layout->addLayout(MakeButtonRow({BitBtnAccept, BitBtnCancel}));
  connect(BitBtnAccept, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FitTitleAndLine(this);
}

void TFormPgpKeyInfo::Read(zk::KeyOwner& o, std::string& password) const {
  // The whole block is zeroed first, so every field besides the four names is 0.
  std::memset(&o, 0, sizeof o);
  ReadNameEdits(o, LabeledEditName, LabeledEditForname, LabeledEditCountry, LabeledEditCity);
  // A public key yields an empty password even if the hidden edit holds text.
  password = isPrivate_ ? TakeUtf8(EditPasswd->text()) : std::string();
}

bool RunPgpKeyInfo(QWidget* parent, zk::ITextRes* texts, bool isPrivate, int32_t bits,
                   const zk::PgpCalendarTime& created, const QString& userId,
                   zk::KeyOwner& owner, std::string& password) {
  TFormPgpKeyInfo form(texts, isPrivate, bits, created, userId, parent);
  if (form.exec() != QDialog::Accepted) return false;
  form.Read(owner, password);
  return true;
}

}  // namespace kiv
