/*
 * Two modal dialogs for detached signatures made with the key pairs of the key storage.
 * TFormSignCreate lists the storage's private keys and four hash entries, proposes a ".kvg" path
 * next to the chosen file, and on Create refuses to write over the signed file, asks before
 * replacing any other file, then runs SignFile while a wait message shows. TFormCheckSign must run
 * Start before it is shown: Start asks for a signature file, reads its signed name, date, key and
 * hash into a caption/value list, and only then does Check ask for the signed file and run
 * VerifyFile. The two Show functions build each dialog on the stack and show nothing when there is
 * no key interface.
 */
#include "desktop/SignUnit.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "SameFile.h"
#include "ToolkitObject.h"
#include "desktop/CommonUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/Prompter.h"
#include "desktop/ReplaceAndKeyTextIds.h"
#include "desktop/TextIds.h"
#include "desktop/ToolTextIds.h"
#include "desktop/WaitHourglassUnit.h"
#include "desktop/zk5Base.hpp"

namespace kiv {

// For example, "/d/report.tar.gz" gives "/d/report.kvg", "/d/notes" gives "/d/notes.kvg" and
// "/d/.profile" gives "/d/.profile.kvg".
QString ProposeSignatureName(const QString& filePath) {
  QFileInfo fi(filePath);
  QString name = fi.fileName();
  // A hidden file (".profile") keeps its whole name.
  qsizetype dot = name.startsWith('.') ? -1 : name.indexOf('.');
  if (dot >= 0) name.truncate(dot);
  QString folder = fi.path();
  return QDir(folder).filePath(name + ".kvg");
}

namespace {

// A small "..." button with an object name; the caller connects its click.
QToolButton* Browse(QWidget* parent, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText("...");
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------

TFormSignCreate::TFormSignCreate(zk::ITextRes* texts, zk::IKeysCtrl* keys, QWidget* owner)
    : QDialog(owner), texts_(texts), keys_(keys) {
  setObjectName("FormSignCreate");
  setWindowTitle(GetResText(texts, txt::kCreateSignatureCaption));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  LabeledEditFile = new QLineEdit(this);
  LabeledEditFile->setObjectName("LabeledEditFile");
  SpeedButtonFileSelect = Browse(this, "SpeedButtonFileSelect");
  form->addRow(GetResText(texts, txt::kFileLabel), WithButton(LabeledEditFile, SpeedButtonFileSelect));
  LabeledEditFileSign = new QLineEdit(this);
  LabeledEditFileSign->setObjectName("LabeledEditFileSign");
  SpeedButtonSignFile = Browse(this, "SpeedButtonSignFile");
  form->addRow(GetResText(texts, txt::kSignatureFileLabel), WithButton(LabeledEditFileSign, SpeedButtonSignFile));
  LabelKey = new QLabel(GetResText(texts, txt::kSignKeyLabel), this);
  ComboBoxPrivKeys = new QComboBox(this);
  ComboBoxPrivKeys->setObjectName("ComboBoxPrivKeys");
  form->addRow(LabelKey, ComboBoxPrivKeys);
  LabelHash = new QLabel(GetResText(texts, txt::kSignHashLabel), this);
  ComboBoxHash = new QComboBox(this);
  ComboBoxHash->setObjectName("ComboBoxHash");
  form->addRow(LabelHash, ComboBoxHash);
  layout->addLayout(form);
  BitBtnCreate = MakeDialogButton(GetResText(texts, txt::kCreateSignatureButton),
                                  "BitBtnCreate", this, EnterKey::kNever);
  BitBtnClose =
      MakeDialogButton(GetResText(texts, txt::kClose), "BitBtnClose", this, EnterKey::kNever);
  layout->addLayout(MakeButtonRow({BitBtnCreate, BitBtnClose}));
  resize(520, sizeHint().height());

  // Each private key index becomes one combo entry in the same order, so the combo index is the
  // key index later passed to SignFile. A key whose info cannot be read still gets an entry, with
  // an empty owner, so the order holds.
  uint32_t count = keys_->GetPrivateKeyCount();
  for (uint32_t i = 0; i < count; ++i) {
    zk::KeyInfo info{};
    if (keys_->GetPrivateKeyInfo(i, &info) != zk::kOk) info = zk::KeyInfo{};
    ComboBoxPrivKeys->addItem(OwnerCaption(info.owner));
  }
  // With no private keys nothing is selected (-1), which BitBtnCreateClick reports as
  // kNoKeyPairToSign.
  ComboBoxPrivKeys->setCurrentIndex(count ? 0 : -1);
  // Hash ids run from 1 to 4, so combo index i stands for hash id i + 1, as in SignFile below;
  // index 2 is id 3.
  for (int32_t h = 1; h <= 4; ++h) ComboBoxHash->addItem(HashName(texts, h));
  // SHA 256 at start: SHA-1 and MD5 admit chosen-prefix collisions. Every
  // hash stays in the list.
  ComboBoxHash->setCurrentIndex(2);

  connect(SpeedButtonFileSelect, &QToolButton::clicked, this, &TFormSignCreate::SpeedButtonFileSelectClick);
  connect(SpeedButtonSignFile, &QToolButton::clicked, this, &TFormSignCreate::SpeedButtonSignFileClick);
  connect(BitBtnCreate, &QPushButton::clicked, this, &TFormSignCreate::BitBtnCreateClick);
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Choosing a file also replaces the signature path with the one proposed for it, dropping any name
// typed before.
void TFormSignCreate::SpeedButtonFileSelectClick() {
  QString file = CurrentPrompter().OpenFile(this, GetResText(texts_, txt::kCreateSignatureButton), QString(),
                                            QtFilter("All files|*"));
  if (file.isEmpty()) return;
  LabeledEditFile->setText(file);
  LabeledEditFileSign->setText(ProposeSignatureName(file));
}

void TFormSignCreate::SpeedButtonSignFileClick() {
  // The current signature text is the starting name, and "kvg" is the extension the save dialog
  // gives.
  QString file = ChooseFileToWrite(this, texts_, GetResText(texts_, txt::kSignatureFileTitle), LabeledEditFileSign->text(),
                                   QtFilter(GetResText(texts_, txt::kSignatureFilter)), "kvg");
  if (file.isEmpty()) return;
  LabeledEditFileSign->setText(file);
  // Asked about there already: "Create signature" does not ask again.
  replaceAgreed_ = QFileInfo::exists(file) ? file : QString();
}

QString TFormSignCreate::SignaturePath() {
  QString signature = LabeledEditFileSign->text();
  // A name typed without an extension gets the one the dialog gives.
  if (!signature.isEmpty() && QFileInfo(signature).suffix().isEmpty()) {
    signature += ".kvg";
    LabeledEditFileSign->setText(signature);
  }
  return signature;
}

void TFormSignCreate::BitBtnCreateClick() {
  // The hash combo is filled in the constructor, so -1 only happens if it loses its items.
  int hash = ComboBoxHash->currentIndex();
  if (hash < 0) return;
  int key = ComboBoxPrivKeys->currentIndex();
  if (key < 0) {
    CurrentPrompter().Message(this, windowTitle(), GetResText(texts_, txt::kNoKeyPairToSign), BoxIcon::kError,
                              BoxButtons::kOk);
    return;
  }
  const QString signaturePath = SignaturePath();
  // The paths go to the toolkit in the platform's file-name encoding, after SignaturePath may have
  // added ".kvg".
  QByteArray file = QFile::encodeName(LabeledEditFile->text());
  QByteArray signature = QFile::encodeName(signaturePath);
  auto refuseSignedFile = [this] {
    CurrentPrompter().Message(this, windowTitle(), GetResText(texts_, txt::kSignatureIsSignedFile),
                              BoxIcon::kError, BoxButtons::kOk);
  };
  // The signed file itself is refused before anything is asked; any other
  // existing file is replaced only when the user says so.
  if (zk::SameFile(file.constData(), signature.constData())) {
    refuseSignedFile();
    return;
  }
  // replaceAgreed_ is compared with the final path, after any ".kvg" was added, so a name altered
  // since the save dialog is asked about again. MayReplaceFile decides for every other path, and a
  // false answer stops here.
  if (signaturePath != replaceAgreed_ && !MayReplaceFile(this, texts_, windowTitle(), signaturePath)) return;
  // If the key interface cannot be obtained, r stays kNotImplemented and ShowToolkitError reports
  // it.
  zk::Held<zk::IKeySign> sign(QueryToolkitInterface<zk::IKeySign>(keys_, zk::id::KivIKeySign));
  StatusCode r = zk::kNotImplemented;
  if (sign) {
    // WaitRun shows the signing message while the lambda runs and returns its status; the key
    // index and the hash id (combo index + 1) go to SignFile unchanged.
    r = WaitRun(windowTitle(), GetResText(texts_, txt::kSigningFile), [&] {
      return sign->SignFile(file.constData(), signature.constData(), uint32_t(key), hash + 1);
    });
  }
  // A kInUse status from signing gets the same message as a signature path that names the signed
  // file.
  if (r == zk::kInUse) {
    refuseSignedFile();
    return;
  }
  // The success message appears only when ShowToolkitError returns true, which it does when r is
  // not an error it has to show.
  if (ShowToolkitError(this, texts_, r, windowTitle()))
    CurrentPrompter().Message(this, windowTitle(), GetResText(texts_, txt::kSignatureCreated), BoxIcon::kInformation,
                              BoxButtons::kOk);
}

// With no key interface the command does nothing; the dialog is modal and lives only for this
// call.
void ShowSignCreateWindow(QWidget* owner, zk::ITextRes* texts, zk::IKeysCtrl* keys) {
  if (!keys) return;
  TFormSignCreate form(texts, keys, owner);
  form.exec();
}

// ---------------------------------------------------------------------------

TFormCheckSign::TFormCheckSign(zk::ITextRes* texts, zk::IKeysCtrl* keys, QWidget* owner)
    : QDialog(owner), texts_(texts), keys_(keys) {
  setObjectName("FormCheckSign");
  setWindowTitle(GetResText(texts, txt::kCheckSignatureCaption));
  auto* layout = new QVBoxLayout(this);
  // Two columns with no header, caption then value; the caption column is 160 pixels wide.
  ListViewSign = new QTreeWidget(this);
  ListViewSign->setObjectName("ListViewSign");
  ListViewSign->setColumnCount(2);
  ListViewSign->setHeaderHidden(true);
  ListViewSign->setRootIsDecorated(false);
  ListViewSign->header()->resizeSection(0, 160);
  layout->addWidget(ListViewSign, 1);
  BitBtnCheck = MakeDialogButton(GetResText(texts, txt::kCheckButton), "BitBtnCheck", this,
                                 EnterKey::kNever);
  BitBtnClose =
      MakeDialogButton(GetResText(texts, txt::kClose), "BitBtnClose", this, EnterKey::kNever);
  layout->addLayout(MakeButtonRow({BitBtnCheck, BitBtnClose}));
  resize(560, 300);
  connect(BitBtnCheck, &QPushButton::clicked, this, &TFormCheckSign::BitBtnCheckClick);
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

TFormCheckSign::~TFormCheckSign() = default;

void TFormCheckSign::AddRow(const QString& caption, const QString& value) {
  // Each row is appended below the ones already in the list.
  auto* row = new QTreeWidgetItem(ListViewSign);
  row->setText(0, caption);
  row->setText(1, value);
}

bool TFormCheckSign::Start() {
  // The signing interface is queried once and kept in sign_ for later Start calls and for
  // BitBtnCheckClick.
  if (!sign_) sign_.p = QueryToolkitInterface<zk::IKeySign>(keys_, zk::id::KivIKeySign);
  if (!sign_) return false;
  QString file = CurrentPrompter().OpenFile(this, GetResText(texts_, txt::kOpenSignatureTitle), QString(),
                                            QtFilter(GetResText(texts_, txt::kSignatureFilter)));
  if (file.isEmpty()) return false;
  HeldString name;
  zk::CalendarTime when{};
  int32_t isPair = 0, index = 0, hash = 0;
  StatusCode r = sign_->ReadSignature(file.toUtf8().constData(), &name, &when, &isPair, &index, &hash);
  // The signed file's name is kept even when reading fails, and Check uses it only once
  // signaturePath_ is set.
  signedName_ = name.Text();
  if (r == zk::kNotFound) {  // the signer's key is not in the storage
    CurrentPrompter().Message(this, GetResText(texts_, txt::kCheckSignatureCaption), GetResText(texts_, txt::kSignerKeyMissing),
                              BoxIcon::kError, BoxButtons::kOk);
    return false;
  }
  // A failed read is reported with the caption and ": " before the toolkit's text, and the window
  // then does not open.
  if (!ShowToolkitError(this, texts_, r, GetResText(texts_, txt::kCheckSignatureCaption) + ": ")) return false;
  // Set only after a successful read, which is what allows BitBtnCheckClick to verify.
  signaturePath_ = file;
  zk::KeyInfo info{};
  // isPair 1 means index counts the storage's private keys; any other value means its public keys.
  // A failed lookup blanks the owner rows.
  StatusCode k = isPair == 1 ? keys_->GetPrivateKeyInfo(uint32_t(index), &info)
                             : keys_->GetPublicKeyInfo(uint32_t(index), &info);
  if (k != zk::kOk) info = zk::KeyInfo{};
  // Cleared first so that a repeated Start does not add a second set of rows.
  ListViewSign->clear();
  AddRow(GetResText(texts_, txt::kSignatureFileRow), signaturePath_);
  AddRow(GetResText(texts_, txt::kSignedFileRow), signedName_);
  AddRow(GetResText(texts_, txt::kSignedOnRow), FormatTmDateTime(texts_, when));
  AddRow(GetResText(texts_, txt::kKeyColumnName), OwnerPersonName(info.owner));
  // The signer's country and city, in a row of their own when there are any.
  if (!OwnerPlace(info.owner).isEmpty()) AddRow(QString(), OwnerPlace(info.owner));
  AddRow(GetResText(texts_, txt::kHashLabel), HashName(texts_, hash));
  return true;
}

void TFormCheckSign::BitBtnCheckClick() {
  if (!sign_ || signaturePath_.isEmpty()) return;
  QString folder = QFileInfo(signaturePath_).path();
  // The preset is the signed file's name in the signature's folder: a signature "/d/x.kvg" naming
  // "/src/report.txt" gives "/d/report.txt". With no signed name it is just "/d".
  QString preset = signedName_.isEmpty() ? folder : QDir(folder).filePath(QFileInfo(signedName_).fileName());
  QString file = CurrentPrompter().OpenFile(this, GetResText(texts_, txt::kChooseSignedFileTitle), preset,
                                            QtFilter("All files|*"));
  if (file.isEmpty()) return;
  // Both paths go to the toolkit as UTF-8.
  StatusCode r = sign_->VerifyFile(file.toUtf8().constData(), signaturePath_.toUtf8().constData());
  // The report names both files in angle brackets, one per line, before the verdict.
  QString text = GetResText(texts_, txt::kSignatureReportLabel) + " <" + signaturePath_ + ">\n" + GetResText(texts_, txt::kFileReportLabel) +
                 " <" + file + ">\n";
  // Any failure, a mismatch or a file that could not be read, is the one
  // text "not confirmed".
  if (r == zk::kOk)
    CurrentPrompter().Message(this, windowTitle(), text + GetResText(texts_, txt::kSignatureMatches),
                              BoxIcon::kInformation, BoxButtons::kOk);
  else
    CurrentPrompter().Message(this, windowTitle(), text + GetResText(texts_, txt::kSignatureDiffers), BoxIcon::kError,
                              BoxButtons::kOk);
}

void ShowCheckSignWindow(QWidget* owner, zk::ITextRes* texts, zk::IKeysCtrl* keys) {
  if (!keys) return;
  TFormCheckSign form(texts, keys, owner);
  // When Start fails or is cancelled, the window is never shown.
  if (!form.Start()) return;
  form.exec();
}

}  // namespace kiv
