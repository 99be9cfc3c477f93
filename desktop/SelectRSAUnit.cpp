/*
 * A dialog that lists the key storage's keys so one can be picked for RSA protection. The list
 * holds every key pair first, tagged 1 in the item's user data, then every public key, tagged 0.
 * Accept turns the current row back into a list and an index within that list. A double click, the
 * Accept button and Enter all go through Accept, and SelectRSAKey runs the dialog modally and
 * copies the choice out.
 */
#include "desktop/SelectRSAUnit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/ActionLooks.h"
#include "desktop/CommonUnit.h"
#include "desktop/ModalRun.h"
#include "desktop/TextIds.h"
#include "desktop/ToolTextIds.h"
#include "desktop/WizardTextIds.h"

namespace kiv {

namespace {
// The same bounded read as in the properties dialog: up to 33 bytes, ending at the first zero
// byte.
QString Field(const char (&f)[33]) { return QString::fromUtf8(f, int(qstrnlen(f, 33))); }
}  // namespace

QString KeyRowCaption(const zk::KeyOwner& o) {
  return Field(o.name) + " " + Field(o.secondName) + ", " + Field(o.country) + ", " + Field(o.city);
}

TFormSelectRSA::TFormSelectRSA(zk::ITextRes* texts, zk::IKeysCtrl* keys, QWidget* owner)
    : QDialog(owner) {
  setObjectName("FormSelectRSA");
  setWindowTitle(GetResText(texts, txt::kSelectRsaKeyCaption));
  ListViewKeys = new QTreeWidget(this);
  ListViewKeys->setObjectName("ListViewKeys");
  ListViewKeys->setRootIsDecorated(false);
  ListViewKeys->setHeaderLabels({GetResText(texts, txt::kKeyColumnName), GetResText(texts, txt::kKeyBits)});
  ListViewKeys->installEventFilter(this);
  // Cancel is made first: it comes first in the tab order.
  BitBtnCancel = MakeDialogButton(GetResText(texts, txt::kCancel), "BitBtnCancel", this);
  BitBtnAccept = MakeDialogButton(GetResText(texts, txt::kApply), "BitBtnAccept", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListViewKeys, 1);
  layout->addLayout(MakeButtonRow({BitBtnAccept, BitBtnCancel}));
  resize(480, 300);
  connect(BitBtnAccept, &QPushButton::clicked, this, &TFormSelectRSA::Accept);
  connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ListViewKeys, &QTreeWidget::itemDoubleClicked, this, [this] { Accept(); });
  // The hand starts on the list: Down chooses, Enter accepts.
  ListViewKeys->setFocus();
  // Without a key storage the list stays empty, and Accept finds no item to take.
  if (!keys) return;
  const QIcon pairIcon = LookIcon(KeyKindLook(true), style());
  const QIcon publicIcon = LookIcon(KeyKindLook(false), style());
  auto add = [&](const zk::KeyInfo& info, int image) {
    auto* item = new QTreeWidgetItem({KeyRowCaption(info.owner), FormatGroupedNumber(info.bits)});
    item->setData(0, Qt::UserRole, image);
    item->setIcon(0, image ? pairIcon : publicIcon);
    ListViewKeys->addTopLevelItem(item);
  };
  // pairs_ is kept because the public rows come after the pairs, and Accept subtracts it to get
  // the index among the public keys.
  pairs_ = keys->GetPrivateKeyCount();
  for (uint32_t i = 0; i < pairs_; ++i) {
    zk::KeyInfo info{};
    keys->GetPrivateKeyInfo(i, &info);
    add(info, 1);
  }
  const uint32_t publics = keys->GetPublicKeyCount();
  for (uint32_t i = 0; i < publics; ++i) {
    zk::KeyInfo info{};
    keys->GetPublicKeyInfo(i, &info);
    add(info, 0);
  }
  ListViewKeys->header()->setSectionResizeMode(0, QHeaderView::Stretch);
}

bool TFormSelectRSA::eventFilter(QObject* o, QEvent* e) {
  // Enter accepts on the release of the list's own press. The press stays
  // the list's: passed on, it would press the dialog's default button.
  if (o == ListViewKeys && OwnKeyRelease::IsOneOf(e, {Qt::Key_Return, Qt::Key_Enter})) {
    if (ownKeys_.Watch(e, {Qt::Key_Return, Qt::Key_Enter})) Accept();
    return true;
  }
  return QDialog::eventFilter(o, e);
}

void TFormSelectRSA::Accept() {
  QTreeWidgetItem* item = ListViewKeys->currentItem();
  // Nothing happens unless the current item is also selected, so a focused but unselected row is
  // not taken.
  if (!item || !item->isSelected()) return;
  const int row = ListViewKeys->indexOfTopLevelItem(item);
  keyList = item->data(0, Qt::UserRole).toInt();
  // Rows count the pairs first, then the public keys. With 3 pairs, row 4 holds public key 1 (4 -
  // 3), while row 2 is key pair 2.
  keyIndex = keyList == 1 ? row : row - int32_t(pairs_);
  caption = item->text(0);
  accepted = true;
  accept();
}

bool SelectRSAKey(QWidget* owner, zk::ITextRes* texts, zk::IKeysCtrl* keys, int32_t& keyList,
                  int32_t& keyIndex, QString& caption) {
  TFormSelectRSA dialog(texts, keys, owner);
  RunModal(&dialog);
  // On cancel or close, the output arguments are left untouched and false is returned.
  if (!dialog.accepted) return false;
  keyList = dialog.keyList;
  keyIndex = dialog.keyIndex;
  caption = dialog.caption;
  return true;
}

}  // namespace kiv
