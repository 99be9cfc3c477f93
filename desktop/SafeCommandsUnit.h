// The commands on an open safe: new folder, rename, delete, properties,
// view, adding disk files and folders (recursively), getting them out,
// moves by dragging and the dropped files (WM_USER+11), on the safe's face
// of the main window (SafeWindowView).
#pragma once
#include <QString>
#include <string>
#include <vector>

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

// What a batch did: the last error noted (0 none) and whether the safe
// changed at all.
struct SafeBatchResult {
  StatusCode error = 0;
  bool changed = false;
  std::vector<std::string> refused;  // names no disk file may take
};

// Adds disk files and folders to the safe's current folder under the
// progress window titled title (folders recursively; symbolic links to
// folders are never followed; existing names are asked about).
SafeBatchResult AddPathsToSafe(zk::ISafe* safe, zk::ITextRes* texts,
                               const std::vector<std::string>& paths,
                               const std::vector<std::string>& compressed, const QString& title);
// Extracts items of the current folder (folders recursively) into the
// disk folder target under the progress window titled title.
SafeBatchResult ExtractFromSafe(zk::ISafe* safe, zk::ITextRes* texts,
                                const std::vector<SafeItem>& items, const std::string& target,
                                const QString& title);
// Shows what a batch left to say (its error, the names refused), with the
// text prefix as its title.
void ShowSafeBatch(WindowContext& window, const SafeBatchResult& r, int32_t prefix);

}  // namespace kiv
