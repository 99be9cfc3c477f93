/*
 * Maps what the main window shows (open kind, saved flag, clipboard text, memo selection) to the
 * enabled and shown state of every menu item and tool-bar button. It also gives the saved flag
 * after each secret event. Both are pure functions of their arguments and keep no state.
 */
#include "desktop/MainStates.h"

namespace kiv {

MainStates ComputeMainStates(const MainStateInput& in) {
  MainStates s{};
  const OpenKind k = in.openKind;
  const bool shown = k == OpenKind::kMessage || k == OpenKind::kFile || k == OpenKind::kSafe;
  s.secretSave = s.secretClose = s.secretProperties = s.secretDelete = shown;
  const bool message = k == OpenKind::kMessage;
  s.edit = s.editCut = s.editCopy = s.editPaste = s.editDelete = message;
  s.editSelectAll = s.editFind = s.editReplace = s.editRead = s.editWrite = message;
  s.file = s.fileAdd = s.fileGet = k == OpenKind::kFile || k == OpenKind::kSafe;
  s.fileDelete = s.fileView = s.fileRename = k == OpenKind::kSafe;
  s.folder = k == OpenKind::kSafe;
  // The content bar follows the kind; with nothing shown, kNone hides every content bar.
  s.shownToolBar = shown ? k : OpenKind::kNone;
  s.tlbSave = message;
  s.tlbCut = s.tlbCopy = s.tlbPaste = message;
  // The kind sets the first states; only when content is shown do the saved flag, clipboard and
  // selection narrow them. Since edit is true only for a message, a message with no selection and
  // text on the clipboard keeps Paste but loses Cut, Copy and Delete.
  if (shown) {
    // Save only with something to save.
    s.secretSave = !in.saved;
    s.tlbSave = !in.saved;
    if (s.edit) {
      s.editPaste = s.tlbPaste = in.clipboardHasText;
      s.editCut = s.editCopy = s.editDelete = in.memoHasSelection;
      s.tlbCut = s.tlbCopy = in.memoHasSelection;
    }
  }
  return s;
}

bool SavedAfter(SecretEvent event, OpenKind openKind) {
  // Nothing shown, or a one-file secret, is always reported saved, whatever the event.
  if (!SaveWrites(openKind)) return true;
  switch (event) {
    case SecretEvent::kOpened:
    case SecretEvent::kSaved:
    case SecretEvent::kClosed:
      return true;
    case SecretEvent::kCreated:
    case SecretEvent::kChanged:
    case SecretEvent::kSaveFailed:
      return false;
  }
  return true;
}

}  // namespace kiv
