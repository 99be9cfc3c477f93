// The commands on an open safe: new folder, rename, delete, properties,
// view, adding disk files and folders (recursively), getting them out,
// moves by dragging and the dropped files (WM_USER+11), on the safe's face
// of the main window (SafeWindowView).
#pragma once
#include <QString>
#include <string>
#include <vector>

#include "desktop/SafeTreeUnit.h"
#include "desktop/SafeViewUnit.h"
#include "kvSafeDriver.h"
#include "zk5script.h"

namespace kiv {

class SafeWindowView;
class WindowContext;

// Runs a File or Folder menu command on the shown safe; false when the
// command is not one of the safe's (File, Add and Get with a one-file
// secret shown belong to the file view).
bool RunSafeCommand(SafeWindowView& form, const QString& name);

void SafeFolderNew(SafeWindowView& form);
void SafeFolderRename(SafeWindowView& form);
void SafeFileRename(SafeWindowView& form);
void SafeDelete(SafeWindowView& form);
void SafeFolderProperties(SafeWindowView& form);
void SafeFileView(SafeWindowView& form);
void SafeAddFiles(SafeWindowView& form);
void SafeAddFolder(SafeWindowView& form);
void SafeGet(SafeWindowView& form);
// Moves items of the current folder into the folder at target.
void SafeMoveItems(SafeWindowView& form, const std::vector<SafeItem>& items, const std::string& target);
// WM_USER+11: the working file list goes into the shown safe and empties.
void AddWorkingFiles(SafeWindowView& form);

// Adds disk files and folders to the safe's current folder under the
// progress window titled title (folders recursively; symbolic links to
// folders are never followed; existing names are asked about).
SafeTreeResult AddPathsToSafe(zk::ISafe* safe, zk::ITextRes* texts,
                              const std::vector<std::string>& paths,
                              const std::vector<std::string>& compressed, const QString& title);
// Extracts items of the current folder (folders recursively) into the
// disk folder target under the progress window titled title.
SafeTreeResult ExtractFromSafe(zk::ISafe* safe, zk::ITextRes* texts,
                               const std::vector<SafeItem>& items, const std::string& target,
                               const QString& title);

// A safe name or path for the eye: the engine's bytes read as UTF-8, a
// byte that is not UTF-8 or a control character shown as U+FFFD.
QString SafeNameText(const std::string& bytes);
// One entry a batch did not write: its path (one longer than 100
// characters cut in the middle), then why.
QString TreeIssueText(zk::ITextRes* texts, const TreeIssue& issue);
// The closing text of a batch that did not write everything: how many of
// how many, then the files kept by "No", the names refused, the failures
// and what a stop left, a few of each and then how many more. extract
// tells an extraction from an add.
QString SafeTreeText(zk::ITextRes* texts, const SafeTreeResult& r, bool extract);
// The closing box of a batch, with the text prefix as its title: an
// extraction that wrote everything says so (814); one that did not, and an
// add that refused or failed anything, show SafeTreeText.
void ShowSafeBatch(WindowContext& window, const SafeTreeResult& r, int32_t prefix, bool extract);
// When the shown safe left entries of its catalogue out of its tree, names
// them (path and reason, a few and then how many more).
void ShowSafeLeftOut(WindowContext& window, zk::IBase* safe);

}  // namespace kiv
