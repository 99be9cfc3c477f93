/*
 * A wizard page that gathers how a new secret is protected: a password typed twice with a strength
 * gauge, or an RSA key picked from the key storage, and, on a second page, the hash and the
 * cipher. The icon list on the left switches the stacked pages through currentRowChanged. SymMode,
 * RSAMode, ChooseKey and AcceptNext share keyList and keyIndex, which stay -1 until a key is
 * chosen. AcceptNext is where the choice is checked and copied into symmetric, password, hash and
 * cipher. The password bytes are wiped whenever they are replaced and when the page is destroyed.
 */
#include "desktop/SecretParamsUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "Wipe.h"
#include "desktop/ActionLooks.h"
#include "desktop/CommonUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/Prompter.h"
#include "desktop/SelectRSAUnit.h"
#include "desktop/TextIds.h"
#include "desktop/ToolTextIds.h"
#include "desktop/WizardTextIds.h"
#include "desktop/zk5Base.hpp"

namespace kiv {

TFormSecretParams::TFormSecretParams(zk::ITextRes* texts, zk::ISafeDriverApp* driver,
                                     zk::IKeysCtrl* k, int32_t h, int32_t c, uint64_t capacity,
                                     QWidget* owner)
    : TWizardPage(texts, owner), hash(h), cipher(c), keys(k), driver_(driver) {
  setObjectName("FormSecretParams");
  setWindowTitle(GetResText(texts, txt::kSecretParamsCaption));

  ListViewIcons = new QListWidget(this);
  ListViewIcons->setObjectName("ListViewIcons");
  ListViewIcons->setViewMode(QListView::IconMode);
  ListViewIcons->setIconSize(QSize(32, 32));
  ListViewIcons->setMovement(QListView::Static);
  ListViewIcons->setFlow(QListView::TopToBottom);
  ListViewIcons->setWrapping(false);
  ListViewIcons->setGridSize(QSize(90, 64));
  ListViewIcons->setFixedWidth(100);
  // Row 0 of the icon list stands for the password page and row 1 for the settings page, the same
  // order in which the pages are added to PageControlParams below.
  ListViewIcons->addItem(new QListWidgetItem(style()->standardIcon(QStyle::SP_DialogYesButton),
                                             GetResText(texts, txt::kPassword)));
  ListViewIcons->addItem(new QListWidgetItem(
      style()->standardIcon(QStyle::SP_FileDialogDetailedView), GetResText(texts, txt::kSettings)));
  PageControlParams = new QStackedWidget(this);

  // Password page.
  auto* pass = new QWidget(PageControlParams);
  auto* pl = new QVBoxLayout(pass);
  RadioButtonSymPass = new QRadioButton(GetResText(texts, txt::kPasswordMode), pass);
  RadioButtonSymPass->setObjectName("RadioButtonSymPass");
  RadioButtonSymPass->setChecked(true);
  pl->addWidget(RadioButtonSymPass);
  auto* form = new QFormLayout;
  const PasswordRow passRow = MakePasswordRow(texts, pass, "EditPasswd");
  EditPasswd = passRow.edit;
  sbGenPass = passRow.generator;
  form->addRow(GetResText(texts, txt::kPassword), passRow.row);
  EditPassConfirm = new QLineEdit(pass);
  EditPassConfirm->setObjectName("EditPassConfirm");
  MakePasswordEdit(EditPassConfirm);
  form->addRow(GetResText(texts, txt::kConfirm), EditPassConfirm);
  // The gauge is built on EditPasswd, and its panel, bar and percent label are kept under the
  // form's own field names.
  gauge_ = new PasswordGauge(EditPasswd, pass);
  gauge_->Start();
  PanelGauge = gauge_->Panel;
  ProgressBarQuality = gauge_->Bar;
  LabelPersent = gauge_->Percent;
  form->addRow(GetResText(texts, txt::kQuality), gauge_->Row);
  pl->addLayout(form);
  RadioButtonRSAPass = new QRadioButton(GetResText(texts, txt::kRsaKeyMode), pass);
  RadioButtonRSAPass->setObjectName("RadioButtonRSAPass");
  pl->addWidget(RadioButtonRSAPass);
  auto* krow = new QHBoxLayout;
  ImageKeyType = new QLabel(pass);
  ImageKeyType->setFixedSize(24, 24);
  BitBtnRSAKey = new QPushButton(GetResText(texts, txt::kRsaKeyButton), pass);
  BitBtnRSAKey->setObjectName("BitBtnRSAKey");
  BitBtnRSAKey->setAutoDefault(false);
  EditKeyNameRSA = new QLineEdit(pass);
  EditKeyNameRSA->setObjectName("EditKeyNameRSA");
  EditKeyNameRSA->setReadOnly(true);
  krow->addWidget(ImageKeyType);
  krow->addWidget(EditKeyNameRSA, 1);
  krow->addWidget(BitBtnRSAKey);
  pl->addLayout(krow);
  auto* crow = new QHBoxLayout;
  LabelCapasity = new QLabel(GetResText(texts, txt::kCapacityBytes), pass);
  LabelCapNumber = new QLabel(FormatGroupedNumber(int64_t(capacity)), pass);
  LabelCapNumber->setObjectName("LabelCapNumber");
  crow->addWidget(LabelCapasity);
  crow->addWidget(LabelCapNumber, 1);
  pl->addLayout(crow);
  // With a capacity of 0 both the caption and its number are hidden; any other value is shown
  // grouped by FormatGroupedNumber.
  LabelCapasity->setVisible(capacity != 0);
  LabelCapNumber->setVisible(capacity != 0);
  pl->addStretch(1);
  PageControlParams->addWidget(pass);

  // Settings page.
  auto* set = new QWidget(PageControlParams);
  auto* sl = new QFormLayout(set);
  ComboBoxHash = new QComboBox(set);
  ComboBoxHash->setObjectName("ComboBoxHash");
  // The combo rows are filled in order for hash ids 1 to 4 and cipher ids 1 to 7, so row r stands
  // for id r + 1.
  for (int32_t h = 1; h <= 4; ++h) ComboBoxHash->addItem(HashName(texts, h));
  ComboBoxCipher = new QComboBox(set);
  ComboBoxCipher->setObjectName("ComboBoxCipher");
  ComboBoxCipher->addItems(
      {CipherName(texts, 1), CipherName(texts, 2), CipherName(texts, 3), CipherName(texts, 4),
       CipherName(texts, 5), CipherName(texts, 6), CipherName(texts, 7)});
  // The incoming ids select their rows: a hash of 2 selects row 1, and AcceptNext maps back with +
  // 1.
  ComboBoxHash->setCurrentIndex(hash - 1);
  ComboBoxCipher->setCurrentIndex(cipher - 1);
  sl->addRow(GetResText(texts, txt::kHashChoice), ComboBoxHash);
  sl->addRow(GetResText(texts, txt::kCipherChoice), ComboBoxCipher);
  PageControlParams->addWidget(set);

  auto* top = new QHBoxLayout;
  top->addWidget(ListViewIcons);
  top->addWidget(PageControlParams, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(ButtonRow());
  resize(560, 340);

  connect(ListViewIcons, &QListWidget::currentRowChanged, PageControlParams,
          &QStackedWidget::setCurrentIndex);
  connect(RadioButtonSymPass, &QRadioButton::clicked, this, &TFormSecretParams::SymMode);
  connect(RadioButtonRSAPass, &QRadioButton::clicked, this, &TFormSecretParams::RSAMode);
  connect(BitBtnRSAKey, &QPushButton::clicked, this, &TFormSecretParams::ChooseKey);
  // Row 0 shows the password page, and SymMode sets the starting mode: the password edits on and
  // the key button off.
  ListViewIcons->setCurrentRow(0);
  SymMode();
  EditPasswd->setFocus();  // the hand starts where the password is typed
}

TFormSecretParams::~TFormSecretParams() {
  // The last password taken by AcceptNext is wiped before its storage is freed.
  zk::Wipe(password.data(), password.size());
}

void TFormSecretParams::SymMode() {
  RadioButtonSymPass->setChecked(true);
  EditPasswd->setEnabled(true);
  EditPassConfirm->setEnabled(true);
  BitBtnRSAKey->setEnabled(false);
}

void TFormSecretParams::RSAMode() {
  RadioButtonRSAPass->setChecked(true);
  EditPasswd->clear();
  EditPassConfirm->clear();
  EditPasswd->setEnabled(false);
  EditPassConfirm->setEnabled(false);
  BitBtnRSAKey->setEnabled(true);
  // Switching to RSA with no key chosen yet opens the key choice at once. The edits are emptied
  // first, so no typed password stays behind the disabled fields.
  if (keyList == -1 || keyIndex == -1) ChooseKey();
}

void TFormSecretParams::ChooseKey() {
  // The shown key is cleared before asking. keyList and keyIndex change only when the storage
  // opens and a key is accepted, so a cancel leaves them as they were.
  EditKeyNameRSA->clear();
  ImageKeyType->setPixmap(QPixmap());
  if (!OpenKeyStorage(this, texts_, driver_, keys)) return;
  int32_t list = -1, index = -1;
  QString caption;
  if (!SelectRSAKey(this, texts_, keys, list, index, caption)) return;
  EditKeyNameRSA->setText(caption);
  // A list of 1 means a key pair and 0 a public key, and the icon tells the two apart.
  ImageKeyType->setPixmap(LookIcon(KeyKindLook(list == 1), style()).pixmap(24, 24));
  keyList = list;
  keyIndex = index;
}

bool TFormSecretParams::AcceptNext() {
  if (RadioButtonSymPass->isChecked()) {
    if (!NewPasswordsAgree(this, texts_, EditPasswd, EditPassConfirm)) return false;
    symmetric = true;
    // The bytes of any password accepted earlier are wiped before the new ones replace them.
    zk::Wipe(password.data(), password.size());
    password = TakeUtf8(EditPasswd->text());
    // The password lives on in the record only, not in the window.
    EditPasswd->clear();
    EditPassConfirm->clear();
  } else {
    // RSA mode needs a chosen key. With either index still -1, an error box is shown and the page
    // refuses to move on.
    if (keyList == -1 || keyIndex == -1) {
      CurrentPrompter().Message(this, windowTitle(), GetResText(texts_, txt::kChooseRsaKeyFirst), BoxIcon::kError,
                                BoxButtons::kOk);
      return false;
    }
    symmetric = false;
  }
  // Combo rows map back to 1-based ids: row 0 gives hash 1, and row 6 of the cipher list gives
  // cipher 7.
  hash = ComboBoxHash->currentIndex() + 1;
  cipher = ComboBoxCipher->currentIndex() + 1;
  return true;
}

}  // namespace kiv
