// The texts of the new-secret and open wizards, the secret properties and
// the password generator, all in the desktop's English file: the list makes
// the constants and kWizardTextIds, which a test looks up there.
#pragma once
#include <cstdint>

#include "desktop/TextIdList.h"
#include "desktop/TextIds.h"

namespace kiv::txt {

#define KIV_WIZARD_TEXTS(X) \
  X(kPleaseWait, 77)  /* Please wait... */ \
  X(kCarrierCapacity, 79)  /* Capacity of the carrier */ \
  X(kKindText, 200)  /* Text */ \
  X(kKindFile, 201)  /* File */ \
  X(kKindSafe, 202)  /* Safe */ \
  X(kSecretKindCaption, 203)  /* New secret: kind of secret */ \
  X(kKindTextInfo, 204)  /* Text message A message you type; it is kept compressed an... */ \
  X(kKindFileInfo, 205)  /* One file Any one file, kept compressed and encrypted. */ \
  X(kKindSafeInfo, 206)  /* Safe A tree of folders and files, kept compressed and enc... */ \
  X(kPrevious, 300)  /* Previous */ \
  X(kNext, 301)  /* Next */ \
  X(kContainerFile, 400)  /* File */ \
  X(kContainerPicture, 401)  /* Picture */ \
  X(kContainerSound, 402)  /* Sound */ \
  X(kContainerFileInfo, 403)  /* Secret file The secret is stored in a file of its own (.k... */ \
  X(kContainerPictureInfo, 404)  /* Picture The secret is hidden in a BMP, PNG, JPEG or GIF p... */ \
  X(kContainerSoundInfo, 405)  /* Sound The secret is hidden in a WAVE or MP3 sound. */ \
  X(kContainerKindCaption, 406)  /* New secret: kind of container */ \
  X(kContainerDocument, 407)  /* Document */ \
  X(kContainerDocumentInfo, 408)  /* Document The secret is hidden in a text document. */ \
  X(kMakeCopy, 409)  /* Make copy */ \
  X(kMakeCopyNote, 2952)  /* what "Make copy" does */ \
  X(kContainerArchive, 410)  /* Archives */ \
  X(kContainerArchiveInfo, 411)  /* Archive The secret is hidden in a ZIP archive. */ \
  X(kSaveSecretTitle, 500)  /* Save the secret as */ \
  X(kSecretFilter, 501)  /* Kivora secrets (*.kvs);;All files (*) */ \
  X(kPictureFilter, 502)  /* Pictures (*.bmp *.png *.jpg *.jpeg *.gif);;All files (*) */ \
  X(kSoundFilter, 503)  /* Sounds (*.wav *.mp3);;All files (*) */ \
  X(kDocumentFilter, 504)  /* Text documents (*.txt);;All files (*) */ \
  X(kChoosePictureTitle, 505)  /* Choose the picture */ \
  X(kChooseSoundTitle, 506)  /* Choose the sound */ \
  X(kChooseDocumentTitle, 507)  /* Choose the document */ \
  X(kChooseArchiveTitle, 508)  /* Choose the archive */ \
  X(kArchiveFilter, 509)  /* ZIP archives (*.zip);;All files (*) */ \
  X(kSecretParamsCaption, 600)  /* Secret parameters */ \
  X(kSettings, 602)  /* Settings */ \
  X(kPasswordMode, 603)  /* Password */ \
  X(kRsaKeyMode, 606)  /* RSA key */ \
  X(kHashChoice, 607)  /* Hash */ \
  X(kCipherChoice, 608)  /* Cipher */ \
  X(kGostCipher, 610)  /* GOST 28147-89. (USSR, Russian Federation) */ \
  X(kCapacityBytes, 612)  /* Capacity (bytes): */ \
  X(kOpenSecretTitle, 700)  /* Open a secret */ \
  X(kOpenSecretFilter, 701)  /* Secrets and carriers (*.kvs *.bmp *.png *.jpg *.jpeg *.gi... */ \
  X(kSecretReadFailed, 702)  /* The secret could not be read. */ \
  X(kCannotHoldSecret, 801)  /* This kind of file cannot hold a secret. */ \
  X(kSecretCreateFailed, 806)  /* The secret could not be created. */ \
  X(kNoKeyOpensSecret, 817)  /* No key of the key storage opens this secret. */ \
  X(kOpenSecretCaption, 1000)  /* Open secret */ \
  X(kOpenKindText, 1001)  /* Text message */ \
  X(kOpenKindFile, 1002)  /* File */ \
  X(kOpenKindSafe, 1003)  /* Safe */ \
  X(kOpenContainerFile, 1004)  /* Secret file */ \
  X(kOpenContainerPicture, 1005)  /* Picture */ \
  X(kOpenContainerSound, 1006)  /* Sound */ \
  X(kOpenContainerDocument, 1007)  /* Document */ \
  X(kOpenPassword, 1008)  /* Password: */ \
  X(kOpenVersion, 1009)  /* Version */ \
  X(kOpenFile, 1010)  /* File: */ \
  X(kOpenContainerArchive, 1011)  /* Archive */ \
  X(kPropFile, 1100)  /* File */ \
  X(kPropFileSize, 1101)  /* File size */ \
  X(kPropCapacity, 1102)  /* Capacity */ \
  X(kNoCarrierLimit, 2951)  /* a secret file's capacity */ \
  X(kPropContentSize, 1103)  /* Content size */ \
  X(kPropCreated, 1104)  /* Created */ \
  X(kPropModified, 1105)  /* Modified */ \
  X(kPropCipher, 1106)  /* Cipher */ \
  X(kSecretPropsCaption, 1121)  /* Secret properties */ \
  X(kPropRsaKey, 1122)  /* RSA key */ \
  X(kPropKeyInStorage, 1123)  /* The key is in the key storage */ \
  X(kPropKeyNotInStorage, 1124)  /* The key is not in the key storage */ \
  X(kOpeningSecret, 1217)  /* Opening the secret... */ \
  X(kRsaKeyButton, 1731)  /* RSA Key */ \
  X(kSelectRsaKeyCaption, 1732)  /* Select RSA key */ \
  X(kChooseRsaKeyFirst, 1733)  /* Choose an RSA key first. */ \
  X(kPassGenCaption, 2201)  /* Password generator */ \
  X(kPassGenFixed, 2202)  /* Fixed password */ \
  X(kPassGenRandom, 2203)  /* Random password */ \
  X(kPassGenSourcePhrase, 2204)  /* Source phrase */ \
  X(kPassGenSize, 2205)  /* Size */ \
  X(kPassGenPassword, 2206)  /* Password */ \
  X(kCopyToClipboard, 2207)  /* Copy to clipboard */ \
  X(kGenerate, 2208)  /* Generate */ \
  X(kWrongPassword, 2530)  /* The password does not open this secret. */ \
  X(kNoSecretFound, 2531)  /* No secret was found in this file. */

KIV_TEXT_IDS(KIV_WIZARD_TEXTS, kWizardTextIds, kSelectFolder)

}  // namespace kiv::txt
