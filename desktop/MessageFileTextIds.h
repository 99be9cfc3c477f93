// The texts of the message and one-file commands, written once as a list:
// it makes the constants and kMessageFileTextIds (with the common texts
// these commands show too), which a test finds in the shipped English file.
#pragma once
#include <cstdint>

#include "desktop/TextIdList.h"
#include "desktop/TextIds.h"

namespace kiv::txt {

#define KIV_MESSAGE_FILE_TEXTS(X) \
  X(kOneFileOpenTitle, 78)  /* Choose the file to put into the secret */ \
  X(kNotCompressed, 807)  /* not compressed */ \
  X(kNoMemory, 1907)  /* There is not enough memory for this file. */ \
  X(kReadTextTitle, 2100)  /* Read text from a file */ \
  X(kTextFilter, 2101)  /* Text files (*.txt);;All files (*) */ \
  X(kWriteSelectionTitle, 2102)  /* Write the selected text to a file */ \
  X(kWriteTextTitle, 2103)  /* Write the message to a file */ \
  X(kTextWritten, 2104)  /* The text was written to the file. */ \
  X(kFindWhat, 2105)  /* Find what: */ \
  X(kReplaceWith, 2106)  /* Replace with: */ \
  X(kMatchCase, 2107)  /* Match case */ \
  X(kFindNext, 2108)  /* Find next */ \
  X(kReplaceButton, 2109)  /* Replace */ \
  X(kReplaceAllButton, 2110)  /* Replace all */ \
  X(kFindCaption, 2111)  /* Find */ \
  X(kReplaceCaption, 2112)  /* Replace */ \
  X(kNoFileYet, 2532)  /* No file was put into the new secret, so it holds none yet... */

KIV_TEXT_IDS(KIV_MESSAGE_FILE_TEXTS, kMessageFileTextIds, kFilesWritten, kProgramType, kUnknownType, kFileTooLarge, kCannotOpenFile, kReadFailed, kWriteFailed, kCancel)

}  // namespace kiv::txt
