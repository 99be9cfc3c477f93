/*
 * A wizard page where the kind of secret is picked from three large icons, with an HTML
 * description of the current kind shown beside the list. kind is 1-based and matches list rows 0
 * to 2.
 */
#include "desktop/SecretTypeUnit.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QStyle>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "desktop/ActionLooks.h"
#include "desktop/CommonUnit.h"
#include "desktop/WizardTextIds.h"

namespace kiv {

TFormSecretType::TFormSecretType(zk::ITextRes* texts, int32_t k, QWidget* owner)
    : TWizardPage(texts, owner), kind(k) {
  setObjectName("FormSecretType");
  setWindowTitle(GetResText(texts, txt::kSecretKindCaption));
  ListViewTypes = MakeTypeList(this, "ListViewTypes");
  for (int i = 0; i < 3; ++i)
    ListViewTypes->addItem(new QListWidgetItem(QIcon(LargePicture(this, SecretKindLook(i + 1))),
                                               GetResText(texts, txt::kKindText + i)));
  // Room for all three kinds, so none hides below the fold.
  ListViewTypes->setMinimumHeight(3 * ListViewTypes->gridSize().height() +
                                  2 * ListViewTypes->frameWidth() + 4);
  WebBrowserInfo = MakeInfoPane(this);
  // The hand starts on the choices: Down, then Enter for Next.
  ListViewTypes->setFocus();
  auto* top = new QHBoxLayout;
  top->addWidget(ListViewTypes);
  top->addWidget(WebBrowserInfo, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(ButtonRow());
  // The row handler keeps kind and the description in step. Rows outside 0 to 2, such as -1 when
  // no row is current, leave both unchanged.
  connect(ListViewTypes, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!texts_ || row < 0 || row > 2) return;
    WebBrowserInfo->setHtml(GetResText(texts_, txt::kKindTextInfo + row));
    kind = row + 1;
  });
  // Selecting the row fires the handler connected above, which fills the description. A kind
  // outside 1 to 3 leaves no row current and the pane empty.
  if (kind >= 1 && kind <= 3) ListViewTypes->setCurrentRow(kind - 1);
}

}  // namespace kiv
