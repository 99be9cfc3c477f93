/*
 * Two small modal dialogs and the functions that run them. One asks for a line of text, starting
 * from the caller's value. The other picks a folder from a file-system tree that is paired with an
 * editable path box. Each is built on the stack by a free function, run through RunModal and read
 * back only when accepted. In the folder dialog, a click in the tree writes that path into the
 * box; finishing an edit in the box, or showing the dialog, expands the tree down to the typed
 * path and selects it.
 */
#include "desktop/InputStringUnit.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "desktop/CommonUnit.h"
#include "desktop/ModalRun.h"
#include "desktop/TextIds.h"

namespace kiv {

TFormInputString::TFormInputString(const QString& text, const QString& title,
                                   const QString& cancel, const QString& apply, QWidget* owner)
    : QDialog(owner) {
  setObjectName("FormInputString");
  setWindowTitle(title);
  EditText = new QLineEdit(text, this);
  EditText->setObjectName("EditText");
  BitBtnApply = MakeDialogButton(apply, "BitBtnApply", this);
  BitBtnCancel = MakeDialogButton(cancel, "BitBtnCancel", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(EditText);
  layout->addLayout(MakeButtonRow({BitBtnApply, BitBtnCancel}));
  setMinimumWidth(TitleWidth(this));
  // Width is the larger of 360 and the title width, with a height of 90. For example, a title
  // width of 420 gives a 420 x 90 dialog. The minimum width keeps the whole title readable.
  resize(std::max(360, TitleWidth(this)), 90);
  connect(BitBtnApply, &QPushButton::clicked, this, &QDialog::accept);
  // Enter in the edit accepts just as Apply does.
  connect(EditText, &QLineEdit::returnPressed, this, &QDialog::accept);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool InputString(QWidget* owner, QString& text, const QString& title, const QString& cancel,
                 const QString& apply) {
  TFormInputString dialog(text, title, cancel, apply, owner);
  if (RunModal(&dialog) != QDialog::Accepted) return false;
  // The caller's text is replaced only on accept; on cancel it keeps the value passed in.
  text = dialog.EditText->text();
  return true;
}

TFormSelectDir::TFormSelectDir(zk::ITextRes* texts, QWidget* owner) : QDialog(owner) {
  setObjectName("FormSelectDir");
  setWindowTitle(GetResText(texts, txt::kSelectFolder));
  model_ = new QFileSystemModel(this);
  // Only folders and drives are listed, without the "." and ".." entries.
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // An empty root path lets the model list from the top of the file system, so any drive can be
  // reached.
  model_->setRootPath(QString());
  MainShellComboBox = new QLineEdit(QDir::homePath(), this);
  MainShellComboBox->setObjectName("MainShellComboBox");
  MainShellTreeView = new QTreeView(this);
  MainShellTreeView->setObjectName("MainShellTreeView");
  MainShellTreeView->setModel(model_);
  // Only the name column is kept; every other column of the model is hidden.
  for (int c = 1; c < model_->columnCount(); ++c) MainShellTreeView->hideColumn(c);
  MainShellTreeView->header()->hide();
  // The tree starts at the home folder, the same path the box starts with.
  MainShellTreeView->setCurrentIndex(model_->index(QDir::homePath()));
  BitBtnApply = MakeDialogButton(GetResText(texts, txt::kApply), "BitBtnApply", this);
  BitBtnCancel = MakeDialogButton(GetResText(texts, txt::kCancel), "BitBtnCancel", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MainShellComboBox);
  layout->addWidget(MainShellTreeView, 1);
  layout->addLayout(MakeButtonRow({BitBtnApply, BitBtnCancel}));
  resize(400, 420);
  connect(MainShellTreeView, &QTreeView::clicked, this,
          [this](const QModelIndex& i) { MainShellComboBox->setText(model_->filePath(i)); });
  connect(MainShellComboBox, &QLineEdit::editingFinished, this, &TFormSelectDir::ShowBoxPath);
  connect(BitBtnApply, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The path box loses its focus while the dialog's children are taken down;
// its editingFinished must not reach a dialog that is no longer whole.
TFormSelectDir::~TFormSelectDir() { disconnect(MainShellComboBox, nullptr, this, nullptr); }

void TFormSelectDir::ShowBoxPath() {
  const QModelIndex i = model_->index(MainShellComboBox->text());
  // A path the model cannot resolve leaves the tree as it is and the typed text in place.
  if (!i.isValid()) return;
  // Every ancestor is expanded so the selected folder is visible.
  for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) MainShellTreeView->expand(p);
  MainShellTreeView->setCurrentIndex(i);
  MainShellTreeView->scrollTo(i, QAbstractItemView::PositionAtCenter);
}

void TFormSelectDir::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Runs each time the dialog shows, so the home path set in the constructor is expanded, selected
  // and centred.
  ShowBoxPath();
}

bool SelectDirectory(QWidget* owner, zk::ITextRes* texts, QString& path) {
  TFormSelectDir dialog(texts, owner);
  if (RunModal(&dialog) != QDialog::Accepted) {
    // Unlike InputString, a cancel clears the caller's path.
    path.clear();
    return false;
  }
  // The box text is returned as it stands; it is not checked against the tree.
  path = dialog.MainShellComboBox->text();
  return true;
}

}  // namespace kiv
