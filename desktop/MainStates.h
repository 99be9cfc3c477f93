// The enabled and shown states of the main window's menus and tool bars, as
// one pure function of what is shown: the open kind, the saved flag,
// whether the clipboard offers text and whether the memo has a selection.
#pragma once
#include <cstdint>

namespace kiv {

// What the main window shows: nothing, a message, a one-file secret or a
// safe. The numbers are those of the engine's content kinds.
enum class OpenKind : int32_t { kNone = 0, kMessage = 1, kFile = 2, kSafe = 3 };

// Whether Save writes the kind's content: a message and a safe hold changes
// the window has to write; a one-file secret is written by each change
// itself, so it never has anything to save.
constexpr bool SaveWrites(OpenKind kind) {
  return kind == OpenKind::kMessage || kind == OpenKind::kSafe;
}

struct MainStateInput {
  OpenKind openKind = OpenKind::kNone;
  bool saved = true;
  bool clipboardHasText = false;
  bool memoHasSelection = false;
};

struct MainStates {
  // Menus.
  bool secretSave, secretClose, secretProperties, secretDelete;
  bool edit, editCut, editCopy, editPaste, editDelete, editSelectAll;
  bool editFind, editReplace, editRead, editWrite;
  bool file, fileAdd, fileGet, fileDelete, fileView, fileRename;
  bool folder;  // and all its items
  // Tool bars: the kind whose content bar shows (edit, one file or safe;
  // kNone: none), and the buttons whose state is not that of their bar.
  OpenKind shownToolBar;
  bool tlbSave, tlbCut, tlbCopy, tlbPaste;
};

MainStates ComputeMainStates(const MainStateInput& in);

// What happens to the shown secret, as far as the saved flag cares.
enum class SecretEvent {
  kOpened,      // an existing secret is shown
  kCreated,     // a new secret is shown
  kChanged,     // the content was changed in the window
  kSaved,       // Save succeeded
  kSaveFailed,  // Save failed
  kClosed,      // closed or deleted
};

// The saved flag after the event, for the open kind shown. Only a kind Save
// writes has anything to save: a new message or safe until it is saved.
bool SavedAfter(SecretEvent event, OpenKind openKind);

}  // namespace kiv
