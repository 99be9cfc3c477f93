/*
 * A non-modal dialog that encrypts the memo's text under a password and puts the result on the
 * clipboard, or decrypts clipboard text back into the memo, through a text encoder taken from the
 * driver. Encoder() creates that encoder on first show or first button press, keeps it, and keeps
 * the failure status for the error box. One instance lives in a function-static QPointer:
 * BringUpClipboardCoder makes it on first call and reuses it afterwards, and DestroyClipboardCoder
 * deletes it. The UTF-8 copies of the password, and of each plain text, are wiped after every
 * call.
 */
#include "desktop/ClipboardCoderUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

#include "Wipe.h"
#include "desktop/CommonUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/Prompter.h"
#include "desktop/ReplaceAndKeyTextIds.h"
#include "desktop/TextIds.h"
#include "desktop/ToolTextIds.h"
#include "desktop/zk5Base.hpp"

namespace kiv {

TFormClipboardCoder::TFormClipboardCoder(zk::ITextRes* texts, zk::ISafeDriverApp* driver,
                                         QWidget* owner)
    : QDialog(owner), texts_(texts), driver_(driver) {
  setObjectName("FormClipboardCoder");
  setWindowTitle(GetResText(texts, txt::kCoderCaption));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  MemoText = new QPlainTextEdit(this);
  MemoText->setObjectName("MemoText");
  MemoText->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(MemoText, 1);
  auto* form = new QFormLayout;
  const PasswordRow passRow = MakePasswordRow(texts, this, "LabeledEditPass");
  LabeledEditPass = passRow.edit;
  sbGenPass = passRow.generator;
  form->addRow(GetResText(texts, txt::kCoderPassword), passRow.row);
  layout->addLayout(form);
  // kNever turns autoDefault off, so none of the three buttons becomes the default when focused,
  // and Enter in the password field starts neither an encode nor a decode.
  BitBtnEncode = MakeDialogButton(GetResText(texts, txt::kCoderEncode), "BitBtnEncode", this,
                                  EnterKey::kNever);
  BitBtnEncode->setToolTip(GetResText(texts, txt::kCoderEncodeHint));
  BitBtnDecode = MakeDialogButton(GetResText(texts, txt::kCoderDecode), "BitBtnDecode", this,
                                  EnterKey::kNever);
  BitBtnDecode->setToolTip(GetResText(texts, txt::kCoderDecodeHint));
  BitBtnClose =
      MakeDialogButton(GetResText(texts, txt::kClose), "BitBtnClose", this, EnterKey::kNever);
  layout->addLayout(MakeButtonRow({BitBtnEncode, BitBtnDecode}, {BitBtnClose}));
  LabelStatus = new QLabel(this);
  LabelStatus->setObjectName("LabelStatus");
  LabelStatus->setWordWrap(true);
  // Room for two lines kept while the line is empty: the buttons above
  // stay where they are when it appears or goes.
  LabelStatus->setMinimumHeight(2 * LabelStatus->fontMetrics().lineSpacing() +
                                2 * LabelStatus->margin());
  LabelStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(LabelStatus);
  resize(480, 360);
  connect(BitBtnEncode, &QPushButton::clicked, this, &TFormClipboardCoder::BitBtnEncodeClick);
  connect(BitBtnDecode, &QPushButton::clicked, this, &TFormClipboardCoder::BitBtnDecodeClick);
  // Any edit of the memo clears the status, so "encoded" or "decoded" never outlives the text it
  // spoke of.
  connect(MemoText, &QPlainTextEdit::textChanged, LabelStatus, &QLabel::clear);
  // Close only hides: memo and password stay until the program ends.
  connect(BitBtnClose, &QPushButton::clicked, this, &QWidget::hide);
}

TFormClipboardCoder::~TFormClipboardCoder() = default;

// Only the first successful call creates the encoder; later calls return it and leave
// encoderStatus_ as it was. A kOk with a null pointer counts as kNullPointer, and any failure
// releases a half-made encoder so the next call tries again. Without a driver the result is null
// with kNotInitialized.
zk::ITextEncoder* TFormClipboardCoder::Encoder() {
  if (!encoder_ && driver_) {
    encoderStatus_ = driver_->CreateTextEncoder(&encoder_);
    if (encoderStatus_ == zk::kOk && !encoder_) encoderStatus_ = zk::kNullPointer;
    if (encoderStatus_ != zk::kOk) zk::ReleaseAndNull(encoder_.p);
  } else if (!driver_) {
    encoderStatus_ = zk::kNotInitialized;
  }
  return encoder_;
}

// The encoder is made as the window appears; a failure shows only when a button is pressed, from
// the kept status.
void TFormClipboardCoder::showEvent(QShowEvent* e) {
  Encoder();
  QDialog::showEvent(e);
}

// An already visible dialog is only restored and raised, and its memo keeps the font it had; a
// hidden one takes the given font before it shows.
void TFormClipboardCoder::BringUp(const QFont& font) {
  if (isVisible()) {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    return;
  }
  MemoText->setFont(font);
  showNormal();
  raise();
  activateWindow();
}

void TFormClipboardCoder::BitBtnEncodeClick() {
  LabelStatus->clear();
  zk::ITextEncoder* coder = Encoder();
  if (!coder) {
    ShowToolkitError(this, texts_, encoderStatus_, GetResText(texts_, txt::kCoderEncoding));
    return;
  }
  // UTF-8 copies are made so that they can be wiped after the call; the texts in the memo and the
  // edit stay.
  QByteArray plain = MemoText->toPlainText().toUtf8();
  QByteArray password = LabeledEditPass->text().toUtf8();
  HeldString armoured;
  StatusCode r = coder->EncodeText(plain.constData(), password.constData(), &armoured);
  zk::Wipe(plain.data(), size_t(plain.size()));
  zk::Wipe(password.data(), size_t(password.size()));
  // ShowToolkitError returns true only on kOk; on failure it has already shown the box.
  if (!ShowToolkitError(this, texts_, r, GetResText(texts_, txt::kCoderEncoding))) {
    return;
  }
  // A null result puts nothing on the clipboard and leaves the status empty.
  if (armoured) {
    QApplication::clipboard()->setText(armoured.Text());
    LabelStatus->setText(GetResText(texts_, txt::kCoderEncoded));
  }
}

void TFormClipboardCoder::BitBtnDecodeClick() {
  LabelStatus->clear();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  // An empty or non-text clipboard stops here, before any encoder is created.
  if (!data || !data->hasText()) {
    CurrentPrompter().Message(this, windowTitle(), GetResText(texts_, txt::kCoderNoText), BoxIcon::kWarning,
                              BoxButtons::kOk);
    return;
  }
  QByteArray armoured = data->text().toUtf8();
  zk::ITextEncoder* coder = Encoder();
  if (!coder) {
    ShowToolkitError(this, texts_, encoderStatus_, GetResText(texts_, txt::kCoderDecoding));
    return;
  }
  QByteArray password = LabeledEditPass->text().toUtf8();
  HeldString plain;
  StatusCode r = coder->DecodeText(armoured.constData(), password.constData(), &plain);
  zk::Wipe(password.data(), size_t(password.size()));
  if (r == zk::kAccessDenied) {
    // The coded text's header did not open under this password: said so,
    // and back to the password.
    CurrentPrompter().Message(this, windowTitle(), GetResText(texts_, txt::kCoderPasswordWrong), BoxIcon::kError,
                              BoxButtons::kOk);
    LabeledEditPass->setFocus();
    LabeledEditPass->selectAll();
    return;
  }
  // The memo is replaced only on success with a non-null result.
  if (ShowToolkitError(this, texts_, r, GetResText(texts_, txt::kCoderDecoding)) && plain) {
    MemoText->setPlainText(plain.Text());
    LabelStatus->setText(GetResText(texts_, txt::kCoderDecoded));
  }
  // The decoded text is wiped whether or not it was shown.
  if (plain) {
    zk::Wipe(plain, strlen(plain));
  }
}

namespace {
// The QPointer turns null when the dialog is deleted, for instance with its owner, so the next
// bring-up builds a new one.
QPointer<TFormClipboardCoder>& TheCoder() {
  static QPointer<TFormClipboardCoder> coder;
  return coder;
}
}  // namespace

// ProgramTexts and ProgramDriver must be published first; with no driver, every button reports
// kNotInitialized.
void BringUpClipboardCoder(QWidget* mainWindow, const QFont& font) {
  if (!TheCoder()) TheCoder() = new TFormClipboardCoder(ProgramTexts(), ProgramDriver(), mainWindow);
  TheCoder()->BringUp(font);
}

// Deleting a null pointer does nothing, and the QPointer clears itself.
void DestroyClipboardCoder() { delete TheCoder().data(); }

}  // namespace kiv
