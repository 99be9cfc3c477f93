/*
 * A wizard page where the user picks one of five container kinds from a list of large pictures. It
 * shows the chosen kind's information text beside the list, with a "make copy" tick and its note
 * below it. The constructor builds the list and layout, then ties row changes to `kind`, the
 * information pane and the visibility of the tick. `AcceptNext` only copies the tick into
 * `makeCopy`.
 */
#include "desktop/ContainerTypeUnit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "desktop/ActionLooks.h"
#include "desktop/CommonUnit.h"
#include "desktop/WizardTextIds.h"

namespace kiv {

namespace {
// Caption and information text of each item.
constexpr int32_t kCaptions[5] = {txt::kContainerFile, txt::kContainerPicture, txt::kContainerSound, txt::kContainerDocument, txt::kContainerArchive};
// Indexed by list row. Row r is kind r + 1, so this table, `kCaptions` and `ContainerKindLook(i +
// 1)` must stay in the same order.
constexpr int32_t kInfos[5] = {txt::kContainerFileInfo, txt::kContainerPictureInfo, txt::kContainerSoundInfo, txt::kContainerDocumentInfo, txt::kContainerArchiveInfo};
}  // namespace

TContainerTypeForm::TContainerTypeForm(zk::ITextRes* texts, int32_t k, bool copy, QWidget* owner)
    : TWizardPage(texts, owner), kind(k), makeCopy(copy) {
  setObjectName("ContainerTypeForm");
  setWindowTitle(GetResText(texts, txt::kContainerKindCaption));
  ListViewContTypes = MakeTypeList(this, "ListViewContTypes");
  for (int i = 0; i < 5; ++i)
    ListViewContTypes->addItem(new QListWidgetItem(QIcon(LargePicture(this, ContainerKindLook(i + 1))),
                                                   GetResText(texts, kCaptions[i])));
  WebBrowserInfo = MakeInfoPane(this);
  ListViewContTypes->setFocus();  // the hand starts on the choices
  CheckBoxMakeCopy = new QCheckBox(GetResText(texts, txt::kMakeCopy), this);
  CheckBoxMakeCopy->setObjectName("CheckBoxMakeCopy");
  CheckBoxMakeCopy->setChecked(makeCopy);
  LabelMakeCopy = new QLabel(GetResText(texts, txt::kMakeCopyNote), this);
  LabelMakeCopy->setObjectName("LabelMakeCopy");
  LabelMakeCopy->setWordWrap(true);
  auto* right = new QVBoxLayout;
  right->addWidget(WebBrowserInfo, 1);
  right->addWidget(CheckBoxMakeCopy);
  right->addWidget(LabelMakeCopy);
  auto* top = new QHBoxLayout;
  top->addWidget(ListViewContTypes);
  top->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(ButtonRow());
  resize(540, 450);  // all five kinds in view
  // A row of -1 (no current item) or beyond the five items is ignored. Row 0, kind 1, hides the
  // copy tick and its note.
  connect(ListViewContTypes, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!texts_ || row < 0 || row > 4) return;
    kind = row + 1;
    WebBrowserInfo->setHtml(GetResText(texts_, kInfos[row]));
    CheckBoxMakeCopy->setVisible(row != 0);
    LabelMakeCopy->setVisible(row != 0);
  });
  // This comes after the connect, so moving from no current row to this one runs the handler and
  // fills the pane. A kind outside 1-5 selects nothing and leaves the pane empty.
  if (kind >= 1 && kind <= 5) ListViewContTypes->setCurrentRow(kind - 1);
}

// The tick is read even while hidden for kind 1, so `makeCopy` keeps its state there. `kind` was
// already set on selection.
bool TContainerTypeForm::AcceptNext() {
  makeCopy = CheckBoxMakeCopy->isChecked();
  return true;
}

}  // namespace kiv
