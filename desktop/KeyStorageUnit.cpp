/*
 * The key storage window. A list on the left switches between key pairs (row 0) and public keys
 * (row 1), and a table on the right shows that kind's entries from IKeysCtrl. Commands from the
 * tool bar and context menus act on the selected table row, whose index is passed to keys_ as the
 * storage index. Commands that change storage call Save, and Reload rebuilds the table. Passwords
 * live in Secret, which wipes them at scope end. OpenPGP commands are found by name and disabled
 * when OpenPGP is unavailable; a probe set with SetOpenPgpProbe replaces that check.
 */
#include "desktop/KeyStorageUnit.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstring>
#include <string>

#include "Wipe.h"
#include "desktop/ActionLooks.h"
#include "desktop/CommonUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/Prompter.h"
#include "desktop/ReplaceAndKeyTextIds.h"
#include "desktop/TextIds.h"
#include "desktop/ToolTextIds.h"
#include "desktop/WaitHourglassUnit.h"
#include "desktop/zk5Base.hpp"

namespace kiv {

namespace {

std::function<bool()>& OpenPgpProbe() {
  // Stays empty until SetOpenPgpProbe assigns a function.
  static std::function<bool()> probe;
  return probe;
}

struct Secret {
  std::string text;
  // Wipes the text on every exit path, early returns included.
  ~Secret() { zk::Wipe(text.data(), text.size()); }
};

}  // namespace

bool OpenPgpAvailable() {
  // A probe that has been set answers alone; no toolkit object is created.
  if (OpenPgpProbe()) return OpenPgpProbe()();
  zk::Held<zk::IBase> pgp;
  // Both a kOk status and a non-null object are required.
  return ToolkitCreateInstance(zk::id::OpgpKey, &pgp.p) == zk::kOk && pgp;
}

void SetOpenPgpProbe(std::function<bool()> probe) { OpenPgpProbe() = std::move(probe); }

int32_t KeyFileFailureTextId(StatusCode code, bool passwordGiven) {
  switch (code) {
    case zk::kOk: return 0;
    case zk::kCannotOpen:
    case zk::kReadError: return txt::kKeyFileUnreadable;
    case zk::kInvalidFormat:
    case zk::kEndOfStream: return txt::kNotAKeyFile;
    case zk::kDigestMismatch: return txt::kKeyFileDamaged;
    // The header opens only under the key the file was written with.
    case zk::kHeaderCheck: return passwordGiven ? txt::kKeyFilePasswordWrong : txt::kKeyFileNeedsPassword;
    // Every other code falls back to the general toolkit text.
    default: return ToolkitErrorTextId(code);
  }
}

TFormKeyStorage::TFormKeyStorage(zk::ITextRes* texts, zk::IKeysCtrl* keys, QWidget* owner)
    : QDialog(owner), texts_(texts), keys_(keys), openPgp_(OpenPgpAvailable()) {
  setObjectName("FormKeyStorage");
  setWindowTitle(GetResText(texts, txt::kKeyStorageCaption));
  QStyle* st = style();
  const QIcon publicIcon = LookIcon(KeyKindLook(false), st);
  const QIcon pairIcon = LookIcon(KeyKindLook(true), st);
  auto T = [texts](int32_t id) { return GetResText(texts, id); };

  // Pop-up menus of the key table.
  PopupMenuPrivateCommands = new QMenu(this);
  // Builds a menu action with its text and object name, bound to a member slot.
  auto add = [this](QMenu* m, int32_t id, const char* name, void (TFormKeyStorage::*f)()) {
    QAction* a = m->addAction(GetResText(texts_, id));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, f);
    return a;
  };
  add(PopupMenuPrivateCommands, txt::kMenuCreatePrivateKey, "mnCreatePrivateKey", &TFormKeyStorage::mnCreatePrivateKeyClick);
  add(PopupMenuPrivateCommands, txt::kMenuLoadKey, "mnLoadPrivateKey", &TFormKeyStorage::mnLoadPrivateKeyClick);
  add(PopupMenuPrivateCommands, txt::kMenuSaveKey, "mnSavePrivateKey", &TFormKeyStorage::mnSavePrivateKeyClick);
  add(PopupMenuPrivateCommands, txt::kMenuSavePublicComponent, "mnSavePublicComp", &TFormKeyStorage::mnSavePublicCompClick);
  PopupMenuPrivateCommands->addSeparator();
  add(PopupMenuPrivateCommands, txt::kMenuImportPgp, "mnPrivateImportPGP", &TFormKeyStorage::mnPrivateImportPGPClick);
  add(PopupMenuPrivateCommands, txt::kMenuExportPgp, "mnPrivateExportPGP", &TFormKeyStorage::mnPrivateExportPGPClick);
  add(PopupMenuPrivateCommands, txt::kMenuExportPublicPgp, "mnPrivateExportPubPGP", &TFormKeyStorage::mnPrivateExportPubPGPClick);
  PopupMenuPrivateCommands->addSeparator();
  add(PopupMenuPrivateCommands, txt::kMenuDeleteKey, "mnDeletePrivateKey", &TFormKeyStorage::mnDeletePrivateKeyClick);
  PopupMenuPublicKeys = new QMenu(this);
  add(PopupMenuPublicKeys, txt::kMenuLoadKey, "mnLoadPublicKey", &TFormKeyStorage::mnLoadPublicKeyClick);
  add(PopupMenuPublicKeys, txt::kMenuSaveKey, "mnSavePublicKey", &TFormKeyStorage::mnSavePublicKeyClick);
  PopupMenuPublicKeys->addSeparator();
  // The public-key menu imports through the same ImportPgp as the pair menu.
  add(PopupMenuPublicKeys, txt::kMenuImportPgp, "mnPublicKeysImportPGP", &TFormKeyStorage::tlbOpenPGPClick);
  add(PopupMenuPublicKeys, txt::kMenuExportPgp, "mnPublicKeysExportToPGP", &TFormKeyStorage::mnPublicKeysExportToPGPClick);
  PopupMenuPublicKeys->addSeparator();
  add(PopupMenuPublicKeys, txt::kMenuDeleteKey, "mnDeletePublicKey", &TFormKeyStorage::mnDeletePublicKeyClick);

  // Tool bar.
  ToolBarKeys = new QToolBar(this);
  auto tool = [this](QStyle::StandardPixmap icon, int32_t hint, const char* name,
                     void (TFormKeyStorage::*f)()) {
    // The hint text serves as both the action text and its tool tip.
    QAction* a = ToolBarKeys->addAction(style()->standardIcon(icon), GetResText(texts_, hint));
    a->setObjectName(name);
    a->setToolTip(GetResText(texts_, hint));
    connect(a, &QAction::triggered, this, f);
    return a;
  };
  tlbGenerateKey = tool(QStyle::SP_FileDialogNewFolder, txt::kHintCreateKeyPair, "tlbGenerateKey",
                        &TFormKeyStorage::mnCreatePrivateKeyClick);
  tlbOpenKeyFile = tool(QStyle::SP_DialogOpenButton, txt::kHintLoadKeyFile, "tlbOpenKeyFile",
                        &TFormKeyStorage::tlbOpenKeyFileClick);
  tlbSaveKey = tool(QStyle::SP_DialogSaveButton, txt::kHintSaveKey, "tlbSaveKey", &TFormKeyStorage::tlbSaveKeyClick);
  tlbSavePublicKey = tool(QStyle::SP_FileLinkIcon, txt::kHintSavePublicComponent, "tlbSavePublicKey",
                          &TFormKeyStorage::mnSavePublicCompClick);
  ToolBarKeys->addSeparator();
  tlbOpenPGP = tool(QStyle::SP_ArrowDown, txt::kHintImportPgp, "tlbOpenPGP", &TFormKeyStorage::tlbOpenPGPClick);
  tlbSavePGP = tool(QStyle::SP_ArrowUp, txt::kHintExportPgp, "tlbSavePGP", &TFormKeyStorage::tlbSavePGPClick);
  tlbSavePublicPGP = tool(QStyle::SP_ArrowRight, txt::kHintExportPublicPgp, "tlbSavePublicPGP",
                          &TFormKeyStorage::mnPrivateExportPubPGPClick);
  ApplyActionLooks(this);

  // Without the OpenPGP component its commands are off, and say why.
  for (QAction* a : PopupMenuPrivateCommands->actions() + PopupMenuPublicKeys->actions() + ToolBarKeys->actions()) {
    const QString name = a->objectName();
    if (name.contains("PGP")) pgpActions_ << a;
  }
  if (!openPgp_) {
    for (QAction* a : pgpActions_) {
      a->setEnabled(false);
      a->setToolTip(T(txt::kOpenPgpMissing));
      a->setStatusTip(T(txt::kOpenPgpMissing));
    }
  }
  // Lets the disabled OpenPGP entries show their reason in the menus.
  PopupMenuPrivateCommands->setToolTipsVisible(true);
  PopupMenuPublicKeys->setToolTipsVisible(true);

  ListViewIcons = new QListWidget(this);
  ListViewIcons->setObjectName("ListViewIcons");
  ListViewIcons->setViewMode(QListView::IconMode);
  ListViewIcons->setIconSize(QSize(32, 32));
  ListViewIcons->setMovement(QListView::Static);
  ListViewIcons->setFlow(QListView::TopToBottom);
  ListViewIcons->setFixedWidth(110);
  ListViewIcons->setGridSize(QSize(100, 70));
  // Order matters: row 0 means key pairs and row 1 means public keys, as PairsShown and SelectList
  // assume.
  new QListWidgetItem(pairIcon, T(txt::kPrivateKeys), ListViewIcons);
  new QListWidgetItem(publicIcon, T(txt::kPublicKeys), ListViewIcons);

  ListViewKeys = new QTreeWidget(this);
  ListViewKeys->setObjectName("ListViewKeys");
  ListViewKeys->setColumnCount(3);
  ListViewKeys->setHeaderLabels({T(txt::kKeyColumnName), T(txt::kKeyColumnCreated), T(txt::kKeyBits)});
  ListViewKeys->setRootIsDecorated(false);
  ListViewKeys->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewKeys->setSelectionMode(QAbstractItemView::SingleSelection);
  ListViewKeys->setAlternatingRowColors(true);
  ListViewKeys->setContextMenuPolicy(Qt::CustomContextMenu);
  ListViewKeys->header()->resizeSection(0, 260);
  ListViewKeys->header()->resizeSection(1, 200);
  connect(ListViewKeys, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    (PairsShown() ? PopupMenuPrivateCommands : PopupMenuPublicKeys)
        ->popup(ListViewKeys->viewport()->mapToGlobal(p));
  });

  BitBtnChngPass =
      MakeDialogButton(T(txt::kChangePassword), "BitBtnChngPass", this, EnterKey::kNever);
  BitBtnClose = MakeDialogButton(T(txt::kClose), "BitBtnClose", this, EnterKey::kNever);
  connect(BitBtnChngPass, &QPushButton::clicked, this, &TFormKeyStorage::BitBtnChngPassClick);
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ToolBarKeys);
  auto* middle = new QHBoxLayout;
  middle->addWidget(ListViewIcons);
  middle->addWidget(ListViewKeys, 1);
  layout->addLayout(middle, 1);
  layout->addLayout(MakeButtonRow({BitBtnChngPass}, {BitBtnClose}));
  resize(680, 380);

  connect(ListViewIcons, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1, reported when the list has no current row, is ignored.
    if (row >= 0) SelectList(row);
  });
  ListViewIcons->setCurrentRow(0);
  // Ensures a first load even if the row was already 0 and no signal fired; otherwise the table is
  // loaded twice.
  SelectList(0);
}

// Any row other than 1, including -1, counts as the pair list.
bool TFormKeyStorage::PairsShown() const { return ListViewIcons->currentRow() != 1; }

void TFormKeyStorage::SelectList(int item) {
  // The list is changed first; its signal calls back with a matching row, so the list and the
  // table agree.
  if (ListViewIcons->currentRow() != item) {
    ListViewIcons->setCurrentRow(item);  // comes back here through the signal
    return;
  }
  bool pairs = item == 0;
  tlbGenerateKey->setEnabled(pairs);
  tlbSavePublicKey->setEnabled(pairs);
  // Also depends on openPgp_, so switching lists never re-enables an OpenPGP action that is
  // missing.
  tlbSavePublicPGP->setEnabled(pairs && openPgp_);
  Reload();
}

void TFormKeyStorage::Reload() {
  bool pairs = PairsShown();
  // Repainting stays off while the table is rebuilt.
  ListViewKeys->setUpdatesEnabled(false);
  ListViewKeys->clear();
  uint32_t count = pairs ? keys_->GetPrivateKeyCount() : keys_->GetPublicKeyCount();
  const QIcon icon = LookIcon(KeyKindLook(pairs), style());
  for (uint32_t i = 0; i < count; ++i) {
    zk::KeyInfo info{};
    StatusCode r = pairs ? keys_->GetPrivateKeyInfo(i, &info) : keys_->GetPublicKeyInfo(i, &info);
    // A failed read leaves a row with blank owner and zero values, so row indexes stay equal to
    // storage indexes.
    if (r != zk::kOk) std::memset(&info, 0, sizeof info);
    auto* row = new QTreeWidgetItem(ListViewKeys);
    row->setText(0, OwnerCaption(info.owner));
    row->setText(1, FormatTmDateTime(texts_, info.created));
    row->setText(2, FormatGroupedNumber(info.bits));
    row->setIcon(0, icon);
  }
  ListViewKeys->setUpdatesEnabled(true);
}

int TFormKeyStorage::SelectedRow() const {
  QTreeWidgetItem* item = ListViewKeys->currentItem();
  // -1 means no selected row; each command then returns without acting.
  if (!item || !item->isSelected()) return -1;
  return ListViewKeys->indexOfTopLevelItem(item);
}

void TFormKeyStorage::Inform(int32_t id) {
  CurrentPrompter().Message(this, windowTitle(), GetResText(texts_, id), BoxIcon::kInformation,
                            BoxButtons::kOk);
}

void TFormKeyStorage::Fail(int32_t id) {
  CurrentPrompter().Message(this, windowTitle(), GetResText(texts_, id), BoxIcon::kError,
                            BoxButtons::kOk);
}

// OpenPGP exports report a failed save with the information icon; the others use the error icon.
void TFormKeyStorage::ExportResult(StatusCode code, bool informationIcon) {
  if (code == zk::kOk)
    Inform(txt::kKeySaved);
  else if (informationIcon)
    Inform(txt::kKeySaveFailed);
  else
    Fail(txt::kKeySaveFailed);
}

bool TFormKeyStorage::SaveStorage() {
  // Callers treat true as a successful save.
  return ShowKeyStorageError(this, texts_, keys_->Save(), windowTitle());
}

QString TFormKeyStorage::KeyFileSave(int32_t titleId) {
  // "kvk" is the default extension for key files.
  return ChooseFileToWrite(this, texts_, GetResText(texts_, titleId), QString(),
                           QtFilter(GetResText(texts_, txt::kKeyFilter)), "kvk");
}

QString TFormKeyStorage::PgpFileDialog(bool save, int32_t titleId) {
  QString title = GetResText(texts_, titleId);
  QString filter = QtFilter(GetResText(texts_, txt::kPgpKeyFilter));
  // Saving goes through ChooseFileToWrite with "txt" as the default extension; opening uses the
  // prompter's file dialog.
  if (save) return ChooseFileToWrite(this, texts_, title, QString(), filter, "txt");
  return CurrentPrompter().OpenFile(this, title, QString(), filter);
}

void TFormKeyStorage::mnCreatePrivateKeyClick() {
  zk::KeyOwner owner{};
  int32_t bits = 1024;
  {
    // The scope closes the parameter dialog before key generation starts.
    TFormRSAKeyParam form(texts_, this);
    if (!form.Run(owner, bits)) return;
  }
  zk::IKeysCtrl* keys = keys_;
  // owner and bits are captured by value for the job that WaitRun runs.
  StatusCode r = WaitRun(windowTitle(), GetResText(texts_, txt::kCreatingKeyPair),
                         [keys, owner, bits] { return keys->GenerateKeyPair(&owner, bits); });
  if (r != zk::kOk) {
    Fail(txt::kKeyPairCreateFailed);
  } else if (SaveStorage()) {
    Inform(txt::kKeyPairCreated);
  }
  // The table is rebuilt after every outcome.
  Reload();
}

void TFormKeyStorage::LoadKeyFile(bool pairFile) {
  QString file = CurrentPrompter().OpenFile(this, GetResText(texts_, txt::kLoadKeyTitle), QString(),
                                            QtFilter(GetResText(texts_, txt::kKeyFilter)));
  if (file.isEmpty()) return;
  Secret password;
  StatusCode r;
  for (;;) {
    // A public key file asks for no password; its empty password breaks the loop after one try.
    if (pairFile && !RunInputPass(this, GetResText(texts_, txt::kKeyFilePassword), password.text)) return;
    r = keys_->ImportKeys(file.toUtf8().constData(), password.text.c_str());
    // A password that does not open the file is said so and asked again.
    if (!(r == zk::kHeaderCheck && !password.text.empty())) break;
    Fail(txt::kKeyFilePasswordWrong);
    // The rejected password is wiped before the next prompt.
    zk::Wipe(password.text.data(), password.text.size());
  }
  // Saved in both cases; a failing save is shown instead of the success.
  bool saved = SaveStorage();
  if (r != zk::kOk) {
    CurrentPrompter().Message(this, windowTitle(),
                              GetResText(texts_, txt::kKeyLoadFailed) + "\n" +
                                  GetResText(texts_, KeyFileFailureTextId(r, !password.text.empty())),
                              BoxIcon::kError, BoxButtons::kOk);
  } else if (saved) {
    Inform(txt::kKeyLoaded);
  }
  Reload();
}

void TFormKeyStorage::mnLoadPrivateKeyClick() { LoadKeyFile(true); }
void TFormKeyStorage::mnLoadPublicKeyClick() { LoadKeyFile(false); }

void TFormKeyStorage::mnSavePrivateKeyClick() {
  int row = SelectedRow();
  if (row < 0) return;
  QString file = KeyFileSave(txt::kSaveKeyPairTitle);
  if (file.isEmpty()) return;
  Secret password;
  // An export password is entered twice, through the new-password dialog.
  if (!RunNewPassword(this, GetResText(texts_, txt::kExportPasswordTitle), texts_, password.text))
    return;
  // The row is cast to uint32_t only after the check that it is not negative.
  ExportResult(keys_->ExportPrivateKey(file.toUtf8().constData(), password.text.c_str(), uint32_t(row)),
               false);
}

void TFormKeyStorage::mnSavePublicCompClick() {
  int row = SelectedRow();
  // Works only on the pair list.
  if (row < 0 || !PairsShown()) return;
  QString file = KeyFileSave(txt::kSavePublicKeyTitle);
  if (file.isEmpty()) return;
  ExportResult(keys_->ExportPublicPart(file.toUtf8().constData(), uint32_t(row)), false);
}

void TFormKeyStorage::mnSavePublicKeyClick() {
  int row = SelectedRow();
  if (row < 0) return;
  QString file = KeyFileSave(txt::kSavePublicKeyTitle);
  if (file.isEmpty()) return;
  ExportResult(keys_->ExportPublicKey(file.toUtf8().constData(), uint32_t(row)), false);
}

void TFormKeyStorage::ImportPgp() {
  QString file = PgpFileDialog(false, txt::kImportPgpTitle);
  if (file.isEmpty()) return;
  QByteArray path = file.toUtf8();
  int32_t isPrivate = 0, bits = 0;
  HeldString userId;
  zk::PgpCalendarTime created{}, second{};
  // The key's details are read first so the owner dialog can show them.
  StatusCode r = keys_->GetPgpKeyInfo(path.constData(), &isPrivate, &bits, &userId, &created, &second);
  QString user = userId.Text();
  if (!ShowToolkitError(this, texts_, r, GetResText(texts_, txt::kPgpKey))) return;
  zk::KeyOwner owner{};
  Secret password;
  // Only an isPrivate value of exactly 1 opens the dialog in private-key mode.
  if (!RunPgpKeyInfo(this, texts_, isPrivate == 1, bits, created, user, owner, password.text)) return;
  r = keys_->ImportPgpKey(path.constData(), password.text.c_str(), &owner);
  // Success is reported only when both the import and the save succeed.
  if (ShowToolkitError(this, texts_, r, GetResText(texts_, txt::kPgpKey)) && SaveStorage()) Inform(txt::kPgpKeyImported);
  Reload();
}

void TFormKeyStorage::mnPrivateImportPGPClick() { ImportPgp(); }
void TFormKeyStorage::tlbOpenPGPClick() { ImportPgp(); }

void TFormKeyStorage::mnPrivateExportPGPClick() {
  int row = SelectedRow();
  if (row < 0) return;
  QString file = PgpFileDialog(true, txt::kExportPgpTitle);
  if (file.isEmpty()) return;
  Secret password;
  if (!RunNewPassword(this, GetResText(texts_, txt::kExportPasswordTitle), texts_, password.text))
    return;
  ExportResult(keys_->ExportPgpPrivateKey(file.toUtf8().constData(), password.text.c_str(), uint32_t(row)),
               true);
}

// listFlag is 1 when called from the pair list and 0 from the public list; it is passed to the
// toolkit unchanged.
void TFormKeyStorage::ExportPgpPublic(int32_t listFlag) {
  int row = SelectedRow();
  if (row < 0) return;
  QString file = PgpFileDialog(true, txt::kExportPgpTitle);
  if (file.isEmpty()) return;
  ExportResult(keys_->ExportPgpPublicKey(file.toUtf8().constData(), listFlag, uint32_t(row)), true);
}

void TFormKeyStorage::mnPrivateExportPubPGPClick() {
  // Does nothing while the public list is shown.
  if (PairsShown()) ExportPgpPublic(1);
}
void TFormKeyStorage::mnPublicKeysExportToPGPClick() { ExportPgpPublic(0); }

void TFormKeyStorage::mnDeletePrivateKeyClick() {
  int row = SelectedRow();
  if (row < 0) return;
  if (CurrentPrompter().Message(this, windowTitle(), GetResText(texts_, txt::kAskDeleteKeyPair), BoxIcon::kQuestion,
                                BoxButtons::kYesNo) != BoxAnswer::kYes)
    return;
  // Storage is saved only after the deletion succeeds.
  if (ShowKeyStorageError(this, texts_, keys_->DeletePrivateKey(uint32_t(row)), windowTitle()))
    SaveStorage();
  Reload();
}

void TFormKeyStorage::mnDeletePublicKeyClick() {
  int row = SelectedRow();
  if (row < 0) return;
  if (CurrentPrompter().Message(this, windowTitle(), GetResText(texts_, txt::kAskDeletePublicKey), BoxIcon::kQuestion,
                                BoxButtons::kYesNo) != BoxAnswer::kYes)
    return;
  if (ShowKeyStorageError(this, texts_, keys_->DeletePublicKey(uint32_t(row)), windowTitle()))
    SaveStorage();
  Reload();
}

// Loading from the pair list asks for the file's password; loading from the public list does not.
void TFormKeyStorage::tlbOpenKeyFileClick() { LoadKeyFile(PairsShown()); }

void TFormKeyStorage::tlbSaveKeyClick() {
  if (PairsShown())
    mnSavePrivateKeyClick();
  else
    mnSavePublicKeyClick();
}

void TFormKeyStorage::tlbSavePGPClick() {
  if (PairsShown())
    mnPrivateExportPGPClick();
  else
    mnPublicKeysExportToPGPClick();
}

void TFormKeyStorage::BitBtnChngPassClick() {
  Secret password;
  if (!RunNewPassword(this, GetResText(texts_, txt::kNewStoragePasswordTitle), texts_, password.text)) return;
  // The result shown depends only on ChangePassword's status.
  if (keys_->ChangePassword(password.text.c_str()) == zk::kOk)
    Inform(txt::kStoragePasswordChanged);
  else
    Fail(txt::kStoragePasswordNotChanged);
}

void ShowKeyStorageWindow(QWidget* owner, zk::ITextRes* texts, zk::IKeysCtrl* keys) {
  // A null keys pointer shows nothing.
  if (!keys) return;
  TFormKeyStorage form(texts, keys, owner);
  form.exec();
}

}  // namespace kiv
