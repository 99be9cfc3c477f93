/*
 * Display and commands for a one-file secret. FillOneFileView asks the engine for the shown file's
 * name and content info and writes them into the view's value cells, with an icon and type text
 * chosen by extension. Add and Get choose a path through the prompter, then run the engine's
 * LoadFromDisk or SaveToDisk under the progress window via WithProgress and report the status. A
 * successful Add marks the secret written and refills the view. The folder tool button goes
 * through an opener kept in a function-local static, which SetUrlOpener can replace.
 */
#include "desktop/OneFileUnit.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QTreeWidget>
#include <QUrl>
#include <utility>

#include "ToolkitObject.h"
#include "desktop/CommonUnit.h"
#include "desktop/ExplorerExtUnit.h"
#include "desktop/MainViews.h"
#include "desktop/OpenSecret.h"
#include "desktop/MessageFileTextIds.h"
#include "desktop/ProgressUnit.h"
#include "desktop/Prompter.h"
#include "desktop/SafePathUnit.h"
#include "desktop/TextIds.h"
#include "desktop/zk5Base.hpp"

namespace kiv {

namespace {

// One opener is shared by SetUrlOpener and tlbExplorerClick; it stays empty until a caller sets
// one.
UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

// ".ext" of a file name, empty when it has none.
std::string Extension(const std::string& name) {
  // The last dot counts, so "a.tar.gz" gives ".gz" and "readme" gives an empty string.
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Runs call on the worker under the progress window with a progress object
// of its own.
StatusCode WithProgress(const QString& title, const QString& text,
                        const std::function<StatusCode(zk::IProgress*)>& call) {
  // The progress object is held here and captured by reference, so it must stay alive until
  // ProgressRun has returned the call's status.
  zk::Held<kvIProgressImp> progress(kvIProgressImp::Create());
  const StatusCode r = ProgressRun(title, text, [&] { return call(progress); });
  return r;
}

// The shown one-file secret's content (one reference), or null.
zk::IKivFile* ShownFile(OneFileView& f) {
  return QueryToolkitInterface<zk::IKivFile>(f.Model().Content(), zk::id::KivIKivFile);
}

}  // namespace

void FillOneFileView(OneFileView& f) {
  QTreeWidget* view = &f.FileRows();
  // Column 1 of every row is cleared first, so an early return below leaves empty cells rather
  // than the previous secret's values.
  for (int i = 0; i < view->topLevelItemCount(); ++i) view->topLevelItem(i)->setText(1, QString());
  f.FileIcon().clear();
  zk::Held<zk::IKivFile> file(ShownFile(f));
  if (!file) return;
  HeldString rawName;
  zk::FileContentInfo info{};
  const StatusCode r = file->GetFileInfo(&rawName, &info);
  const std::string name = rawName.Str();
  // A failed info read returns with the cells already cleared and the icon still empty.
  if (r != zk::kOk) return;
  zk::ITextRes* texts = f.Texts();
  auto cell = [view](int row, const QString& text) {
    if (QTreeWidgetItem* item = view->topLevelItem(row)) item->setText(1, text);
  };
  cell(1, QString::fromStdString(name));
  cell(2, FormatGroupedNumber(info.size));
  // Bit 1 of the flags selects the stored-size text built from both sizes; otherwise the
  // not-compressed text is shown.
  cell(3, (info.flags & 1) ? StoredCell(info.size, info.storedSize)
                           : GetResText(texts, txt::kNotCompressed));
  cell(4, FormatTmDateTime(texts, info.created));
  cell(5, FormatTmDateTime(texts, info.modified));
  const std::string ext = Extension(name);
  kvTExplorerExt& icons = f.ExplorerExt();
  int image = kvTExplorerExt::kFileImage;
  // ".exe" in any case (for example "SETUP.Exe") takes the program type before the extension
  // lookup. Otherwise a non-negative large-icon index supplies both the description and the image.
  // Failing that, the type is unknown and the default file image stays.
  if (QString::fromStdString(ext).compare(".EXE", Qt::CaseInsensitive) == 0) {
    cell(0, GetResText(texts, txt::kProgramType));
    image = kvTExplorerExt::kProgramImage;
  } else if (int index = icons.LargeIconIndex(ext); index >= 0) {
    cell(0, QString::fromStdString(icons.ExtensionDescription(ext)));
    image = index;
  } else {
    cell(0, GetResText(texts, txt::kUnknownType));
  }
  f.FileIcon().setPixmap(icons.LargeIcon(image).pixmap(32, 32));
}

void OneFileAddClick(OneFileView& f) {
  const QString path = CurrentPrompter().OpenFile(f.Owner(), GetResText(f.Texts(), txt::kOneFileOpenTitle),
                                                  QString(), QString());
  if (path.isEmpty()) return;
  zk::Held<zk::IKivFile> file(ShownFile(f));
  if (!file) return;
  const QByteArray p = path.toUtf8();
  // The flag is 1 only when the chosen path's extension is in the compressed-extension list read
  // from the parameters.
  const int32_t flags =
      CompressedExtension(p.toStdString(), CompressedExtensions(f.Params())) ? 1 : 0;
  const QString title = f.MenuCaption("mnFileAdd");
  const StatusCode r = WithProgress(title, path, [&file, &p, flags](zk::IProgress* progress) {
    return file->LoadFromDisk(p.constData(), flags, progress);
  });
  // Only the true branch marks the secret written and refills the view, while ApplyStates runs
  // either way so the menu states follow the outcome.
  if (ShowSecretError(f.Owner(), f.Texts(), f.Model().Secret(), r, title)) {
    // The engine has written the secret with its new file.
    f.Model().Written();
    FillOneFileView(f);
  }
  f.ApplyStates();
}

void AskFileForNewSecret(OneFileView& f) {
  // Any other kind goes through the generic content command instead.
  if (f.Model().Kind() != OpenKind::kFile) {
    f.ContentCommand("mnFileAdd");
    return;
  }
  OneFileAddClick(f);
  // The kind is checked again after the add. A GetFileInfo failure is then read as no file in the
  // secret, and the user is told so.
  if (f.Model().Kind() != OpenKind::kFile) return;
  zk::Held<zk::IKivFile> file(ShownFile(f));
  if (!file) return;
  HeldString name;
  zk::FileContentInfo info{};
  const StatusCode r = file->GetFileInfo(&name, &info);
  if (r != zk::kOk)
    CurrentPrompter().Message(f.Owner(), MainWindowCaption(), GetResText(f.Texts(), txt::kNoFileYet),
                              BoxIcon::kInformation, BoxButtons::kOk);
}

void OneFileGetClick(OneFileView& f) {
  zk::Held<zk::IKivFile> file(ShownFile(f));
  if (!file) return;
  HeldString rawName;
  zk::FileContentInfo info{};
  const StatusCode got = file->GetFileInfo(&rawName, &info);
  const QString name = rawName.Text();
  if (got != zk::kOk) return;
  const QString title = f.MenuCaption("mnFileGet");
  // The stored file's name is offered as the default target name.
  const QString target = ChooseFileToWrite(f.Owner(), f.Texts(), title, name, QString());
  if (target.isEmpty()) return;
  const QByteArray t = target.toUtf8();
  const StatusCode r = WithProgress(title, target, [&file, &t](zk::IProgress* progress) {
    return file->SaveToDisk(t.constData(), progress);
  });
  // The success message appears only when ShowToolkitError returns true for the status.
  if (ShowToolkitError(f.Owner(), f.Texts(), r, title))
    CurrentPrompter().Message(f.Owner(), MainWindowCaption(), GetResText(f.Texts(), txt::kFilesWritten),
                              BoxIcon::kInformation, BoxButtons::kOk);
}

void SetUrlOpener(UrlOpener opener) { Opener() = std::move(opener); }

void tlbExplorerClick() {
  const QUrl url = QUrl::fromLocalFile(QDir::currentPath());
  if (Opener()) Opener()(url);
  else QDesktopServices::openUrl(url);
}

bool RunOneFileCommand(OneFileView& f, const QString& name) {
  if (name == QLatin1String("tlbExplorer")) {
    tlbExplorerClick();
    return true;
  }
  // tlbExplorer is handled before this check, so it runs with any secret or with none. The file
  // commands need a one-file secret.
  if (f.Model().Kind() != OpenKind::kFile) return false;
  if (name == QLatin1String("mnFileAdd")) OneFileAddClick(f);
  else if (name == QLatin1String("mnFileGet")) OneFileGetClick(f);
  else return false;
  return true;
}

}  // namespace kiv
