/*
 * Builds the properties report of an open secret: SecretPropertyRows turns the engine's
 * SecretProperties into caption and value pairs. The dialog lays those pairs into the two-column
 * list that BuildPropertyList creates along with its Close button. RSA secrets get three extra
 * rows about the key owner.
 */
#include "desktop/SecretPropertiesUnit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desktop/CommonUnit.h"
#include "desktop/TextIds.h"
#include "desktop/ToolTextIds.h"
#include "desktop/WizardTextIds.h"

namespace kiv {

namespace {
// Reads a fixed 33-byte text field as UTF-8, stopping at the first zero byte or after 33 bytes, so
// a field that fills the array with no terminator still yields all 33 bytes.
QString Field(const char (&f)[33]) { return QString::fromUtf8(f, int(qstrnlen(f, 33))); }
}  // namespace

std::vector<std::pair<QString, QString>> SecretPropertyRows(zk::ITextRes* texts,
                                                            const QString& path,
                                                            const zk::SecretProperties& p,
                                                            bool secretFile) {
  // Bit 0 of flags marks an RSA secret. It puts "RSA + " before the cipher name and adds the key
  // rows.
  const bool rsa = (p.flags & 1) != 0;
  std::vector<std::pair<QString, QString>> rows = {
      {GetResText(texts, txt::kPropFile), path},
      {GetResText(texts, txt::kPropFileSize), FormatGroupedNumber(int64_t(p.mediumSize))},
      // A secret file has no carrier to fill: what the engine gives there
      // is the disk's free space, cut at 4 GiB.
      {GetResText(texts, txt::kPropCapacity),
       secretFile ? GetResText(texts, txt::kNoCarrierLimit) : FormatGroupedNumber(int64_t(p.capacity))},
      {GetResText(texts, txt::kPropContentSize), FormatGroupedNumber(int64_t(p.contentSize))},
      {GetResText(texts, txt::kPropCreated), FormatTmDateTime(texts, p.created)},
      {GetResText(texts, txt::kPropModified), FormatTmDateTime(texts, p.modified)},
      {GetResText(texts, txt::kPropCipher), (rsa ? QString("RSA + ") : QString()) + CipherName(texts, p.cipherIndex)},
      {GetResText(texts, txt::kHashLabel), HashName(texts, p.hashIndex)},
  };
  if (rsa) {
    const zk::KeyOwner& o = p.key.owner;
    // Eight rows are always present. An RSA secret adds three more, the last two with empty
    // captions so they read as continuation lines of the key entry.
    rows.push_back({GetResText(texts, txt::kPropRsaKey), Field(o.name) + " " + Field(o.secondName)});
    rows.push_back({QString(), Field(o.country) + ", " + Field(o.city)});
    rows.push_back({QString(), GetResText(texts, p.keyListFlag ? txt::kPropKeyInStorage : txt::kPropKeyNotInStorage)});
  }
  return rows;
}

TFormSecretProperties::TFormSecretProperties(zk::ITextRes* texts, const QString& path,
                                             const zk::SecretProperties& p, QWidget* owner,
                                             bool secretFile)
    : QDialog(owner) {
  setObjectName("FormSecretProperties");
  setWindowTitle(GetResText(texts, txt::kSecretPropsCaption));
  BuildPropertyList(this, texts, ListViewProps, BitBtnClose);
  for (const auto& [caption, value] : SecretPropertyRows(texts, path, p, secretFile))
    ListViewProps->addTopLevelItem(new QTreeWidgetItem({caption, value}));
  resize(520, 320);
}

void BuildPropertyList(QDialog* dialog, zk::ITextRes* texts, QTreeWidget*& list,
                       QPushButton*& close) {
  list = new QTreeWidget(dialog);
  list->setObjectName("ListViewProps");
  list->setRootIsDecorated(false);
  list->setColumnCount(2);
  list->setHeaderHidden(true);
  // Column 0 sizes itself to its captions, and the value column takes the rest.
  list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  close = MakeDialogButton(GetResText(texts, txt::kClose), "BitBtnClose", dialog);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(list, 1);
  layout->addLayout(MakeButtonRow({close}));
  // Close accepts the dialog, so it ends with an accepted result rather than a rejected one.
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
}

}  // namespace kiv
