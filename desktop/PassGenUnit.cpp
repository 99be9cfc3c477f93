/*
 * A modeless password generator with two pages, picked from an icon list: a password derived from
 * a source phrase, and a random password. Both are made by a toolkit IPassword object, which is
 * created on the first show and kept. Every show loads the two sizes from the program parameters,
 * Close stores them, and every hide clears the phrase and both passwords. One window serves the
 * whole program. BringUpPasswordGenerator hangs it under an open modal dialog for as long as that
 * dialog runs, and InstallPasswordGenerator routes every password dialog's generator button to it.
 */
#include "desktop/PassGenUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

#include "ToolkitObject.h"
#include "Wipe.h"
#include "desktop/ActionLooks.h"
#include "desktop/CommonUnit.h"
#include "desktop/KeyDialogsUnit.h"
#include "desktop/PasswordGeneratorHook.h"
#include "desktop/TextIds.h"
#include "desktop/WizardTextIds.h"
#include "desktop/zk5Base.hpp"

namespace kiv {

namespace {
// The parameter names under which the two sizes are stored between sessions.
constexpr char kFixedSizeKey[] = "size of fixed password";
constexpr char kRandomSizeKey[] = "size of random password";

QSpinBox* SizeBox(QWidget* owner, const char* name) {
  auto* box = new QSpinBox(owner);
  box->setObjectName(name);
  box->setRange(0, 99);  // two digits; Generate clamps to 1-56
  // Starts at 1. showEvent replaces this with the stored size.
  box->setValue(1);
  return box;
}

// The size box's text clamped and written back.
uint32_t ClampedSize(QSpinBox* box) {
  // The clamped size is written back, so the box shows the size actually used. For example, 80
  // becomes 56 and 0 becomes 1.
  int n = ClampPasswordSize(box->cleanText());
  box->setValue(n);
  return uint32_t(n);
}

// The edit is read-only; its whole text is selected to be copied, then the selection is removed.
void CopyEdit(QLineEdit* edit) {
  edit->selectAll();
  QApplication::clipboard()->setText(edit->selectedText());
  edit->deselect();
}
}  // namespace

int ClampPasswordSize(const QString& text) {
  bool ok = false;
  // Leading and trailing spaces are ignored, so " 12 " gives 12. The comparison is made on the
  // 64-bit value before narrowing, so a huge number gives 56 rather than an overflowed int.
  const qulonglong n = text.trimmed().toULongLong(&ok);
  if (!ok || n == 0) return 1;
  return n > uint64_t(kGeneratedMax) ? kGeneratedMax : int(n);
}

TFormPasswdGen::TFormPasswdGen(zk::ITextRes* texts, zk::IAppParam* params, QWidget* owner)
    : QDialog(owner), texts_(texts), params_(params) {
  setObjectName("FormPasswdGen");
  // Modeless, so the other windows stay usable while it is open.
  setModal(false);
  setWindowTitle(GetResText(texts, txt::kPassGenCaption));
  ListViewIcons = new QListWidget(this);
  ListViewIcons->setObjectName("ListViewIcons");
  ListViewIcons->setViewMode(QListView::IconMode);
  ListViewIcons->setFlow(QListView::TopToBottom);
  ListViewIcons->setWrapping(false);
  ListViewIcons->setGridSize(QSize(124, 64));
  ListViewIcons->setMovement(QListView::Static);
  ListViewIcons->setIconSize(QSize(32, 32));
  ListViewIcons->setFixedWidth(130);
  // A book for the password made again from its phrase, a turn for a new
  // random one.
  const ActionLook fixedLook{"", "accessories-dictionary", QStyle::SP_FileDialogContentsView,
                             QKeySequence::UnknownKey, "a password from a phrase"};
  // Row 0 is the phrase page and row 1 the random page, in the same order as the pages are added
  // to PageControlMain; the row-to-page connection below relies on this.
  ListViewIcons->addItem(new QListWidgetItem(LookIcon(fixedLook, style()),
                                             GetResText(texts, txt::kPassGenFixed)));
  ListViewIcons->addItem(new QListWidgetItem(style()->standardIcon(QStyle::SP_BrowserReload),
                                             GetResText(texts, txt::kPassGenRandom)));
  PageControlMain = new QStackedWidget(this);

  auto* fixed = new QWidget(PageControlMain);
  auto* ff = new QFormLayout(fixed);
  LabeledEditSrcPhrase = new QLineEdit(fixed);
  LabeledEditSrcPhrase->setObjectName("LabeledEditSrcPhrase");
  ff->addRow(GetResText(texts, txt::kPassGenSourcePhrase), LabeledEditSrcPhrase);
  UpDownSizePass = SizeBox(fixed, "UpDownSizePass");
  ff->addRow(GetResText(texts, txt::kPassGenSize), UpDownSizePass);
  LabeledEditPasswd = new QLineEdit(fixed);
  LabeledEditPasswd->setObjectName("LabeledEditPasswd");
  LabeledEditPasswd->setReadOnly(true);
  sbCopyToClipBoard = new QToolButton(fixed);
  sbCopyToClipBoard->setObjectName("sbCopyToClipBoard");
  sbCopyToClipBoard->setToolTip(GetResText(texts, txt::kCopyToClipboard));
  auto* r1 = new QHBoxLayout;
  r1->addWidget(LabeledEditPasswd, 1);
  r1->addWidget(sbCopyToClipBoard);
  ff->addRow(GetResText(texts, txt::kPassGenPassword), r1);
  // The gauge rates whatever text the password edit holds.
  GaugeFixed = new PasswordGauge(LabeledEditPasswd, fixed);
  ff->addRow(GetResText(texts, txt::kQuality), GaugeFixed->Row);
  BitBtnGenerate = new QPushButton(GetResText(texts, txt::kGenerate), fixed);
  BitBtnGenerate->setObjectName("BitBtnGenerate");
  // An empty phrase would give a fixed, widely known password: Generate
  // waits for a phrase.
  BitBtnGenerate->setEnabled(false);
  ff->addRow(QString(), BitBtnGenerate);
  PageControlMain->addWidget(fixed);

  auto* random = new QWidget(PageControlMain);
  auto* rf = new QFormLayout(random);
  UpDownRandSizePass = SizeBox(random, "UpDownRandSizePass");
  rf->addRow(GetResText(texts, txt::kPassGenSize), UpDownRandSizePass);
  LabeledEditRandomPass = new QLineEdit(random);
  LabeledEditRandomPass->setObjectName("LabeledEditRandomPass");
  LabeledEditRandomPass->setReadOnly(true);
  sbCopyRandPass = new QToolButton(random);
  sbCopyRandPass->setObjectName("sbCopyRandPass");
  sbCopyRandPass->setToolTip(GetResText(texts, txt::kCopyToClipboard));
  auto* r2 = new QHBoxLayout;
  r2->addWidget(LabeledEditRandomPass, 1);
  r2->addWidget(sbCopyRandPass);
  rf->addRow(GetResText(texts, txt::kPassGenPassword), r2);
  GaugeRandom = new PasswordGauge(LabeledEditRandomPass, random);
  rf->addRow(GetResText(texts, txt::kQuality), GaugeRandom->Row);
  BitBtnGeneRand = new QPushButton(GetResText(texts, txt::kGenerate), random);
  BitBtnGeneRand->setObjectName("BitBtnGeneRand");
  rf->addRow(QString(), BitBtnGeneRand);
  PageControlMain->addWidget(random);
  ApplyActionLooks(this);

  BitBtnClose = MakeDialogButton(GetResText(texts, txt::kTrayExit), "BitBtnClose", this);
  auto* top = new QHBoxLayout;
  top->addWidget(ListViewIcons);
  top->addWidget(PageControlMain, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(MakeButtonRow({BitBtnClose}));
  resize(500, 290);

  // The list row picked is used directly as the page index.
  connect(ListViewIcons, &QListWidget::currentRowChanged, PageControlMain,
          &QStackedWidget::setCurrentIndex);
  connect(LabeledEditSrcPhrase, &QLineEdit::textChanged, this,
          [this](const QString& phrase) { BitBtnGenerate->setEnabled(!phrase.isEmpty()); });
  connect(BitBtnGenerate, &QPushButton::clicked, this, &TFormPasswdGen::BitBtnGenerateClick);
  connect(BitBtnGeneRand, &QPushButton::clicked, this, &TFormPasswdGen::BitBtnGeneRandClick);
  connect(BitBtnClose, &QPushButton::clicked, this, &TFormPasswdGen::BitBtnCloseClick);
  connect(sbCopyToClipBoard, &QToolButton::clicked, this, [this] { CopyEdit(LabeledEditPasswd); });
  connect(sbCopyRandPass, &QToolButton::clicked, this, [this] { CopyEdit(LabeledEditRandomPass); });
}

TFormPasswdGen::~TFormPasswdGen() = default;

void TFormPasswdGen::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  int32_t n = 1;
  // With no parameters object, or a failed read, the size falls back to 1. It is then clamped, so
  // a stored 0 or 70 shows as 1 or 56.
  if (!params_ || params_->GetInt(kFixedSizeKey, &n) != zk::kOk) n = 1;
  UpDownSizePass->setValue(ClampPasswordSize(QString::number(n)));
  n = 1;
  if (!params_ || params_->GetInt(kRandomSizeKey, &n) != zk::kOk) n = 1;
  UpDownRandSizePass->setValue(ClampPasswordSize(QString::number(n)));
  ListViewIcons->setCurrentRow(0);
  // The generator is made only once; later shows reuse it.
  if (!generator_) {
    zk::Held<zk::IBase> object;
    if (ToolkitCreateInstance(zk::id::CipherSetPassword, &object) == zk::kOk)
      generator_.p = QueryToolkitInterface<zk::IPassword>(object, zk::id::CryptoIPassword);
    // Without a generator, both Generate handlers return at once.
    if (!generator_)
      StartFailure(QApplication::applicationName(),
                   "Can not create the object of SetPassword class!", -2);
  }
  GaugeFixed->Start();
  GaugeRandom->Start();
}

void TFormPasswdGen::hideEvent(QHideEvent* e) {
  // Nothing generated stays on screen.
  LabeledEditSrcPhrase->clear();
  LabeledEditPasswd->clear();
  LabeledEditRandomPass->clear();
  QDialog::hideEvent(e);
}

// The buffer holds size + 1 zeroed bytes. For size 12, the generator writes 12 characters and
// buf[12] stays the terminator. If generation fails, the edit keeps its previous text. The phrase
// bytes and the buffer are wiped on every path that reaches the generator.
void TFormPasswdGen::BitBtnGenerateClick() {
  if (!generator_) return;
  const uint32_t size = ClampedSize(UpDownSizePass);
  std::vector<char> buf(size + 1, 0);
  QByteArray phrase = LabeledEditSrcPhrase->text().toUtf8();
  if (phrase.isEmpty()) return;
  if (generator_->PasswordFromSeed(phrase.constData(), size, buf.data()) == zk::kOk) {
    buf[size] = 0;
    LabeledEditPasswd->setText(QString::fromLatin1(buf.data()));
  }
  zk::Wipe(phrase.data(), size_t(phrase.size()));
  zk::Wipe(buf.data(), buf.size());
}

void TFormPasswdGen::BitBtnGeneRandClick() {
  if (!generator_) return;
  const uint32_t size = ClampedSize(UpDownRandSizePass);
  // The buffer is laid out as in BitBtnGenerateClick: size + 1 bytes with a final terminator.
  std::vector<char> buf(size + 1, 0);
  if (generator_->RandomPassword(size, buf.data()) == zk::kOk) {
    buf[size] = 0;
    LabeledEditRandomPass->setText(QString::fromLatin1(buf.data()));
  }
  zk::Wipe(buf.data(), buf.size());
}

// The values saved are the ones the boxes show, which may have been clamped by an earlier
// Generate. The window is only hidden, so PasswordGenerator keeps handing out the same one.
void TFormPasswdGen::BitBtnCloseClick() {
  if (params_) {
    params_->SetInt(kFixedSizeKey, UpDownSizePass->value());
    params_->SetInt(kRandomSizeKey, UpDownRandSizePass->value());
    params_->Save();
  }
  hide();
}

TFormPasswdGen* PasswordGenerator() {
  // The QPointer turns null if the window is destroyed, and the next call then makes a new one.
  // The window has no parent.
  static QPointer<TFormPasswdGen> window;
  if (!window) window = new TFormPasswdGen(ProgramTexts(), ProgramParams());
  return window;
}

void BringUpPasswordGenerator() {
  TFormPasswdGen* w = PasswordGenerator();
  // A modal dialog blocks every window but its own: while one is open the
  // generator stands over it as its child, and goes back on its own after.
  auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  // setParent keeps the window flags, so the generator stays a separate window. It also hides the
  // widget, so the visibility check below then takes the show path.
  if (modal && modal != w && w->parentWidget() != modal) {
    w->setParent(modal, w->windowFlags());
    QObject::connect(
        modal, &QDialog::finished, w,
        [w] {
          const bool shown = w->isVisible();
          w->setParent(nullptr, w->windowFlags());
          if (shown) w->show();
        },
        Qt::SingleShotConnection);
  }
  // A window already on screen is only raised and focused.
  if (w->isVisible()) {
    w->raise();
    w->activateWindow();
    return;
  }
  // Clears the minimized state, so a minimized window is restored when shown.
  w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  // Over the window it was asked from.
  QWidget* over = modal ? modal : QApplication::activeWindow();
  // With no window to stand over, or only the generator itself, the visible top-level named
  // "MainForm" is used; the last match in the list wins.
  if (!over || over == w)
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "MainForm" && top->isVisible()) over = top;
  if (over && over != w) CentreOver(w, over);
  w->show();
}

void InstallPasswordGenerator() {
  SetPasswordGenerator([](QWidget*) { BringUpPasswordGenerator(); });
}

}  // namespace kiv
