// The numbers of the language texts of the safe commands, the replace
// confirmation and the folder properties, written once as a list: it makes
// the constants and kSafeTextIds (with the common texts the safe shows too)
// for the test over the shipped English file.
#pragma once
#include <cstdint>

#include "desktop/TextIdList.h"
#include "desktop/TextIds.h"

namespace kiv::txt {

#define KIV_SAFE_TEXTS(X) \
  X(kNewFolder, 64)  /* New folder */ \
  X(kRenameFolder, 65)  /* Rename folder */ \
  X(kAskDeleteItems, 66)  /* Delete the selected files and folders from the safe? */ \
  X(kDeleteItems, 67)  /* Delete */ \
  X(kAddFiles, 68)  /* Add files to the safe */ \
  X(kAddFilesFilter, 69)  /* All files (*) */ \
  X(kRenameFile, 70)  /* Rename file */ \
  X(kGetFiles, 71)  /* Get files from the safe */ \
  X(kBadFolderName, 808)  /* This folder name cannot be used. */ \
  X(kBadFileName, 810)  /* This file name cannot be used. */ \
  X(kNothingSelected, 818)  /* Nothing is selected. */ \
  X(kReplaceFileCaption, 1300)  /* Replace the file? */ \
  X(kReplaceIncoming, 1301)  /* Incoming file */ \
  X(kReplaceIncomingChanged, 1302)  /* Changed */ \
  X(kReplaceIncomingSize, 1303)  /* Size */ \
  X(kReplaceExisting, 1304)  /* Existing file */ \
  X(kReplaceExistingChanged, 1305)  /* Changed */ \
  X(kReplaceExistingSize, 1306)  /* Size */ \
  X(kReplaceYes, 1307)  /* Yes */ \
  X(kReplaceYesAll, 1308)  /* Yes All */ \
  X(kReplaceNo, 1309)  /* No */ \
  X(kReplaceNoAll, 1310)  /* No All */ \
  X(kReplaceCancel, 1311)  /* Cancel */ \
  X(kFolderPropsCaption, 1400)  /* Folder properties */ \
  X(kFolderPropPath, 1401)  /* Path */ \
  X(kFolderPropFolders, 1402)  /* Folders */ \
  X(kFolderPropFiles, 1403)  /* Files */ \
  X(kFolderPropSize, 1404)  /* Size */ \
  X(kFolderPropStoredSize, 1405)  /* Stored size */ \
  X(kUnsafeNames, 2510)  /* These names cannot be written to disk, so they were left... */ \
  /* What a batch in or out of a safe did not write, and why. */ \
  X(kNotAllWritten, 2700)  /* %1 of %2 files were not written to the disk. */ \
  X(kNotAllAdded, 2701)  /* %1 of %2 files were not added to the safe. */ \
  X(kKeptOnDisk, 2702)  /* You chose to keep these files on the disk: */ \
  X(kKeptInSafe, 2703)  /* You chose to keep these files in the safe: */ \
  X(kNotTaken, 2704)  /* These names cannot be taken into the safe: */ \
  X(kCouldNotWrite, 2705)  /* These could not be written: */ \
  X(kNotReached, 2706)  /* The batch was stopped before these: */ \
  X(kAndMore, 2707)  /* ... and %1 more */ \
  X(kWhyReservedName, 2708)  /* the name is empty, "." or ".." */ \
  X(kWhyBadCharacter, 2709)  /* the name holds a slash, a backslash or a NUL byte */ \
  X(kWhyDuplicate, 2710)  /* the same name as an entry before it in its folder */ \
  X(kWhyNameTooLong, 2711)  /* the name is longer than the file system there takes */ \
  X(kWhyLinkInPlace, 2712)  /* a symbolic link stands where the folder would go... */ \
  X(kWhyNotAFolder, 2713)  /* a file stands where the folder would go... */ \
  X(kWhyFolderInPlace, 2714)  /* a folder stands where the file would go */ \
  X(kWhyTooLarge, 2715)  /* the file there is 4 GiB or larger and is never replaced */ \
  X(kWhyCaseTwin, 2716)  /* this batch added a name that differs only in letter case */ \
  X(kWhySystem, 2717)  /* the file system refused it (%1) */ \
  X(kFilesInFolder, 2718)  /* folder, files in it: %1 */ \
  X(kSafeEntriesLeftOut, 2719)  /* Some entries of this safe cannot be shown here... */

KIV_TEXT_IDS(KIV_SAFE_TEXTS, kSafeTextIds, kClose, kCancel, kApply, kFilesWritten, kSelectFolder)

}  // namespace kiv::txt
