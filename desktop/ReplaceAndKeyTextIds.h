// The numbers of the language texts that ask before a file is replaced and
// that say why a key storage, key file or coded text did not open, or why
// the OpenPGP commands are off. The list makes the constants and
// kReplaceAndKeyTextIds, which a test finds in the shipped English file.
#pragma once
#include <cstdint>

#include "desktop/TextIdList.h"

namespace kiv::txt {

#define KIV_REPLACE_AND_KEY_TEXTS(X) \
  X(kReplaceFileQuestion, 2800)  /* This file exists already: */ \
  X(kReplaceFileWarning, 2801)  /* Replace it? What it holds now will be lost. */ \
  X(kSignatureIsSignedFile, 2802)  /* The signature cannot be written over the file it signs... */ \
  X(kStoragePasswordWrong, 2803)  /* The password does not open the key storage. Type it again. */ \
  X(kCoderPasswordWrong, 2804)  /* The password does not open the coded text. */ \
  X(kOpenPgpMissing, 2805)  /* OpenPGP keys cannot be imported or exported: the OpenPGP... */ \
  X(kKeyFileUnreadable, 2806)  /* The key file cannot be read. */ \
  X(kNotAKeyFile, 2807)  /* This file is not a Kivora key file, or it is damaged. */ \
  X(kKeyFileDamaged, 2808)  /* The key file is damaged: its content does not match its check. */ \
  X(kKeyFilePasswordWrong, 2809)  /* The password does not open this key file. Type it again. */ \
  X(kKeyFileNeedsPassword, 2810)  /* This key file needs a password, or it is damaged... */

KIV_TEXT_IDS(KIV_REPLACE_AND_KEY_TEXTS, kReplaceAndKeyTextIds)

}  // namespace kiv::txt
