/*
 * A modal dialog that asks for a new key storage password, typed twice, with a generator button
 * and a quality gauge on the first edit. Apply, or Return in the confirmation edit, checks that
 * the two texts agree and are not empty, then keeps a UTF-8 copy in password_ and accepts. Run
 * shows the dialog and copies that password out only on acceptance. The destructor wipes the kept
 * copy.
 */
#include "desktop/SetKeyStoragePassUnit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Wipe.h"
#include "desktop/CommonUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/Prompter.h"
#include "desktop/TextIds.h"
#include "desktop/zk5Base.hpp"

namespace kiv {

TFormSetKeyStoragePass::TFormSetKeyStoragePass(zk::ITextRes* texts, QWidget* owner)
    : QDialog(owner), texts_(texts) {
  setObjectName("FormSetKeyStoragePass");
  setWindowTitle(GetResText(texts, txt::kSetKeyStoragePassword));
  auto* layout = new QVBoxLayout(this);
  MemoComment = new QLabel(GetResText(texts, txt::kKeyStorageNote), this);
  MemoComment->setObjectName("MemoComment");
  MemoComment->setWordWrap(true);
  MemoComment->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(MemoComment);

  auto* form = new QFormLayout;
  // MakePasswordRow builds the edit, its generator button and the row that holds both; the edit
  // and button pointers are kept as members and the row goes into the form.
  const PasswordRow passRow = MakePasswordRow(texts, this, "LabeledEditPasswd");
  LabeledEditPasswd = passRow.edit;
  sbGenPass = passRow.generator;
  form->addRow(GetResText(texts, txt::kPassword), passRow.row);
  LabeledEditConfirm = new QLineEdit(this);
  LabeledEditConfirm->setObjectName("LabeledEditConfirm");
  MakePasswordEdit(LabeledEditConfirm);
  form->addRow(GetResText(texts, txt::kConfirm), LabeledEditConfirm);

  LabelQuality = new QLabel(GetResText(texts, txt::kQuality), this);
  // The gauge follows LabeledEditPasswd and rates only that edit, not the confirmation; it is
  // started only after the buttons are wired.
  gauge_ = new PasswordGauge(LabeledEditPasswd, this);
  PanelGauge = gauge_->Panel;
  ProgressBarQuality = gauge_->Bar;
  LabelPerSent = gauge_->Percent;
  form->addRow(LabelQuality, gauge_->Row);
  layout->addLayout(form);

  BitBtnApply =
      MakeDialogButton(GetResText(texts, txt::kApply), "BitBtnApply", this, EnterKey::kNever);
  BitBtnCancel =
      MakeDialogButton(GetResText(texts, txt::kCancel), "BitBtnCancel", this, EnterKey::kNever);
  layout->addLayout(MakeButtonRow({BitBtnApply, BitBtnCancel}));

  // Return in the confirmation edit runs the same checks as the Apply button, so pressing it
  // cannot skip the agreement or empty-password test.
  connect(LabeledEditConfirm, &QLineEdit::returnPressed, this, &TFormSetKeyStoragePass::BitBtnApplyClick);
  connect(BitBtnApply, &QPushButton::clicked, this, &TFormSetKeyStoragePass::BitBtnApplyClick);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  gauge_->Start();
  // Wide enough for its title and a comfortable line of the explanation.
  FitTitleAndLine(this, 60);
}

TFormSetKeyStoragePass::~TFormSetKeyStoragePass() {
  // The last accepted password lives in password_ until the dialog is destroyed, so it is wiped
  // here and not just freed.
  zk::Wipe(password_.data(), password_.size());
}

void TFormSetKeyStoragePass::BitBtnApplyClick() {
  if (!NewPasswordsAgree(this, texts_, LabeledEditPasswd, LabeledEditConfirm)) return;
  // The engine refuses an empty key storage password: say so here.
  if (LabeledEditPasswd->text().isEmpty()) {
    CurrentPrompter().Message(this, windowTitle(), GetResText(texts_, txt::kEmptyPassword),
                              BoxIcon::kError, BoxButtons::kOk);
    return;
  }
  // The previous contents are overwritten with zeros before the new text is assigned.
  zk::Wipe(password_.data(), password_.size());
  password_ = TakeUtf8(LabeledEditPasswd->text());
  accept();
}

bool TFormSetKeyStoragePass::Run(std::string& password) {
  // On Cancel or a closed window the caller's string is left untouched and false is returned.
  if (exec() != QDialog::Accepted) return false;
  password = password_;
  return true;
}

}  // namespace kiv
