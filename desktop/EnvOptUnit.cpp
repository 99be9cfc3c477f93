/*
 * Builds the options dialog with three pages: compressed extensions, editor font with language,
 * and shell integration. Each change is applied at its own moment. The extension list is rewritten
 * into the parameters after every add, delete and clear, and the language code is written as soon
 * as it changes. The association and shell-extension checkboxes call the driver when clicked,
 * while the tray and startup flags are saved on Close. The chosen font lives only in the form, and
 * ShowEnvironmentOptions copies it back after the dialog closes. The controls are filled before
 * any signal is connected, and updating_ also guards the handlers during filling.
 */
#include "desktop/EnvOptUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "desktop/CommonUnit.h"
#include "desktop/InputStringUnit.h"
#include "desktop/Prompter.h"
#include "desktop/SafePathUnit.h"
#include "desktop/TextIds.h"
#include "desktop/ToolTextIds.h"
#include "desktop/zk5Base.hpp"

namespace kiv {

namespace {

// Function-local static holding the optional string prompt. SetStringInput replaces it, and it is
// empty by default.
StringInput& Input() {
  static StringInput input;
  return input;
}

bool AskString(QWidget* owner, zk::ITextRes* texts, const QString& title, QString& answer) {
  // A prompt set through SetStringInput takes the place of the InputString dialog.
  if (Input()) return Input()(owner, title, answer);
  answer.clear();
  return InputString(owner, answer, title, GetResText(texts, txt::kCancel), GetResText(texts, txt::kApply));
}

// Joins the prefix and number as UTF-8; for example, ("arc_ext_", 3) gives "arc_ext_3".
QByteArray Name(const QString& prefix, int n) { return (prefix + QString::number(n)).toUtf8(); }

}  // namespace

void SetStringInput(StringInput input) { Input() = std::move(input); }

ExtensionLook DesktopExtensionLook(const QString& ext) {
  ExtensionLook look;
  QMimeDatabase db;
  // The extension is looked up through a made-up name, so "zip" is matched as "file.zip", and the
  // first matching MIME type is used.
  QList<QMimeType> types = db.mimeTypesForFileName("file." + ext);
  if (types.isEmpty()) return look;
  const QMimeType& t = types.front();
  look.description = t.comment();
  // The icon falls back to the generic icon name; found is set even when neither name gives an
  // icon.
  look.icon = QIcon::fromTheme(t.iconName(), QIcon::fromTheme(t.genericIconName()));
  look.found = true;
  return look;
}

TFormEnvOpt::TFormEnvOpt(zk::IAppParam* params, zk::ITextRes* texts, zk::ISafeDriverApp* driver,
                         const QFont& font, ExtensionLookup lookup, QWidget* owner)
    : QDialog(owner), params_(params), texts_(texts), driver_(driver), font_(font),
      lookup_(std::move(lookup)) {
  setObjectName("FormEnvOpt");
  auto T = [texts](int32_t id) { return GetResText(texts, id); };
  setWindowTitle(T(txt::kOptionsCaption));
  updating_ = true;

  ListBoxPages = new QListWidget(this);
  ListBoxPages->setObjectName("ListBoxPages");
  ListBoxPages->addItems({T(txt::kOptPageExtensions), T(txt::kOptPageFont), T(txt::kOptPageShell)});
  ListBoxPages->setFixedWidth(130);
  PageControl = new QStackedWidget(this);

  // Extensions.
  auto* extPage = new QWidget(PageControl);
  auto* extLayout = new QVBoxLayout(extPage);
  LabelArcExt = new QLabel(T(txt::kOptCompressedExtensions), extPage);
  LabelArcExt->setWordWrap(true);
  extLayout->addWidget(LabelArcExt);
  ListViewExts = new QTreeWidget(extPage);
  ListViewExts->setObjectName("ListViewExts");
  ListViewExts->setColumnCount(2);
  ListViewExts->setHeaderLabels({T(txt::kOptColumnExt), T(txt::kOptColumnDescription)});
  ListViewExts->setRootIsDecorated(false);
  ListViewExts->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewExts->setSortingEnabled(true);
  ListViewExts->sortByColumn(0, Qt::AscendingOrder);
  ListViewExts->header()->resizeSection(0, 80);
  extLayout->addWidget(ListViewExts, 1);
  auto* extButtons = new QHBoxLayout;
  BitBtnAddExt = new QPushButton(T(txt::kOptAdd), extPage);
  BitBtnClearExt = new QPushButton(T(txt::kOptClear), extPage);
  BitBtnDelExt = new QPushButton(T(txt::kOptDelete), extPage);
  for (QPushButton* b : {BitBtnAddExt, BitBtnClearExt, BitBtnDelExt}) {
    b->setAutoDefault(false);
    extButtons->addWidget(b);
  }
  extButtons->addStretch(1);
  extLayout->addLayout(extButtons);
  PageControl->addWidget(extPage);

  // Font and language.
  auto* fontPage = new QWidget(PageControl);
  auto* fontLayout = new QVBoxLayout(fontPage);
  GroupBoxEdit = new QGroupBox(T(txt::kOptMessageEditor), fontPage);
  auto* fontForm = new QFormLayout(GroupBoxEdit);
  LabeledEditFontName = new QLineEdit(GroupBoxEdit);
  LabeledEditFontName->setReadOnly(true);
  LabeledEditSize = new QLineEdit(GroupBoxEdit);
  LabeledEditSize->setReadOnly(true);
  fontForm->addRow(T(txt::kOptFontName), LabeledEditFontName);
  fontForm->addRow(T(txt::kOptFontSize), LabeledEditSize);
  BitBtnFontSetup = new QPushButton(T(txt::kOptChooseFont), GroupBoxEdit);
  BitBtnFontSetup->setAutoDefault(false);
  fontForm->addRow(BitBtnFontSetup);
  fontLayout->addWidget(GroupBoxEdit);
  LabelLanguage = new QLabel(T(txt::kOptLanguage), fontPage);
  ComboBoxLanguage = new QComboBox(fontPage);
  ComboBoxLanguage->setObjectName("ComboBoxLanguage");
  fontLayout->addWidget(LabelLanguage);
  fontLayout->addWidget(ComboBoxLanguage);
  fontLayout->addStretch(1);
  PageControl->addWidget(fontPage);

  // Shell.
  auto* shellPage = new QWidget(PageControl);
  auto* shellLayout = new QVBoxLayout(shellPage);
  CheckBoxShellExt = new QCheckBox(T(txt::kOptShellCommands), shellPage);
  CheckBoxAssoc = new QCheckBox(T(txt::kOptAssociate), shellPage);
  CheckBoxSystray = new QCheckBox(T(txt::kOptSystemTray), shellPage);
  CheckBoxMinOnStartup = new QCheckBox(T(txt::kOptMinimizedStart), shellPage);
  for (QCheckBox* c : {CheckBoxShellExt, CheckBoxAssoc, CheckBoxSystray, CheckBoxMinOnStartup})
    shellLayout->addWidget(c);
  shellLayout->addStretch(1);
  PageControl->addWidget(shellPage);

  BitBtnClose = MakeDialogButton(T(txt::kOptClose), "BitBtnClose", this, EnterKey::kNever);
  auto* layout = new QVBoxLayout(this);
  auto* middle = new QHBoxLayout;
  middle->addWidget(ListBoxPages);
  middle->addWidget(PageControl, 1);
  layout->addLayout(middle, 1);
  layout->addLayout(MakeButtonRow({BitBtnClose}));
  resize(560, 360);

  // Fill the controls; nothing registers meanwhile.
  if (driver_) {
    // With no driver both checkboxes stay unchecked. A status other than zk::kOk also counts as
    // not registered.
    CheckBoxShellExt->setChecked(driver_->IsShellExtRegistered() == zk::kOk);
    CheckBoxAssoc->setChecked(driver_->IsFileTypeRegistered() == zk::kOk);
  }
  CheckBoxSystray->setChecked(IntValue("systray") != 0);
  CheckBoxMinOnStartup->setChecked(IntValue("startup minimized") != 0);
  // The stored extensions carry a leading dot, which mid(1) drops for display.
  for (const std::string& ext : CompressedExtensions(params_)) AddRow(QString::fromStdString(ext).mid(1));
  ShowFont();
  int32_t langs = IntValue("lang_count");
  QString current = Value("lang_cur");
  // Language codes come from lang0 to lang(lang_count - 1), and each display name from
  // "<code>_name". An empty code gets an empty item, so indexes stay aligned with langCodes_.
  for (int32_t n = 0; n < langs; ++n) {
    QString code = Value("lang" + QString::number(n));
    langCodes_ << code;
    ComboBoxLanguage->addItem(code.isEmpty() ? QString() : Value(code + "_name"));
    if (code == current && !code.isEmpty()) ComboBoxLanguage->setCurrentIndex(int(n));
  }
  // A QComboBox selects its first item when one is added, so an unknown or empty current code has
  // to clear the selection explicitly.
  if (langCodes_.indexOf(current) < 0 || current.isEmpty()) ComboBoxLanguage->setCurrentIndex(-1);
  ListBoxPages->setCurrentRow(0);
  PageControl->setCurrentIndex(0);
  updating_ = false;

  connect(ListBoxPages, &QListWidget::currentRowChanged, this, &TFormEnvOpt::SelectPage);
  connect(BitBtnAddExt, &QPushButton::clicked, this, &TFormEnvOpt::BitBtnAddExtClick);
  connect(BitBtnDelExt, &QPushButton::clicked, this, &TFormEnvOpt::BitBtnDelExtClick);
  connect(BitBtnClearExt, &QPushButton::clicked, this, &TFormEnvOpt::BitBtnClearExtClick);
  connect(BitBtnFontSetup, &QPushButton::clicked, this, &TFormEnvOpt::BitBtnFontSetupClick);
  connect(ComboBoxLanguage, &QComboBox::currentIndexChanged, this, &TFormEnvOpt::ComboBoxLanguageChange);
  connect(CheckBoxAssoc, &QCheckBox::clicked, this, &TFormEnvOpt::CheckBoxAssocClick);
  connect(CheckBoxShellExt, &QCheckBox::clicked, this, &TFormEnvOpt::CheckBoxShellExtClick);
  connect(BitBtnClose, &QPushButton::clicked, this, &TFormEnvOpt::BitBtnCloseClick);
}

void TFormEnvOpt::SelectPage(int page) {
  // Only the three pages 0 to 2 exist; the list row is synced only when the call did not come from
  // the list itself.
  if (page < 0 || page > 2) return;
  if (ListBoxPages->currentRow() != page) ListBoxPages->setCurrentRow(page);
  PageControl->setCurrentIndex(page);
}

QString TFormEnvOpt::Value(const QString& name) const {
  HeldString v;
  QString out;
  // The result is empty when there are no params, when the lookup fails, or when it gives no
  // string.
  if (params_ && params_->GetString(name.toUtf8().constData(), &v) == zk::kOk && v) out = v.Text();
  return out;
}

int32_t TFormEnvOpt::IntValue(const QString& name) const {
  int32_t v = 0;
  // A missing name reads as 0, so an absent "systray" leaves its checkbox unchecked.
  if (!params_ || params_->GetInt(name.toUtf8().constData(), &v) != zk::kOk) return 0;
  return v;
}

void TFormEnvOpt::AddRow(const QString& ext) {
  auto* row = new QTreeWidgetItem;
  row->setText(0, ext);
  // "EXE" is matched without regard to case and always shown as a program, without a lookup.
  if (ext.compare("EXE", Qt::CaseInsensitive) == 0) {
    row->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon));
    row->setText(1, GetResText(texts_, txt::kProgramType));
  } else {
    ExtensionLook look = lookup_ ? lookup_(ext) : ExtensionLook{};
    if (look.found) {
      // A found type without an icon still gets the generic file icon, but keeps its description.
      row->setIcon(0, look.icon.isNull() ? style()->standardIcon(QStyle::SP_FileIcon) : look.icon);
      row->setText(1, look.description);
    } else {
      row->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
      row->setText(1, GetResText(texts_, txt::kUnknownType));
    }
  }
  ListViewExts->addTopLevelItem(row);
}

// Rewrites the entries from scratch: the old arc_ext_0 to arc_ext_(stored-1) are deleted first, so
// no stale entries remain when the list shrinks. Rows are written in the view's sorted order with
// a dot prefixed. For example, rows "rar" and "zip" give count 2, arc_ext_0 ".rar" and arc_ext_1
// ".zip".
void TFormEnvOpt::RewriteExtensions() {
  if (!params_) return;
  int32_t stored = IntValue("count_of_arc_ext");
  for (int32_t n = 0; n < stored; ++n) params_->Delete(Name("arc_ext_", n).constData());
  int rows = ListViewExts->topLevelItemCount();
  params_->SetInt("count_of_arc_ext", rows);
  for (int n = 0; n < rows; ++n) {
    QByteArray name = Name("arc_ext_", n);
    // The setters never create a name: each entry is added first.
    params_->Add(name.constData(), nullptr);
    params_->SetString(name.constData(), ("." + ListViewExts->topLevelItem(n)->text(0)).toUtf8().constData());
  }
  params_->Save();
}

void TFormEnvOpt::BitBtnAddExtClick() {
  QString answer;
  if (!AskString(this, texts_, GetResText(texts_, txt::kAddExtensionTitle), answer) || answer.isEmpty())
    return;
  // Input with or without a leading dot gives the same row: "zip" and ".zip" both become "zip".
  if (!answer.startsWith('.')) answer.prepend('.');
  QString ext = answer.mid(1);
  // Duplicates are checked without regard to case, so "ZIP" is not added when "zip" is already
  // listed.
  for (int n = 0; n < ListViewExts->topLevelItemCount(); ++n)
    if (ListViewExts->topLevelItem(n)->text(0).compare(ext, Qt::CaseInsensitive) == 0) return;
  AddRow(ext);
  RewriteExtensions();
}

void TFormEnvOpt::BitBtnDelExtClick() {
  QTreeWidgetItem* row = ListViewExts->currentItem();
  // The row must be both current and selected, so a current row whose selection was cleared is not
  // deleted.
  if (!row || !row->isSelected()) return;
  // Deleting the item removes it from the tree before the list is rewritten.
  delete row;
  RewriteExtensions();
}

void TFormEnvOpt::BitBtnClearExtClick() {
  // Clearing writes a count of 0 and deletes every stored entry.
  ListViewExts->clear();
  RewriteExtensions();
}

void TFormEnvOpt::ShowFont() {
  LabeledEditFontName->setText(font_.family());
  LabeledEditSize->setText(QString::number(font_.pointSize()));
}

void TFormEnvOpt::BitBtnFontSetupClick() {
  QFont f = font_;
  // The font is edited on a copy, so cancelling the font dialog leaves font_ unchanged.
  if (!CurrentPrompter().Font(this, f)) return;
  font_ = f;
  ShowFont();
}

void TFormEnvOpt::ComboBoxLanguageChange(int index) {
  // Indexes outside langCodes_ are ignored, and so is the -1 the combo reports when nothing is
  // selected.
  if (updating_ || index < 0 || index >= langCodes_.size() || !params_) return;
  const QString& code = langCodes_[index];
  // Choosing the language already stored writes nothing and shows no message.
  if (code == Value("lang_cur")) return;
  params_->SetString("lang_cur", code.toUtf8().constData());
  CurrentPrompter().Message(this, windowTitle(), GetResText(texts_, txt::kLanguageChanged),
                            BoxIcon::kWarning, BoxButtons::kOk);
}

void TFormEnvOpt::CheckBoxAssocClick() {
  if (updating_ || !driver_) return;
  // clicked fires only on user interaction, so the setChecked calls made while filling never reach
  // the driver.
  if (CheckBoxAssoc->isChecked())
    driver_->RegisterFileType();
  else
    driver_->UnregisterFileType();
}

void TFormEnvOpt::CheckBoxShellExtClick() {
  if (updating_ || !driver_) return;
  if (CheckBoxShellExt->isChecked())
    driver_->RegisterShellExt();
  else
    driver_->UnregisterShellExt();
}

void TFormEnvOpt::BitBtnCloseClick() {
  if (params_) {
    // Only the tray and startup flags are written here; the other settings were applied when they
    // changed.
    params_->SetLong("systray", CheckBoxSystray->isChecked() ? 1 : 0);
    params_->SetLong("startup minimized", CheckBoxMinOnStartup->isChecked() ? 1 : 0);
    params_->Save();
  }
  accept();
}

void ShowEnvironmentOptions(QWidget* owner, zk::IAppParam* params, zk::ITextRes* texts,
                            zk::ISafeDriverApp* driver, QFont& font, ExtensionLookup lookup) {
  TFormEnvOpt form(params, texts, driver, font, std::move(lookup), owner);
  form.exec();
  // The font is copied back whichever way the dialog was closed.
  font = form.ChosenFont();
}

}  // namespace kiv
