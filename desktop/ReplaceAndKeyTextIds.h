// The numbers of the language texts that ask before a file is replaced and
// that say why a key storage, key file or coded text did not open, or why
// the OpenPGP commands are off. A test finds every one in the shipped
// English language file.
#pragma once
#include <cstdint>

namespace kiv::txt {

inline constexpr int32_t kReplaceFileQuestion = 2800;  // This file exists already:
inline constexpr int32_t kReplaceFileWarning = 2801;  // Replace it? What it holds now will be lost.
inline constexpr int32_t kSignatureIsSignedFile = 2802;  // The signature cannot be written over the file it signs...
inline constexpr int32_t kStoragePasswordWrong = 2803;  // The password does not open the key storage. Type it again.
inline constexpr int32_t kCoderPasswordWrong = 2804;  // The password does not open the coded text.
inline constexpr int32_t kOpenPgpMissing = 2805;  // OpenPGP keys cannot be imported or exported: the OpenPGP...
inline constexpr int32_t kKeyFileUnreadable = 2806;  // The key file cannot be read.
inline constexpr int32_t kNotAKeyFile = 2807;  // This file is not a Kivora key file, or it is damaged.
inline constexpr int32_t kKeyFileDamaged = 2808;  // The key file is damaged: its content does not match its check.
inline constexpr int32_t kKeyFilePasswordWrong = 2809;  // The password does not open this key file. Type it again.
inline constexpr int32_t kKeyFileNeedsPassword = 2810;  // This key file needs a password, or it is damaged...

}  // namespace kiv::txt
