/*
 * Builds the program's small Qt dialogs: an about box, a warning box with a "don't show again"
 * box, a help window and a read-only text viewer. Each dialog is filled from the text resources
 * through GetResText. The warning and the viewer run modally through RunModal on the stack. The
 * warning and help paths read the application parameters: "next_show" suppresses the warning, and
 * "lang_cur" with "<lang>_help" picks the help page. The help window is the one dialog left open,
 * non-modal, and it deletes itself on close.
 */
#include "desktop/AboutUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "desktop/ActionLooks.h"
#include "desktop/CommonUnit.h"
#include "desktop/ModalRun.h"
#include "desktop/Prompter.h"
#include "desktop/RtfReader.h"
#include "desktop/TextIds.h"
#include "desktop/ToolTextIds.h"
#include "desktop/zk5Base.hpp"

namespace kiv {

// Links stay inert because setOpenLinks(false) stops QTextBrowser from following a clicked link
// inside itself; with no context menu, the browser only displays the resource HTML.
QTextBrowser* MakeInfoBrowser(QWidget* parent, const QString& name) {
  auto* b = new QTextBrowser(parent);
  b->setObjectName(name);
  b->setContextMenuPolicy(Qt::NoContextMenu);
  b->setOpenLinks(false);
  b->setMinimumSize(420, 260);
  return b;
}

namespace {

// The standard close icon comes from the parent's style, so the button matches the platform theme.
QPushButton* CloseButton(QWidget* parent, zk::ITextRes* texts) {
  auto* b = MakeDialogButton(GetResText(texts, txt::kClose), "BitBtnClose", parent);
  b->setIcon(parent->style()->standardIcon(QStyle::SP_DialogCloseButton));
  return b;
}

}  // namespace

TFormAbout::TFormAbout(zk::ITextRes* texts, QWidget* parent) : QDialog(parent) {
  setObjectName("FormAbout");
  setWindowTitle(GetResText(texts, txt::kAboutCaption));
  auto* l = new QVBoxLayout(this);
  WebBrowserInfo = MakeInfoBrowser(this, "WebBrowserInfo");
  WebBrowserInfo->setHtml(GetResText(texts, txt::kAboutHtml));
  l->addWidget(WebBrowserInfo, 1);
  BitBtnClose = CloseButton(this, texts);
  // Only accept is wired; closing the window or pressing Escape still ends the dialog through
  // QDialog::done.
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
  l->addLayout(MakeButtonRow({BitBtnClose}));
  resize(480, 360);
}

TFormWarning::TFormWarning(zk::ITextRes* texts, zk::IAppParam* params, int32_t textId,
                           QWidget* parent)
    : QDialog(parent), params_(params) {
  setObjectName("FormWarning");
  setWindowTitle(GetResText(texts, txt::kWarningCaption));
  auto* l = new QVBoxLayout(this);
  WebBrowserInfo = MakeInfoBrowser(this, "WebBrowserInfo");
  WebBrowserInfo->setHtml(GetResText(texts, textId));
  l->addWidget(WebBrowserInfo, 1);
  CheckBoxNotShow = new QCheckBox(GetResText(texts, txt::kDontShowAgain), this);
  CheckBoxNotShow->setObjectName("CheckBoxNotShow");
  BitBtnClose = CloseButton(this, texts);
  connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
  // The check box sits on the left of the button row and the close button on the right.
  l->addLayout(MakeButtonRow({CheckBoxNotShow}, {BitBtnClose}));
  resize(480, 340);
}

// Overriding done catches every way the dialog ends, not only the close button, so a ticked box
// always stores next_show = 0 for later ShowWarning calls.
void TFormWarning::done(int r) {
  if (CheckBoxNotShow->isChecked() && params_) params_->SetInt("next_show", 0);
  QDialog::done(r);
}

void ShowWarning(QWidget* owner, zk::ITextRes* texts, zk::IAppParam* params, int32_t textId) {
  int32_t next = 1;
  // A missing parameter store or a failed read counts as 1, so the warning shows unless next_show
  // was explicitly stored as 0.
  if (!params || params->GetInt("next_show", &next) != zk::kOk) next = 1;
  if (next == 0) return;
  TFormWarning w(texts, params, textId, owner);
  RunModal(&w);
}

void ShowHelpContents(QWidget* owner, zk::ITextRes* texts, zk::IAppParam* params,
                      const QString& programFolder) {
  QString page;
  // The lambda returns an empty string when params is null, the lookup fails or the held string is
  // empty.
  auto read = [params](const std::string& name) {
    QString v;
    HeldString s;
    if (params && params->GetString(name.c_str(), &s) == zk::kOk && s) v = s.Text();
    return v;
  };
  QString lang = read("lang_cur");
  // The help page name is looked up per language; e.g. lang_cur "en" reads the parameter
  // "en_help".
  if (!lang.isEmpty()) page = read(lang.toStdString() + "_help");
  // A slash is added only when the folder lacks one, e.g. "/opt/app" and "index.html" give
  // "/opt/app/index.html".
  QString path = programFolder + (programFolder.endsWith('/') ? "" : "/") + page;
  // An empty page name would make the path the folder itself, and isFile rejects that as well as a
  // missing file, so both cases show the warning.
  if (page.isEmpty() || !QFileInfo(path).isFile()) {
    CurrentPrompter().Message(owner, MainWindowCaption(), GetResText(texts, txt::kNoHelp),
                              BoxIcon::kWarning, BoxButtons::kOk);
    return;
  }
  auto* w = new QDialog(owner);
  w->setObjectName("FormHelp");
  // The window is shown non-modally with no owner-held pointer, so WA_DeleteOnClose is what frees
  // it.
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->setWindowTitle(PlainMenuText(GetResText(texts, txt::kHelpContents)));
  auto* l = new QVBoxLayout(w);
  auto* b = new QTextBrowser(w);
  b->setObjectName("TextBrowserHelp");
  b->setSource(QUrl::fromLocalFile(path));
  l->addWidget(b);
  w->resize(640, 520);
  w->show();
}

// The match is case-insensitive on the suffix, so "Notes.RTF" counts as rich text.
bool IsRichTextName(const QString& fileName) { return fileName.toLower().endsWith(".rtf"); }

TFormViewText::TFormViewText(zk::ITextRes* texts, const QByteArray& bytes, const QFont& font,
                             bool rich, const QString& fileName, QWidget* parent)
    : QDialog(parent), texts_(texts), bytes_(bytes), fileName_(fileName) {
  setObjectName("FormViewText");
  setWindowTitle(GetResText(texts, txt::kViewerCaption));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  auto button = [&](const char* name, QStyle::StandardPixmap icon, int32_t hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setIcon(style()->standardIcon(icon));
    b->setToolTip(GetResText(texts, hint));
    bar->addWidget(b);
    return b;
  };
  tlbSave = button("tlbSave", QStyle::SP_DialogSaveButton, txt::kViewerSaveHint);
  tlbCopy = button("tlbCopy", QStyle::SP_FileDialogContentsView, txt::kViewerCopyHint);
  tlbExit = button("tlbExit", QStyle::SP_DialogCloseButton, txt::kViewerExitHint);
  ApplyActionLooks(this);
  l->addWidget(bar);
  // The rich flag picks exactly one of the two editors; tlbCopyClick relies on RichEditText being
  // null in the plain case.
  if (rich) {
    RichEditText = new QTextEdit(this);
    RichEditText->setObjectName("RichEditText");
    RichEditText->setReadOnly(true);
    RichEditText->document()->setDefaultFont(font);
    ReadRtf(bytes, RichEditText->document());
    l->addWidget(RichEditText, 1);
  } else {
    MemoText = new QPlainTextEdit(this);
    MemoText->setObjectName("MemoText");
    MemoText->setReadOnly(true);
    MemoText->setFont(font);
    // Plain bytes are decoded as UTF-8; the original bytes stay in bytes_ for saving.
    MemoText->setPlainText(QString::fromUtf8(bytes));
    l->addWidget(MemoText, 1);
  }
  MainStatusBar = new QStatusBar(this);
  MainStatusBar->setObjectName("MainStatusBar");
  MainStatusBar->showMessage(fileName);
  l->addWidget(MainStatusBar);
  connect(tlbSave, &QToolButton::clicked, this, &TFormViewText::tlbSaveClick);
  connect(tlbCopy, &QToolButton::clicked, this, &TFormViewText::tlbCopyClick);
  connect(tlbExit, &QToolButton::clicked, this, &QDialog::accept);
  resize(600, 460);
}

bool TFormViewText::SaveTo(const QString& path) const {
  // Written beside and renamed over, the bytes as they came.
  QSaveFile f(path);
  // On a failed or short write, cancelWriting discards the temporary file, so an existing file at
  // path stays unchanged.
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(bytes_) != bytes_.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

void TFormViewText::tlbSaveClick() {
  const QString title = GetResText(texts_, txt::kViewerSaveTitle);
  QString path = ChooseFileToWrite(this, texts_, title, QFileInfo(fileName_).fileName(),
                                   GetResText(texts_, txt::kViewerSaveFilter));
  // An empty path means the user cancelled the file chooser, so nothing is written or reported.
  if (path.isEmpty()) return;
  if (SaveTo(path))
    CurrentPrompter().Message(this, title, GetResText(texts_, txt::kViewerSaved),
                              BoxIcon::kInformation, BoxButtons::kOk);
  else
    CurrentPrompter().Message(this, title, GetResText(texts_, txt::kViewerSaveFailed),
                              BoxIcon::kError, BoxButtons::kOk);
}

void TFormViewText::tlbCopyClick() {
  if (RichEditText) {
    RichEditText->selectAll();
    RichEditText->copy();
    // After copying, the selection is cleared so the whole-text highlight does not stay on screen.
    QTextCursor c = RichEditText->textCursor();
    c.clearSelection();
    RichEditText->setTextCursor(c);
  } else {
    MemoText->selectAll();
    MemoText->copy();
    QTextCursor c = MemoText->textCursor();
    c.clearSelection();
    MemoText->setTextCursor(c);
  }
}

// The viewer lives on the stack and is destroyed when RunModal returns.
void ViewText(QWidget* owner, zk::ITextRes* texts, const QByteArray& bytes, const QFont& font,
              bool rich, const QString& fileName) {
  TFormViewText v(texts, bytes, font, rich, fileName, owner);
  RunModal(&v);
}

}  // namespace kiv
