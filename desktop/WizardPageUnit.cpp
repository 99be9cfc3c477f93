/*
 * Builds the frame the wizard pages share: the Previous, Next and Cancel buttons, and how each one
 * ends the dialog with a wizard result. It also has factories for the icon list, the information
 * pane and the large pictures the pages show. A page puts ButtonRow into its own layout and may
 * override AcceptNext to keep itself open.
 */
#include "desktop/WizardPageUnit.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>

#include "desktop/ActionLooks.h"
#include "desktop/CommonUnit.h"
#include "desktop/TextIds.h"
#include "desktop/WizardTextIds.h"

namespace kiv {

TWizardPage::TWizardPage(zk::ITextRes* texts, QWidget* owner) : QDialog(owner), texts_(texts) {
  BitBtnPrev = MakeDialogButton(GetResText(texts, txt::kPrevious), "BitBtnPrev", this);
  BitBtnNext =
      MakeDialogButton(GetResText(texts, txt::kNext), "BitBtnNext", this, EnterKey::kDefault);
  BitBtnCancel = MakeDialogButton(GetResText(texts, txt::kCancel), "BitBtnCancel", this);
  buttons_ = MakeButtonRow({BitBtnPrev, BitBtnNext, BitBtnCancel});
  connect(BitBtnPrev, &QPushButton::clicked, this, [this] { Finish(kWizardBack); });
  connect(BitBtnNext, &QPushButton::clicked, this, [this] {
    // Next ends the dialog only when the page accepts its fields; otherwise nothing happens and
    // the page stays up.
    if (AcceptNext()) Finish(kWizardNext);
  });
  connect(BitBtnCancel, &QPushButton::clicked, this, [this] { Finish(kWizardCancel); });
}

QHBoxLayout* TWizardPage::ButtonRow() { return buttons_; }

void TWizardPage::Finish(int r) {
  // result tells Back from Cancel, because both end the dialog as Rejected and only Next ends it
  // as Accepted.
  result = r;
  done(r == kWizardNext ? QDialog::Accepted : QDialog::Rejected);
}

QListWidget* MakeTypeList(QWidget* owner, const char* name) {
  auto* list = new QListWidget(owner);
  list->setObjectName(name);
  list->setViewMode(QListView::IconMode);
  list->setIconSize(QSize(48, 48));
  list->setMovement(QListView::Static);
  list->setFixedWidth(120);
  list->setFlow(QListView::TopToBottom);
  list->setWrapping(false);
  // Each entry gets a 104 by 78 cell in one column that never wraps, inside the fixed width of
  // 120.
  list->setGridSize(QSize(104, 78));
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return list;
}

namespace {
QPixmap Large(const QIcon& icon, int size) {
  QPixmap p = icon.pixmap(size, size);
  // A smaller picture is scaled up with its proportions kept: a 32-pixel style icon asked for at
  // 48 becomes 48 wide. A full-size one is used as it is.
  if (p.width() < size) p = p.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return p;
}
}  // namespace

QPixmap LargePicture(QWidget* w, int standardPixmap, int size) {
  // The int is cast to Qt's standard pixmap enumeration, so it must be one of its values.
  return Large(w->style()->standardIcon(QStyle::StandardPixmap(standardPixmap)), size);
}

QPixmap LargePicture(QWidget* w, const ActionLook& look, int size) {
  return Large(LookIcon(look, w->style()), size);
}

QTextBrowser* MakeInfoPane(QWidget* owner) {
  auto* pane = new QTextBrowser(owner);
  pane->setObjectName("WebBrowserInfo");
  pane->setMinimumSize(320, 220);
  return pane;
}

}  // namespace kiv
