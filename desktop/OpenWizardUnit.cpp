/*
 * Builds the open wizard's page for a secret being opened: the secret kind and container kind as a
 * large picture and a text, the format version and file as read-only fields, and a password row.
 * The two static helpers turn the probed kind numbers into a 0-based picture index and a text id,
 * with a fallback for numbers out of range. Accepting the page moves the typed password into the
 * page's own buffer and clears the edit; the destructor wipes that buffer.
 */
#include "desktop/OpenWizardUnit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "Wipe.h"
#include "desktop/ActionLooks.h"
#include "desktop/CommonUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/TextIds.h"
#include "desktop/WizardTextIds.h"

namespace kiv {

// Kinds 1 to 3 give pictures 0 to 2, and the text id is kOpenKindText plus the picture. For
// example, kind 2 gives picture 1 and kOpenKindText + 1. Any other kind is shown as kind 1.
void TFormOpenWizard::SecretKindShown(int32_t kind, int& picture, int32_t& textId) {
  picture = kind >= 1 && kind <= 3 ? kind - 1 : 0;
  textId = txt::kOpenKindText + picture;
}

// Kinds 1 to 5 take their picture and text from the table (kind 4 gives picture 3 and
// kOpenContainerDocument). Any other kind gives picture 0 with text id 0, which the constructor
// shows as an empty label.
void TFormOpenWizard::ContainerKindShown(int32_t kind, int& picture, int32_t& textId) {
  static constexpr int32_t kTexts[5] = {txt::kOpenContainerFile, txt::kOpenContainerPicture, txt::kOpenContainerSound, txt::kOpenContainerDocument, txt::kOpenContainerArchive};
  if (kind >= 1 && kind <= 5) {
    picture = kind - 1;
    textId = kTexts[kind - 1];
  } else {
    picture = 0;
    textId = 0;
  }
}

TFormOpenWizard::TFormOpenWizard(zk::ITextRes* texts, int32_t containerKind, int32_t secretKind,
                                 int32_t version, const QString& file, QWidget* owner)
    : TWizardPage(texts, owner) {
  setObjectName("FormOpenWizard");
  setWindowTitle(GetResText(texts, txt::kOpenSecretCaption));
  int pic = 0;
  int32_t id = 0;
  SecretKindShown(secretKind, pic, id);
  ImageSecretType = new QLabel(this);
  ImageSecretType->setObjectName("ImageSecretType");
  // The look functions count from 1, the picture index from 0.
  ImageSecretType->setPixmap(LargePicture(this, SecretKindLook(pic + 1)));
  ImageSecretType->setProperty("picture", pic);
  LabelSecretType = new QLabel(GetResText(texts, id), this);
  LabelSecretType->setObjectName("LabelSecretType");
  // pic and id are reused for the container row.
  ContainerKindShown(containerKind, pic, id);
  ImageContType = new QLabel(this);
  ImageContType->setObjectName("ImageContType");
  ImageContType->setPixmap(LargePicture(this, ContainerKindLook(pic + 1)));
  ImageContType->setProperty("picture", pic);
  LabelContType = new QLabel(id ? GetResText(texts, id) : QString(), this);
  LabelContType->setObjectName("LabelContType");
  auto* icons = new QHBoxLayout;
  icons->addWidget(ImageSecretType);
  icons->addWidget(LabelSecretType, 1);
  icons->addWidget(ImageContType);
  icons->addWidget(LabelContType, 1);

  auto* form = new QFormLayout;
  LabeledEditVersion = new QLineEdit(QString::number(version), this);
  LabeledEditVersion->setObjectName("LabeledEditVersion");
  LabeledEditVersion->setReadOnly(true);
  LabeledEditFile = new QLineEdit(file, this);
  LabeledEditFile->setObjectName("LabeledEditFile");
  LabeledEditFile->setReadOnly(true);
  const PasswordRow passRow = MakePasswordRow(texts, this, "LabeledEditPasswd");
  LabeledEditPasswd = passRow.edit;
  sbGenPass = passRow.generator;
  form->addRow(GetResText(texts, txt::kOpenVersion), LabeledEditVersion);
  form->addRow(GetResText(texts, txt::kOpenFile), LabeledEditFile);
  form->addRow(GetResText(texts, txt::kOpenPassword), passRow.row);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(icons);
  layout->addLayout(form);
  layout->addStretch(1);
  layout->addLayout(ButtonRow());
  resize(520, 240);
  // Return in the password edit counts as Next.
  connect(LabeledEditPasswd, &QLineEdit::returnPressed, this, [this] {
    if (AcceptNext()) Finish(kWizardNext);
  });
  LabeledEditPasswd->setFocus();
}

TFormOpenWizard::~TFormOpenWizard() { zk::Wipe(password.data(), password.size()); }

bool TFormOpenWizard::AcceptNext() {
  // The UTF-8 copy is wiped and the edit cleared, so the password is left only in the page's
  // buffer. The page accepts any password, including an empty one.
  QByteArray p = LabeledEditPasswd->text().toUtf8();
  password.assign(p.constData(), size_t(p.size()));
  zk::Wipe(p.data(), size_t(p.size()));
  LabeledEditPasswd->clear();
  return true;
}

}  // namespace kiv
