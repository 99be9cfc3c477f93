// The new-secret and open chains of the main window: one step per message
// the window posts to itself (WM_USER+1 ... +8, +13), so each page is a
// modal dialog of its own and "Previous" posts an earlier step again.
#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/KivEvent.h"
#include "kvSafeDriver.h"

namespace kiv {

class SecretChainView;
class WindowContext;

// The carrier format a new secret gets from the container kind and the
// chosen file's extension (kCarrierFormats): a kind of one format takes any
// extension; current when the extension names none of the kind's formats.
int32_t NewCarrierFormat(int32_t containerKind, const std::string& path, int32_t current);
// Container kind and carrier format of a file to open, by its extension
// (kCarrierFormats); false for an extension no row has.
bool OpenKindsFromPath(const std::string& path, int32_t& containerKind, int32_t& format);

// The record Create gets in password mode; the password is wiped after.
void FillPasswordParams(zk::SecretParams& p, int32_t contentKind, int32_t format, int32_t hash,
                        int32_t cipher, std::string& password);
// The record in RSA mode: the recipient's public key blob from the key
// storage (its status returned).
StatusCode FillRsaParams(zk::SecretParams& p, int32_t contentKind, int32_t format, int32_t hash,
                         int32_t cipher, zk::IKeysCtrl* keys, int32_t keyList, int32_t keyIndex);

// The main window's entry points (menu commands and its message loop).
void SecretNewCommand(SecretChainView& form);
void SecretOpenCommand(SecretChainView& form);
void OpenSecretPath(SecretChainView& form, const std::string& path);
// A new secret hidden in an existing carrier (the file manager's command):
// the secret-type and parameters pages in a loop, then the create step.
void NewSecretInCarrier(SecretChainView& form, const std::string& carrier);
// Reads the shown secret's properties and shows them in their dialog (a
// failed read shows its error instead).
void ShowSecretProperties(WindowContext& window);
// Message 1045, once the shown secret is closed: a new safe from the
// container-type, file and parameters steps, then the working list added
// to it. A failed create adds nothing.
void NewSafeWithNames(SecretChainView& form, std::vector<std::string> names);
// The new-secret steps one by one (message 1045 runs them in a loop of its
// own): the container-type page and the parameters page answer the page's
// result (-1 cancel, 0 back, 1 next), the file step and the create step
// whether they succeeded.
int32_t NewSecretContainerPage(SecretChainView& form);
bool NewSecretFileStep(SecretChainView& form);
int32_t NewSecretParamsStep(SecretChainView& form);
bool NewSecretCreateStep(SecretChainView& form);
// Runs a chain step; false when the message is not one of the chain's.
bool RunSecretChainMessage(SecretChainView& form, uint32_t message);

}  // namespace kiv
