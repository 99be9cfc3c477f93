// The numbers of the language texts of the safe commands, the replace
// confirmation and the folder properties; kSafeTextIds lists each of them
// for the test over the shipped English file.
#pragma once
#include <cstdint>

#include "desktop/TextIds.h"

namespace kiv::txt {

inline constexpr int32_t kNewFolder = 64;  // New folder
inline constexpr int32_t kRenameFolder = 65;  // Rename folder
inline constexpr int32_t kAskDeleteItems = 66;  // Delete the selected files and folders from the safe?
inline constexpr int32_t kDeleteItems = 67;  // Delete
inline constexpr int32_t kAddFiles = 68;  // Add files to the safe
inline constexpr int32_t kAddFilesFilter = 69;  // All files (*)
inline constexpr int32_t kRenameFile = 70;  // Rename file
inline constexpr int32_t kGetFiles = 71;  // Get files from the safe
inline constexpr int32_t kBadFolderName = 808;  // This folder name cannot be used.
inline constexpr int32_t kBadFileName = 810;  // This file name cannot be used.
inline constexpr int32_t kNothingSelected = 818;  // Nothing is selected.
inline constexpr int32_t kReplaceFileCaption = 1300;  // Replace the file?
inline constexpr int32_t kReplaceIncoming = 1301;  // Incoming file
inline constexpr int32_t kReplaceIncomingChanged = 1302;  // Changed
inline constexpr int32_t kReplaceIncomingSize = 1303;  // Size
inline constexpr int32_t kReplaceExisting = 1304;  // Existing file
inline constexpr int32_t kReplaceExistingChanged = 1305;  // Changed
inline constexpr int32_t kReplaceExistingSize = 1306;  // Size
inline constexpr int32_t kReplaceYes = 1307;  // Yes
inline constexpr int32_t kReplaceYesAll = 1308;  // Yes All
inline constexpr int32_t kReplaceNo = 1309;  // No
inline constexpr int32_t kReplaceNoAll = 1310;  // No All
inline constexpr int32_t kReplaceCancel = 1311;  // Cancel
inline constexpr int32_t kFolderPropsCaption = 1400;  // Folder properties
inline constexpr int32_t kFolderPropPath = 1401;  // Path
inline constexpr int32_t kFolderPropFolders = 1402;  // Folders
inline constexpr int32_t kFolderPropFiles = 1403;  // Files
inline constexpr int32_t kFolderPropSize = 1404;  // Size
inline constexpr int32_t kFolderPropStoredSize = 1405;  // Stored size
inline constexpr int32_t kUnsafeNames = 2510;  // These names cannot be written to disk, so they were left...
// What a batch in or out of a safe did not write, and why.
inline constexpr int32_t kNotAllWritten = 2700;  // %1 of %2 files were not written to the disk.
inline constexpr int32_t kNotAllAdded = 2701;  // %1 of %2 files were not added to the safe.
inline constexpr int32_t kKeptOnDisk = 2702;  // You chose to keep these files on the disk:
inline constexpr int32_t kKeptInSafe = 2703;  // You chose to keep these files in the safe:
inline constexpr int32_t kNotTaken = 2704;  // These names cannot be taken into the safe:
inline constexpr int32_t kCouldNotWrite = 2705;  // These could not be written:
inline constexpr int32_t kNotReached = 2706;  // The batch was stopped before these:
inline constexpr int32_t kAndMore = 2707;  // ... and %1 more
inline constexpr int32_t kWhyReservedName = 2708;  // the name is empty, "." or ".."
inline constexpr int32_t kWhyBadCharacter = 2709;  // the name holds a slash, a backslash or a NUL byte
inline constexpr int32_t kWhyDuplicate = 2710;  // the same name as an entry before it in its folder
inline constexpr int32_t kWhyNameTooLong = 2711;  // the name is longer than the file system there takes
inline constexpr int32_t kWhyLinkInPlace = 2712;  // a symbolic link stands where the folder would go...
inline constexpr int32_t kWhyNotAFolder = 2713;  // a file stands where the folder would go...
inline constexpr int32_t kWhyFolderInPlace = 2714;  // a folder stands where the file would go
inline constexpr int32_t kWhyTooLarge = 2715;  // the file there is 4 GiB or larger and is never replaced
inline constexpr int32_t kWhyCaseTwin = 2716;  // this batch added a name that differs only in letter case
inline constexpr int32_t kWhySystem = 2717;  // the file system refused it (%1)
inline constexpr int32_t kFilesInFolder = 2718;  // folder, files in it: %1
inline constexpr int32_t kSafeEntriesLeftOut = 2719;  // Some entries of this safe cannot be shown here...

// The texts this part of the program shows, for the test over the
// shipped language files.
inline constexpr int32_t kSafeTextIds[] = {
    kClose, kNewFolder, kRenameFolder, kAskDeleteItems, kDeleteItems, kAddFiles, kAddFilesFilter,
    kRenameFile, kGetFiles, kCancel, kApply, kBadFolderName, kBadFileName, kFilesWritten,
    kNothingSelected, kUnsafeNames, kNotAllWritten, kNotAllAdded, kKeptOnDisk, kKeptInSafe,
    kNotTaken, kCouldNotWrite, kNotReached, kAndMore, kWhyReservedName, kWhyBadCharacter,
    kWhyDuplicate, kWhyNameTooLong, kWhyLinkInPlace, kWhyNotAFolder, kWhyFolderInPlace,
    kWhyTooLarge, kWhyCaseTwin, kWhySystem, kFilesInFolder, kSafeEntriesLeftOut, kReplaceFileCaption, kReplaceIncoming, kReplaceIncomingChanged,
    kReplaceIncomingSize, kReplaceExisting, kReplaceExistingChanged, kReplaceExistingSize,
    kReplaceYes, kReplaceYesAll, kReplaceNo, kReplaceNoAll, kReplaceCancel, kFolderPropsCaption,
    kFolderPropPath, kFolderPropFolders, kFolderPropFiles, kFolderPropSize, kFolderPropStoredSize,
    kSelectFolder,
};

}  // namespace kiv::txt
