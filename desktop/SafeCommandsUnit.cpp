/*
 * Carries out the commands on an open safe. RunSafeCommand matches a menu action's object name to
 * a command. Each command fetches the shown safe with ShownSafe, works on the selection, shows
 * engine errors through ShowToolkitError, marks the model changed for each success and ends with
 * Done so the list follows the safe. Adding and extracting run AddTree or ExtractTree inside
 * ProgressRun, with a WindowTreeUser that feeds the progress window, reports Cancel and asks about
 * existing names. ShowSafeBatch then sums up the SafeTreeResult in a box whose lists are capped at
 * kListedLines.
 */
#include "desktop/SafeCommandsUnit.h"

#include <QFile>
#include <QStringList>
#include <QTreeWidget>

#include <cstring>

#include "ToolkitObject.h"
#include "desktop/AboutUnit.h"
#include "desktop/CommonUnit.h"
#include "desktop/CopyFileUnit.h"
#include "desktop/FolderPropsUnit.h"
#include "desktop/InputStringUnit.h"
#include "desktop/MainViews.h"
#include "desktop/OpenSecret.h"
#include "desktop/ModalRun.h"
#include "desktop/ProgressUnit.h"
#include "desktop/Prompter.h"
#include "desktop/SafePathUnit.h"
#include "desktop/SafeTextIds.h"
#include "desktop/TextIds.h"
#include "desktop/zk5Base.hpp"
#include "zk5Status.h"

namespace kiv {

namespace {

QString Text(WindowContext& f, int32_t id) { return GetResText(f.Texts(), id); }

// An empty current folder is reported as the root, a single separator, so later joins and
// comparisons get a folder path.
std::string CurrentOf(zk::ISafe* safe) {
  HeldString p;
  safe->GetCurrentFolder(&p);
  const std::string cur = p.Str();
  return cur.empty() ? std::string(1, kSafeSeparator) : cur;
}

// A successful change marks the safe unsaved.
void Changed(SafeWindowView& f) {
  f.Model().Changed();
  f.ApplyStates();
}

// After every command: the view follows the safe.
void Done(SafeWindowView& f) {
  // Callers run this even after a refused name or a failed step, so the view is refreshed whatever
  // happened; a command that stops at a cancelled prompt returns before it.
  RefreshSafeView(f);
  f.ApplyStates();
}

// The list's item of a kind the command works on: the current item when it
// is selected, else the first selected one.
QTreeWidgetItem* SelectedOfKind(SafeWindowView& f, SafeItemKind kind) {
  QTreeWidget* list = &f.SafeList();
  QTreeWidgetItem* c = list->currentItem();
  if (c && c->isSelected() && kvTSafeView::Kind(c) == kind) return c;
  // Falls back to selectedItems order; nullptr when no selected item has the kind, and then the
  // callers do nothing.
  for (QTreeWidgetItem* i : list->selectedItems())
    if (kvTSafeView::Kind(i) == kind) return i;
  return nullptr;
}

void ErrorBox(SafeWindowView& f, int32_t id) {
  CurrentPrompter().Message(f.Owner(), MainWindowCaption(), Text(f, id), BoxIcon::kError,
                            BoxButtons::kOk);
}

bool InputName(SafeWindowView& f, int32_t title, QString& name) {
  // name is both the text the box opens with and the answer; a false return stops the command
  // before anything changes.
  return InputString(f.Owner(), name, Text(f, title), Text(f, txt::kCancel), Text(f, txt::kApply));
}

// The window's side of a tree walk: the progress window's line and its
// Cancel, and the replace question.
class WindowTreeUser : public SafeTreeUser {
 public:
  WindowTreeUser(zk::ITextRes* texts, const QString& title) : texts_(texts), title_(title) {}
  // Each entry the walk reaches becomes the progress line; SafeNameText shows control characters
  // and non-UTF-8 bytes as U+FFFD.
  void Working(const std::string& path) override { ProgressUpdate(title_, SafeNameText(path), 0); }
  bool Cancelled() override { return ProgressCancelled(); }
  ReplaceAnswer ReplaceOnDisk(const std::string& safePath, const zk::SafeFileInfo& entry,
                              const std::string& diskPath) override {
    bool cancel = false;
    const bool yes = ConfirmReplaceOnDisk(texts_, safePath, entry, diskPath, cancel);
    // Cancel outranks the yes/no answer, so a cancelled question is returned as kCancel rather
    // than kNo.
    return cancel ? ReplaceAnswer::kCancel : yes ? ReplaceAnswer::kYes : ReplaceAnswer::kNo;
  }
  ReplaceAnswer ReplaceInSafe(const std::string& diskPath, const std::string& safePath,
                              const zk::SafeFileInfo& entry) override {
    bool cancel = false;
    const bool yes = ConfirmReplaceIntoSafe(texts_, diskPath, safePath, entry, cancel);
    return cancel ? ReplaceAnswer::kCancel : yes ? ReplaceAnswer::kYes : ReplaceAnswer::kNo;
  }

 private:
  zk::ITextRes* texts_;
  QString title_;
};

// At most this many lines of each list in a closing box.
constexpr size_t kListedLines = 10;

// A path in a closing box: one longer than 100 characters keeps its first
// 40 and its last 57, so the box stays on the screen.
QString ShownPath(const std::string& bytes) {
  const QString t = SafeNameText(bytes);
  // Example: a 150-character path keeps characters 0 to 39, then "...", then its last 57
  // characters, 100 characters in all.
  return t.size() <= 100 ? t : t.left(40) + "..." + t.right(57);
}

// A text with its "%1" (and "%2") filled in; a text without them stays as
// it is.
QString Filled(const QString& text, const QString& first, const QString& second = QString()) {
  // The copy is needed because replace changes the string in place; when no second argument is
  // given, any "%2" becomes nothing.
  QString t = text;
  return t.replace("%1", first).replace("%2", second);
}

// The lines, each on a line of its own, a few and then how many more.
QString Capped(zk::ITextRes* texts, const std::vector<QString>& lines) {
  QString text;
  // Each line starts with a newline. With 13 lines, the first 10 are listed and kAndMore is filled
  // with 3.
  for (size_t i = 0; i < lines.size() && i < kListedLines; ++i) text += "\n" + lines[i];
  if (lines.size() > kListedLines)
    text += "\n" + Filled(GetResText(texts, txt::kAndMore), QString::number(lines.size() - kListedLines));
  return text;
}

QString Listed(zk::ITextRes* texts, int32_t heading, const std::vector<QString>& lines) {
  // An empty list adds nothing, not even its heading.
  if (lines.empty()) return {};
  return "\n\n" + GetResText(texts, heading) + Capped(texts, lines);
}

std::vector<QString> Lines(const std::vector<std::string>& paths) {
  std::vector<QString> out;
  for (const std::string& p : paths) out.push_back(ShownPath(p));
  return out;
}

std::vector<QString> Lines(zk::ITextRes* texts, const std::vector<TreeIssue>& issues) {
  std::vector<QString> out;
  for (const TreeIssue& i : issues) out.push_back(TreeIssueText(texts, i));
  return out;
}

}  // namespace

QString SafeNameText(const std::string& bytes) {
  // fromUtf8 already turns bytes that are not valid UTF-8 into U+FFFD; the loop does the same for
  // C0 controls and DEL, so a name cannot break lines in a box.
  QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  for (QChar& c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QChar(QChar::ReplacementCharacter);
  return text;
}

QString TreeIssueText(zk::ITextRes* texts, const TreeIssue& i) {
  QString why;
  // Each reason picks its own language text. Only kSystem and kEngine use i.code: kSystem passes
  // it to strerror as an errno value, and kEngine takes the toolkit's text for it, trimmed.
  switch (i.reason) {
    case TreeReason::kReservedName: why = GetResText(texts, txt::kWhyReservedName); break;
    case TreeReason::kBadCharacter: why = GetResText(texts, txt::kWhyBadCharacter); break;
    case TreeReason::kDuplicate: why = GetResText(texts, txt::kWhyDuplicate); break;
    case TreeReason::kNameTooLong: why = GetResText(texts, txt::kWhyNameTooLong); break;
    case TreeReason::kLinkInPlace: why = GetResText(texts, txt::kWhyLinkInPlace); break;
    case TreeReason::kNotAFolder: why = GetResText(texts, txt::kWhyNotAFolder); break;
    case TreeReason::kFolderInPlace: why = GetResText(texts, txt::kWhyFolderInPlace); break;
    case TreeReason::kTooLarge: why = GetResText(texts, txt::kWhyTooLarge); break;
    case TreeReason::kCaseTwin: why = GetResText(texts, txt::kWhyCaseTwin); break;
    case TreeReason::kSystem:
      why = Filled(GetResText(texts, txt::kWhySystem), QString::fromLocal8Bit(std::strerror(i.code)));
      break;
    case TreeReason::kEngine: why = GetResText(texts, ToolkitErrorTextId(i.code)).trimmed(); break;
  }
  QString path = ShownPath(i.path);
  // Only a folder with a positive i.files gets the bracketed kFilesInFolder note, filled with that
  // count.
  if (i.folder && i.files > 0)
    path += " (" + Filled(GetResText(texts, txt::kFilesInFolder), QString::number(i.files)) + ")";
  return path + ": " + why;
}

QString SafeTreeText(zk::ITextRes* texts, const SafeTreeResult& r, bool extract) {
  // The first line fills %1 with NotWritten and %2 with Total. The four lists follow in this fixed
  // order, each only when it is not empty.
  QString text = Filled(GetResText(texts, extract ? txt::kNotAllWritten : txt::kNotAllAdded),
                        QString::number(r.NotWritten()), QString::number(r.Total()));
  text += Listed(texts, extract ? txt::kKeptOnDisk : txt::kKeptInSafe, Lines(r.declined));
  text += Listed(texts, extract ? txt::kUnsafeNames : txt::kNotTaken, Lines(texts, r.refused));
  text += Listed(texts, txt::kCouldNotWrite, Lines(texts, r.failed));
  text += Listed(texts, txt::kNotReached, Lines(r.notReached));
  return text;
}

void ShowSafeBatch(WindowContext& f, const SafeTreeResult& r, int32_t prefix, bool extract) {
  Prompter& p = CurrentPrompter();
  // A complete extraction gets a short information box, and any other extraction always gets the
  // full summary. An add shows the summary only when something was refused or failed, so an add
  // with only declined or unreached entries ends without a box. The icon turns to error as soon as
  // anything failed.
  if (extract && r.Complete()) {
    p.Message(f.Owner(), MainWindowCaption(), Text(f, txt::kFilesWritten), BoxIcon::kInformation,
              BoxButtons::kOk);
  } else if (extract || !r.refused.empty() || !r.failed.empty()) {
    p.Message(f.Owner(), Text(f, prefix), SafeTreeText(f.Texts(), r, extract),
              r.failed.empty() ? BoxIcon::kWarning : BoxIcon::kError, BoxButtons::kOk);
  }
}

void ShowSafeLeftOut(WindowContext& f, zk::IBase* safe) {
  // Nothing is shown when no entry was left out; otherwise at most kListedLines issues follow the
  // text, then the kAndMore line.
  const std::vector<TreeIssue> left = SafeRefusedEntries(safe);
  if (left.empty()) return;
  CurrentPrompter().Message(f.Owner(), MainWindowCaption(),
                            Text(f, txt::kSafeEntriesLeftOut) + Capped(f.Texts(), Lines(f.Texts(), left)),
                            BoxIcon::kWarning, BoxButtons::kOk);
}

namespace {

void AddToShown(SafeWindowView& f, zk::ISafe* safe, const std::vector<std::string>& paths) {
  // No paths means no progress window and no refresh.
  if (paths.empty()) return;
  const SafeTreeResult r = AddPathsToSafe(safe, f.Texts(), paths, CompressedExtensions(f.Params()),
                                          Text(f, txt::kAddFiles));
  // The model is marked changed whenever the batch changed the safe, even if the box then reports
  // failures.
  if (r.changed) f.Model().Changed();
  Done(f);
  // Done runs before the box, so the list already shows what was added while the summary is read.
  ShowSafeBatch(f, r, txt::kAddFiles, false);
}

}  // namespace

SafeTreeResult AddPathsToSafe(zk::ISafe* safe, zk::ITextRes* texts,
                              const std::vector<std::string>& paths,
                              const std::vector<std::string>& compressed, const QString& title) {
  // Set back to asking before every batch, so each batch starts in ask mode whatever mode an
  // earlier one left.
  SetReplaceMode(kReplaceAsk);
  zk::Held<kvIProgressImp> progress(kvIProgressImp::Create());
  WindowTreeUser user(texts, title);
  // The target folder is read once, before the walk starts.
  const std::string folder = CurrentOf(safe);
  SafeTreeResult r;
  // The lambda fills r by reference and always returns status 0, so the outcome travels in the
  // SafeTreeResult rather than through ProgressRun's status.
  ProgressRun(title, QString(), [&] {
    r = AddTree(safe, folder, paths, compressed, user, progress);
    return StatusCode{0};
  });
  return r;
}

SafeTreeResult ExtractFromSafe(zk::ISafe* safe, zk::ITextRes* texts,
                               const std::vector<SafeItem>& items, const std::string& target,
                               const QString& title) {
  SetReplaceMode(kReplaceAsk);
  zk::Held<kvIProgressImp> progress(kvIProgressImp::Create());
  WindowTreeUser user(texts, title);
  const std::string folder = CurrentOf(safe);
  std::vector<SafeTreeItem> entries;
  for (const SafeItem& i : items)
    if (i.kind != SafeItemKind::kUp) entries.push_back({i.name, i.kind == SafeItemKind::kFolder});
  SafeTreeResult r;
  ProgressRun(title, QString(), [&] {
    r = ExtractTree(safe, folder, entries, target, user, progress);
    return StatusCode{0};
  });
  return r;
}

bool RunSafeCommand(SafeWindowView& f, const QString& name) {
  // Both delete commands share SafeDelete and both get commands share SafeGet; these look at the
  // kinds in the selection themselves.
  static const std::pair<const char*, void (*)(SafeWindowView&)> commands[] = {
      {"mnFolderNew", SafeFolderNew},       {"mnFolderRename", SafeFolderRename},
      {"mnFileRename", SafeFileRename},     {"mnFileDelete", SafeDelete},
      {"mnFolderDelete", SafeDelete},       {"mnFolderProperties", SafeFolderProperties},
      {"mnFileView", SafeFileView},         {"mnFolderAdd", SafeAddFolder},
      {"mnFolderGet", SafeGet},             {"mnFileAdd", SafeAddFiles},
      {"mnFileGet", SafeGet}};
  // Outside a safe, every name is left to the caller by returning false.
  if (f.Model().Kind() != OpenKind::kSafe) return false;
  for (const auto& [n, run] : commands)
    if (name == n) {
      run(f);
      return true;
    }
  return false;
}

void SafeFolderNew(SafeWindowView& f) {
  zk::Held<zk::ISafe> safe(ShownSafe(f.Model()));
  if (!safe) return;
  QString name;
  if (!InputName(f, txt::kNewFolder, name)) return;
  // An empty name, "." and ".." are refused here, before the engine sees them.
  if (name.isEmpty() || name == "." || name == "..") {
    ErrorBox(f, txt::kBadFolderName);
  } else if (ShowToolkitError(f.Owner(), f.Texts(), safe->CreateFolder("", name.toStdString().c_str()),
                              Text(f, txt::kNewFolder) + ":")) {
    Changed(f);
  }
  Done(f);
}

namespace {

// Rename of the selected folder or file: an empty name or ".." is refused
// with badName; "." goes to the engine, which answers for it.
void RenameSelected(SafeWindowView& f, SafeItemKind kind) {
  const bool folder = kind == SafeItemKind::kFolder;
  const int32_t title = folder ? txt::kRenameFolder : txt::kRenameFile;
  zk::Held<zk::ISafe> safe(ShownSafe(f.Model()));
  QTreeWidgetItem* item = SelectedOfKind(f, kind);
  if (!safe || !item) return;
  // The engine gets the name that kvTSafeView::Name returns for the item, while the prompt starts
  // from the text shown in column 0.
  const std::string old = kvTSafeView::Name(item);
  QString name = item->text(0);
  if (!InputName(f, title, name)) return;
  const std::string n = name.toStdString();
  if (n.empty() || n == "..") {
    ErrorBox(f, folder ? txt::kBadFolderName : txt::kBadFileName);
  } else if (ShowToolkitError(f.Owner(), f.Texts(),
                              folder ? safe->RenameFolder(old.c_str(), n.c_str())
                                     : safe->RenameFile(old.c_str(), n.c_str()),
                              Text(f, title) + (folder ? ":" : ": "))) {
    Changed(f);
  }
  Done(f);
}

}  // namespace

void SafeFolderRename(SafeWindowView& f) { RenameSelected(f, SafeItemKind::kFolder); }

void SafeFileRename(SafeWindowView& f) { RenameSelected(f, SafeItemKind::kFile); }

void SafeDelete(SafeWindowView& f) {
  zk::Held<zk::ISafe> safe(ShownSafe(f.Model()));
  if (!safe) return;
  const std::vector<SafeItem> items = SafeView(f).Selected();
  Prompter& p = CurrentPrompter();
  // With nothing selected, a warning replaces the question and nothing is deleted.
  if (items.empty()) {
    p.Message(f.Owner(), Text(f, txt::kDeleteItems), Text(f, txt::kNothingSelected), BoxIcon::kWarning,
              BoxButtons::kOk);
    return;
  }
  if (p.Message(f.Owner(), Text(f, txt::kDeleteItems), Text(f, txt::kAskDeleteItems), BoxIcon::kQuestion,
                BoxButtons::kYesNo) != BoxAnswer::kYes)
    return;
  // Each item is deleted on its own: a failure shows its error and the loop goes on, and each
  // success marks the model changed.
  for (const SafeItem& i : items) {
    if (i.kind == SafeItemKind::kUp) continue;
    const StatusCode rc = i.kind == SafeItemKind::kFolder ? safe->DeleteFolder(i.name.c_str())
                                                          : safe->DeleteFile(i.name.c_str());
    if (ShowToolkitError(f.Owner(), f.Texts(), rc, Text(f, txt::kDeleteItems))) Changed(f);
  }
  Done(f);
}

void SafeFolderProperties(SafeWindowView& f) {
  zk::Held<zk::ISafe> safe(ShownSafe(f.Model()));
  if (!safe) return;
  std::string path;
  QTreeWidgetItem* node = f.SafeFolders().currentItem();
  // The folder is chosen in this order: the tree's current node when the tree has focus, else a
  // selected folder in the list, else the folder shown.
  if (f.SafeFolders().hasFocus() && node) {
    path = kvTSafeView::NodePath(node);
  } else if (QTreeWidgetItem* item = SelectedOfKind(f, SafeItemKind::kFolder)) {
    path = kvTSafeView::Name(item);
  } else {
    path = CurrentOf(safe);  // nothing chosen: the folder shown
  }
  // A relative name is joined to the current folder: "Letters" under "\Docs" gives
  // "\Docs\Letters". A path that already starts with the separator is kept as it is.
  if (path.empty() || path[0] != kSafeSeparator) path = SafeJoin(CurrentOf(safe), path);
  uint32_t folders = 0, files = 0, size = 0, stored = 0;
  // On an engine error the error box is shown and the properties window never opens.
  if (!ShowToolkitError(f.Owner(), f.Texts(),
                        safe->GetFolderStats(path.c_str(), &folders, &files, &size, &stored),
                        PlainMenuText(Text(f, txt::kMenuFolderProperties))))
    return;
  TFormFolderProps props(f.Texts(), f.Owner());
  props.Fill(SafeNameText(path), folders, files, size, stored);
  RunModal(&props);
}

void SafeFileView(SafeWindowView& f) {
  zk::Held<zk::ISafe> safe(ShownSafe(f.Model()));
  QTreeWidgetItem* item = SelectedOfKind(f, SafeItemKind::kFile);
  if (!safe || !item) return;
  const std::string name = kvTSafeView::Name(item);
  const std::string path = SafeJoin(CurrentOf(safe), name);
  zk::SafeFileInfo info{};
  // info starts zeroed, and its size later limits how many bytes are shown.
  safe->GetFileInfo("", name.c_str(), &info);
  zk::Held<kvIProgressImp> progress(kvIProgressImp::Create());
  char* data = nullptr;
  const StatusCode rc = ProgressRun(Text(f, txt::kGetFiles), SafeNameText(path),
                                    [&] { return safe->ReadFile(path.c_str(), &data, progress); });
  // On a failed read, data still goes to TakeToolkitString before the return.
  if (!ShowToolkitError(f.Owner(), f.Texts(), rc, Text(f, txt::kGetFiles))) {
    TakeToolkitString(data);
    return;
  }
  // The block holds the bytes and a zero after them; the size tells where
  // they end, so a file with zero bytes inside is shown whole.
  const QByteArray bytes(data ? data : "", data ? qsizetype(info.size) : 0);
  TakeToolkitString(data);
  const QString shown = SafeNameText(name);
  // Whether the viewer treats the text as rich text is judged from the shown name.
  ViewText(f.Owner(), f.Texts(), bytes, f.MessageFont(), IsRichTextName(shown), shown);
}

void SafeAddFiles(SafeWindowView& f) {
  zk::Held<zk::ISafe> safe(ShownSafe(f.Model()));
  if (!safe) return;
  const QStringList names = CurrentPrompter().OpenFiles(f.Owner(), Text(f, txt::kAddFiles), QString(),
                                                        Text(f, txt::kAddFilesFilter));
  std::vector<std::string> paths;
  // encodeName turns each chosen name into local 8-bit file-system bytes.
  for (const QString& n : names) paths.push_back(QFile::encodeName(n).toStdString());
  AddToShown(f, safe, paths);
}

void SafeAddFolder(SafeWindowView& f) {
  zk::Held<zk::ISafe> safe(ShownSafe(f.Model()));
  if (!safe) return;
  QString folder;
  // A cancelled or empty choice returns without touching the safe.
  if (!SelectDirectory(f.Owner(), f.Texts(), folder) || folder.isEmpty()) return;
  AddToShown(f, safe, {QFile::encodeName(folder).toStdString()});
}

void SafeGet(SafeWindowView& f) {
  zk::Held<zk::ISafe> safe(ShownSafe(f.Model()));
  if (!safe) return;
  std::vector<SafeItem> items = SafeView(f).Selected();
  // With nothing selected, every item of the current folder is extracted.
  if (items.empty()) items = SafeView(f).All();
  QString folder;
  if (!SelectDirectory(f.Owner(), f.Texts(), folder) || folder.isEmpty()) return;
  const SafeTreeResult r = ExtractFromSafe(safe, f.Texts(), items,
                                           QFile::encodeName(folder).toStdString(), Text(f, txt::kGetFiles));
  // Done runs first, then the closing box, which always appears for an extraction.
  Done(f);
  ShowSafeBatch(f, r, txt::kGetFiles, true);
}

void SafeMoveItems(SafeWindowView& f, const std::vector<SafeItem>& items, const std::string& target) {
  zk::Held<zk::ISafe> safe(ShownSafe(f.Model()));
  if (!safe) return;
  const std::string cur = CurrentOf(safe);
  for (const SafeItem& i : items) {
    const std::string source = SafeJoin(cur, i.name);
    StatusCode rc = zk::kOk;
    if (i.kind == SafeItemKind::kFolder) {
      // A folder whose target is itself or lies in its own subtree is skipped without a message;
      // items that are neither files nor folders are skipped too.
      if (SafeFolderWithin(target, source)) continue;
      rc = safe->MoveFolder(source.c_str(), target.c_str());
    } else if (i.kind == SafeItemKind::kFile) {
      rc = safe->MoveFile(source.c_str(), target.c_str());
    } else {
      continue;
    }
    // Errors are shown without a prefix; each successful move marks the model changed.
    if (ShowToolkitError(f.Owner(), f.Texts(), rc, QString())) Changed(f);
  }
  Done(f);
}

void AddWorkingFiles(SafeWindowView& f) {
  std::vector<std::string> names;
  // The swap empties the working list before anything else, so the names are dropped when no safe
  // is shown.
  names.swap(f.WorkingFiles());
  zk::Held<zk::ISafe> safe(ShownSafe(f.Model()));
  if (safe) AddToShown(f, safe, names);
}

}  // namespace kiv
