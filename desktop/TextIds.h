// The numbers of the language texts the desktop program shows, written once
// as the list KIV_DESKTOP_TEXTS: it makes the constants and kDesktopTextIds,
// which a test finds in the shipped English language file.
#pragma once
#include <cstdint>

#include "desktop/TextIdList.h"

namespace kiv::txt {

#define KIV_DESKTOP_TEXTS(X) \
  X(kMenuSecret, 1)  /* Secret */ \
  X(kMenuFile, 2950)  /* &File (the menu; 20 is the plain label) */ \
  X(kMenuNew, 2)  /* New... */ \
  X(kMenuOpen, 3)  /* Open... */ \
  X(kMenuReopen, 4)  /* Reopen */ \
  X(kMenuSave, 5)  /* Save */ \
  X(kClose, 6)  /* Close */ \
  X(kMenuExit, 7)  /* Exit */ \
  X(kMenuEdit, 8)  /* Edit */ \
  X(kMenuCut, 9)  /* Cut */ \
  X(kMenuCopy, 10)  /* Copy */ \
  X(kMenuPaste, 11)  /* Paste */ \
  X(kMenuDelete, 12)  /* Delete */ \
  X(kMenuSelectAll, 13)  /* Select all */ \
  X(kMenuFind, 14)  /* Find... */ \
  X(kMenuReplace, 15)  /* Replace... */ \
  X(kMenuAddFolder, 16)  /* Add folder... */ \
  X(kFileLabel, 20)  /* File */ \
  X(kMenuAddFile, 21)  /* Add file... */ \
  X(kMenuDeleteFile, 22)  /* Delete file */ \
  X(kMenuGetFile, 23)  /* Get file... */ \
  X(kMenuSecretProperties, 24)  /* Properties... */ \
  X(kMenuFolder, 34)  /* Folder */ \
  X(kMenuNewFolder, 35)  /* New folder... */ \
  X(kMenuGetFolder, 36)  /* Get folder... */ \
  X(kMenuDeleteFolder, 37)  /* Delete folder */ \
  X(kMenuFolderProperties, 38)  /* Properties... */ \
  X(kMenuRenameFolder, 39)  /* Rename folder... */ \
  X(kMenuRenameFile, 40)  /* Rename file... */ \
  X(kMenuHelp, 44)  /* Help */ \
  X(kHelpContents, 45)  /* Contents */ \
  X(kMenuAbout, 48)  /* About Kivora... */ \
  X(kMenuTools, 50)  /* Tools */ \
  X(kMenuOptions, 51)  /* Options... */ \
  X(kMenuPhysicalDeletion, 52)  /* Physical deletion... */ \
  X(kMenuDeleteSecret, 53)  /* Delete secret */ \
  X(kColumnSafeName, 56)  /* Name */ \
  X(kColumnSafeSize, 57)  /* Size */ \
  X(kColumnSafeStoredSize, 58)  /* Stored size */ \
  X(kColumnSafeCreated, 59)  /* Created */ \
  X(kColumnSafeChanged, 60)  /* Changed */ \
  X(kColumnFolderName, 61)  /* Name */ \
  X(kColumnFolderSize, 62)  /* Size */ \
  X(kColumnFolderChanged, 63)  /* Changed */ \
  X(kMenuKeyStorage, 72)  /* Key storage... */ \
  X(kMenuSignature, 74)  /* Signature */ \
  X(kMenuCreateSignature, 75)  /* Create signature... */ \
  X(kMenuCheckSignature, 76)  /* Check signature... */ \
  X(kWarningCaption, 80)  /* Warning */ \
  X(kDontShowAgain, 81)  /* Don't show this message. */ \
  X(kMenuReadText, 82)  /* Read text from file... */ \
  X(kMenuWriteText, 83)  /* Write text to file... */ \
  X(kOneFileColumn, 84)  /* File in the secret */ \
  X(kColumnFileType, 85)  /* File type */ \
  X(kTrayShow, 86)  /* Show Kivora */ \
  X(kTrayExit, 87)  /* Exit */ \
  X(kMenuPasswordGenerator, 88)  /* Password generator... */ \
  X(kMenuClipboardCoder, 89)  /* Clipboard coder... */ \
  X(kMenuViewFile, 90)  /* View file */ \
  X(kNotACarrier, 91)  /* This file type cannot carry a secret. */ \
  X(kNoHelp, 92)  /* The help file was not found in the program's folder. */ \
  X(kHintNewSecret, 101)  /* New secret */ \
  X(kHintOpenSecret, 102)  /* Open secret */ \
  X(kHintSaveSecret, 103)  /* Save secret */ \
  X(kHintCut, 104)  /* Cut */ \
  X(kHintCopy, 105)  /* Copy */ \
  X(kHintPaste, 106)  /* Paste */ \
  X(kHintSelectAll, 107)  /* Select all */ \
  X(kHintFind, 108)  /* Find text */ \
  X(kHintNewFolder, 109)  /* New folder */ \
  X(kHintGetFolder, 110)  /* Get folder */ \
  X(kHintFolderProperties, 111)  /* Folder properties */ \
  X(kHintAddFile, 112)  /* Add file */ \
  X(kHintGetFile, 113)  /* Get file */ \
  X(kHintOpenOnDisk, 115)  /* Open the folder on disk */ \
  X(kHintAddFolder, 116)  /* Add folder */ \
  X(kHintInsertText, 117)  /* Insert text from a file */ \
  X(kHintSaveText, 118)  /* Save text to a file */ \
  X(kHintPutOneFile, 120)  /* Put a file into the secret */ \
  X(kHintGetOneFile, 121)  /* Get the file out of the secret */ \
  X(kHintViewFile, 122)  /* View file */ \
  X(kCancel, 302)  /* Cancel */ \
  X(kApply, 303)  /* Apply */ \
  X(kPassword, 601)  /* Password */ \
  X(kQuality, 604)  /* Quality */ \
  X(kConfirm, 605)  /* Confirm the password */ \
  X(kPasswordsDiffer, 611)  /* The password and its confirmation differ. Type them again. */ \
  X(kEmptyPassword, 616)  /* The key storage needs a password: an empty one cannot pro... */ \
  X(kAskSaveChanges, 800)  /* The secret has unsaved changes. Save them? */ \
  X(kReadOnly, 802)  /* Read only */ \
  X(kAskDeleteSecretFile, 803)  /* Delete the secret file? It cannot be restored. */ \
  X(kDeleting, 804)  /* Deleting the secret... */ \
  X(kDeleteFailed, 805)  /* The secret could not be deleted */ \
  X(kSaving, 809)  /* Saving the secret... */ \
  X(kPhysicalDeletion, 811)  /* Physical deletion */ \
  X(kPhysicalDeletionFilter, 812)  /* All files (*) */ \
  X(kAskPhysicalDeletion, 813)  /* The chosen files will be overwritten with zeros and delet... */ \
  X(kFilesWritten, 814)  /* The files were written to the disk. */ \
  X(kPhysicalDeletionDone, 815)  /* The files have been physically deleted. */ \
  X(kAskDeleteCarrierSecret, 819)  /* Remove the secret hidden in this file? The file itself st... */ \
  X(kErrNoMemory, 900)  /* There is not enough memory for this operation. */ \
  X(kErrNotFound, 901)  /* An object or value was not found: a component of Kivora m... */ \
  X(kErrNotAvailable, 902)  /* This operation is not available. */ \
  X(kErrAccessDenied, 903)  /* Access was denied. */ \
  X(kErrBadFormat, 904)  /* The data has an unknown or damaged format. */ \
  X(kErrWrongPassword, 905)  /* The password or key is wrong, or the data is too large. */ \
  X(kErrNewerVersion, 906)  /* The data was written by a version of Kivora this one cann... */ \
  X(kErrBadHeader, 907)  /* The header of the key or signature file is damaged. */ \
  X(kErrCannotOpen, 908)  /* The file cannot be opened. */ \
  X(kErrTruncated, 909)  /* The file ended before all of its data was read: it may be... */ \
  X(kErrCannotRead, 910)  /* The file cannot be read. */ \
  X(kErrCannotWrite, 911)  /* The file cannot be written: the disk may be full or write... */ \
  X(kErrBadDigest, 912)  /* The data is damaged: its stored digest does not match. */ \
  X(kErrAlreadyExists, 914)  /* The object already exists. */ \
  X(kStagingFolderRefused, 920)  /* The folder for temporary files cannot be used: */ \
  X(kStagingFolderLink, 921)  /* It is a symbolic link, which Kivora does not follow. */ \
  X(kStagingFolderOtherOwner, 922)  /* It belongs to another user. */ \
  X(kStagingFolderNotFolder, 923)  /* It is not a folder. */ \
  X(kErrFailed, 999)  /* The operation failed. */ \
  X(kMonthFirst, 1108)  /* January */ \
  X(kFebruary, 1109)  /* February */ \
  X(kMarch, 1110)  /* March */ \
  X(kApril, 1111)  /* April */ \
  X(kMay, 1112)  /* May */ \
  X(kJune, 1113)  /* June */ \
  X(kJuly, 1114)  /* July */ \
  X(kAugust, 1115)  /* August */ \
  X(kSeptember, 1116)  /* September */ \
  X(kOctober, 1117)  /* October */ \
  X(kNovember, 1118)  /* November */ \
  X(kDecember, 1119)  /* December */ \
  X(kYearSuffix, 1120)  /* (empty) */ \
  X(kProgramType, 1210)  /* Program */ \
  X(kUnknownType, 1211)  /* Unknown file type */ \
  X(kSelectFolder, 1500)  /* Select folder */ \
  X(kKeyStorageNote, 1600)  /* The key storage keeps your key pairs and the public keys... */ \
  X(kOpenKeyStorage, 1601)  /* Open Key Storage */ \
  X(kSetKeyStoragePassword, 1602)  /* Set key storage password */ \
  X(kKeyStorageQuery, 1603)  /* Type the password of your key storage. */ \
  X(kAboutCaption, 1800)  /* About Kivora */ \
  X(kAboutHtml, 1801)  /* Kivora 1.01 Kivora keeps your data secret: text messages,... */ \
  X(kStorageDamaged, 1900)  /* The key storage file is damaged or truncated. */ \
  X(kFileTooLarge, 1901)  /* The password is wrong, or the file is too large (2 GB or... */ \
  X(kStorageNewerVersion, 1902)  /* The key storage was written by a version of Kivora this o... */ \
  X(kStorageBadHeader, 1903)  /* The header of the key storage file is damaged. */ \
  X(kCannotOpenFile, 1904)  /* The file cannot be opened or created. */ \
  X(kReadFailed, 1905)  /* The file cannot be read, or it was read only in part. */ \
  X(kWriteFailed, 1906)  /* The file cannot be written, or it was written only in part. */ \
  X(kCarrierWarning, 2000)  /* Keep the carrier file as it is Your secret is now hidden... */ \
  X(kGeneratePasswordHint, 2209)  /* Generate a password */ \
  X(kViewerCaption, 2401)  /* Text viewer */ \
  X(kViewerSaveHint, 2402)  /* Save the text to a file */ \
  X(kViewerCopyHint, 2403)  /* Copy the whole text */ \
  X(kViewerExitHint, 2404)  /* Close the viewer */ \
  X(kViewerSaveTitle, 2405)  /* Save text */ \
  X(kViewerSaveFilter, 2406)  /* Text files (*.txt *.rtf);;All files (*) */ \
  X(kViewerSaveFailed, 2407)  /* The file could not be written. */ \
  X(kViewerSaved, 2408)  /* The file was saved. */ \
  X(kWipeSkipped, 2500)  /* These were not wiped (missing, a folder, a link or not an... */ \
  X(kWipeFailed, 2501)  /* A write failed, so these were kept: */ \
  X(kFileDoesNotExist, 2900)  /* This file does not exist: */

KIV_TEXT_IDS(KIV_DESKTOP_TEXTS, kDesktopTextIds)

}  // namespace kiv::txt
