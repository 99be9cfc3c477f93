/*
 * A modal password dialog for opening a key storage. The constructor builds the query text, a
 * password row with its generator button, and Apply and Cancel buttons, then sizes the dialog to
 * its title and line. Run executes the dialog and hands back the typed password only when the
 * dialog was accepted.
 */
#include "desktop/OpenKeyStorageUnit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/CommonUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/TextIds.h"

namespace kiv {

TFormOpenKeyStorage::TFormOpenKeyStorage(zk::ITextRes* texts, QWidget* owner) : QDialog(owner) {
  setObjectName("FormOpenKeyStorage");
  setWindowTitle(GetResText(texts, txt::kOpenKeyStorage));
  auto* layout = new QVBoxLayout(this);
  LabelQuery = new QLabel(GetResText(texts, txt::kKeyStorageQuery), this);
  LabelQuery->setWordWrap(true);
  layout->addWidget(LabelQuery);
  auto* form = new QFormLayout;
  const PasswordRow passRow = MakePasswordRow(texts, this, "LabeledEditPasswd");
  LabeledEditPasswd = passRow.edit;
  sbGenPass = passRow.generator;
  form->addRow(GetResText(texts, txt::kPassword), passRow.row);
  layout->addLayout(form);
  BitBtnApply =
      MakeDialogButton(GetResText(texts, txt::kApply), "BitBtnApply", this, EnterKey::kDefault);
  BitBtnCancel = MakeDialogButton(GetResText(texts, txt::kCancel), "BitBtnCancel", this);
  layout->addLayout(MakeButtonRow({BitBtnApply, BitBtnCancel}));
  // Enter in the password field accepts the dialog just as Apply does.
  connect(LabeledEditPasswd, &QLineEdit::returnPressed, this, &QDialog::accept);
  connect(BitBtnApply, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  FitTitleAndLine(this);
}

bool TFormOpenKeyStorage::Run(std::string& password) {
  if (exec() != QDialog::Accepted) return false;
  // The caller's string is written only on acceptance; after Cancel it keeps whatever it held.
  password = TakeUtf8(LabeledEditPasswd->text());
  return true;
}

}  // namespace kiv
