// Every wizard page and small dialog is shown through RunModal, so tests
// can act on a dialog once it shows (click its buttons, fill its edits).
#pragma once
#include <functional>

class QDialog;

namespace kiv {

// Shows the dialog modally; its exec() result.
int RunModal(QDialog* dialog);

// Test seam: called with each dialog once it shows (queued after show);
// empty: nobody acts and the dialog waits for the user.
void SetModalDriver(std::function<void(QDialog*)> driver);

// Once per program: whenever a modal window (dialog, message box, file
// dialog, wait or progress window) goes away and none of the program's
// windows is left active, the window under it is made active again, so its
// shortcuts answer at once.
void KeepActivationAfterModals();

}  // namespace kiv
