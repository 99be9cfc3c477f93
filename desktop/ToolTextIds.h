// The numbers of the language texts of the key storage, signature, clipboard
// coder and options windows, written once as a list: it makes the constants
// and kToolTextIds (with the common texts of TextIds.h these windows show
// too) for the test over the shipped language file.
#pragma once
#include <cstdint>

#include "desktop/TextIdList.h"
#include "desktop/TextIds.h"

namespace kiv::txt {

#define KIV_TOOL_TEXTS(X) \
  X(kAddExtensionTitle, 73)  /* Extension to add */ \
  X(kExportPasswordTitle, 119)  /* Password of the exported key */ \
  X(kGostHash, 609)  /* GOST 34.11-94 */ \
  X(kLanguageChanged, 820)  /* The new language is used after Kivora starts again. */ \
  X(kHashLabel, 1107)  /* Hash */ \
  X(kOptionsCaption, 1200)  /* Environment options */ \
  X(kOptPageExtensions, 1201)  /* Extensions */ \
  X(kOptPageFont, 1202)  /* Font */ \
  X(kOptCompressedExtensions, 1203)  /* Files with these extensions are compressed before they ar... */ \
  X(kOptColumnExt, 1204)  /* Ext */ \
  X(kOptColumnDescription, 1205)  /* Description */ \
  X(kOptAdd, 1206)  /* Add */ \
  X(kOptClear, 1207)  /* Clear */ \
  X(kOptDelete, 1208)  /* Delete */ \
  X(kOptClose, 1209)  /* Close */ \
  X(kOptMessageEditor, 1212)  /* Message editor */ \
  X(kOptFontName, 1213)  /* Font name */ \
  X(kOptFontSize, 1214)  /* Size */ \
  X(kOptChooseFont, 1215)  /* Choose font... */ \
  X(kOptLanguage, 1216)  /* Language */ \
  X(kOptPageShell, 1218)  /* Shell */ \
  X(kOptShellCommands, 1219)  /* Add Kivora's commands to the file manager's menu */ \
  X(kOptAssociate, 1220)  /* Associate the extension with Kivora */ \
  X(kOptSystemTray, 1221)  /* Minimize Kivora to system tray icon */ \
  X(kOptMinimizedStart, 1222)  /* Minimize Kivora after startup */ \
  X(kKeyStorageCaption, 1700)  /* Key Storage */ \
  X(kPrivateKeys, 1701)  /* Private Keys */ \
  X(kPublicKeys, 1702)  /* Public Keys */ \
  X(kKeyColumnName, 1703)  /* Name */ \
  X(kKeyColumnCreated, 1704)  /* Created */ \
  X(kKeyBits, 1705)  /* Bits */ \
  X(kMenuCreatePrivateKey, 1706)  /* Create Private Key */ \
  X(kMenuLoadKey, 1707)  /* Load Key */ \
  X(kMenuSaveKey, 1708)  /* Save Key */ \
  X(kMenuDeleteKey, 1709)  /* Delete */ \
  X(kRsaKeyParamsCaption, 1710)  /* RSA key parameters */ \
  X(kOwnerName, 1711)  /* Name */ \
  X(kOwnerSecondName, 1712)  /* Second name */ \
  X(kOwnerCountry, 1713)  /* Country */ \
  X(kOwnerCity, 1714)  /* City */ \
  X(kNewStoragePasswordTitle, 1715)  /* New key storage password */ \
  X(kStoragePasswordChanged, 1716)  /* The key storage password has been changed. */ \
  X(kStoragePasswordNotChanged, 1717)  /* The key storage password could not be changed. */ \
  X(kChangePassword, 1718)  /* Change password */ \
  X(kSaveKeyPairTitle, 1719)  /* Save key pair */ \
  X(kKeyFilter, 1720)  /* Kivora Key|*.kvk */ \
  X(kKeyPairCreateFailed, 1721)  /* The key pair could not be created. */ \
  X(kKeySaved, 1722)  /* The key has been saved. */ \
  X(kKeySaveFailed, 1723)  /* The key could not be saved. */ \
  X(kSavePublicKeyTitle, 1724)  /* Save public key */ \
  X(kLoadKeyTitle, 1725)  /* Load key */ \
  X(kKeyLoaded, 1726)  /* The key has been loaded into the key storage. */ \
  X(kKeyLoadFailed, 1727)  /* The key could not be loaded. */ \
  X(kAskDeletePublicKey, 1728)  /* Delete this public key? */ \
  X(kAskDeleteKeyPair, 1729)  /* Delete this key pair? Secrets sealed to it can no longer... */ \
  X(kCreatingKeyPair, 1730)  /* Creating the key pair, please wait... */ \
  X(kMenuSavePublicComponent, 1734)  /* Save public component */ \
  X(kCreateSignatureCaption, 1735)  /* Create signature */ \
  X(kSignatureFileLabel, 1736)  /* Signature file */ \
  X(kCreateSignatureButton, 1737)  /* Create signature */ \
  X(kSignatureFileTitle, 1738)  /* Signature file */ \
  X(kSignatureFilter, 1739)  /* Kivora Signature|*.kvg */ \
  X(kNoKeyPairToSign, 1740)  /* Choose a key pair to sign with (the key storage holds non... */ \
  X(kSigningFile, 1741)  /* Signing the file, please wait... */ \
  X(kSignatureCreated, 1742)  /* The signature has been created. */ \
  X(kCheckSignatureCaption, 1743)  /* Check signature */ \
  X(kOpenSignatureTitle, 1744)  /* Open signature file */ \
  X(kSignatureFileRow, 1745)  /* Signature file */ \
  X(kSignedFileRow, 1746)  /* Signed file */ \
  X(kSignedOnRow, 1747)  /* Signed on */ \
  X(kCheckButton, 1748)  /* Check */ \
  X(kChooseSignedFileTitle, 1749)  /* Choose the signed file */ \
  X(kSignatureReportLabel, 1750)  /* Signature */ \
  X(kFileReportLabel, 1751)  /* File */ \
  X(kSignatureMatches, 1752)  /* The file matches its signature. */ \
  X(kSignatureDiffers, 1753)  /* The signature does not confirm this file: the file differ... */ \
  X(kSignerKeyMissing, 1754)  /* The key that made this signature is not in the key storage. */ \
  X(kSignKeyLabel, 1755)  /* Key */ \
  X(kSignHashLabel, 1756)  /* Hash */ \
  X(kKeyPairCreated, 1757)  /* The key pair has been created. */ \
  X(kMenuExportPgp, 1758)  /* Export to PGP format */ \
  X(kMenuImportPgp, 1759)  /* Import from PGP format */ \
  X(kMenuExportPublicPgp, 1760)  /* Export public component to PGP format */ \
  X(kHintCreateKeyPair, 1761)  /* Create a key pair */ \
  X(kHintLoadKeyFile, 1762)  /* Load a key file */ \
  X(kHintSaveKey, 1763)  /* Save the key to a file */ \
  X(kHintSavePublicComponent, 1764)  /* Save the public component */ \
  X(kHintImportPgp, 1765)  /* Import an OpenPGP key */ \
  X(kHintExportPgp, 1766)  /* Export to OpenPGP format */ \
  X(kHintExportPublicPgp, 1767)  /* Export the public component to OpenPGP format */ \
  X(kPgpKeyFilter, 1768)  /* OpenPGP key|*.txt;*.asc|All files|* */ \
  X(kExportPgpTitle, 1769)  /* Export OpenPGP key */ \
  X(kImportPgpTitle, 1770)  /* Import OpenPGP key */ \
  X(kPgpKey, 1771)  /* OpenPGP key */ \
  X(kPgpKeyImported, 1772)  /* The OpenPGP key has been imported. */ \
  X(kPublicKey, 1773)  /* Public key */ \
  X(kPrivateKey, 1774)  /* Private key */ \
  X(kKeyCreated, 1775)  /* Created */ \
  X(kAskKeyOwner, 1776)  /* Who owns this key? The names are kept with it in the key... */ \
  X(kPgpKeyPassword, 1777)  /* Password of the OpenPGP key */ \
  X(kKeyFilePassword, 1778)  /* Password of the key file */ \
  X(kCoderCaption, 2301)  /* Clipboard coder */ \
  X(kCoderPassword, 2302)  /* Password */ \
  X(kCoderEncode, 2303)  /* Encode */ \
  X(kCoderEncodeHint, 2304)  /* Encrypt the text and put it on the clipboard */ \
  X(kCoderDecode, 2305)  /* Decode */ \
  X(kCoderDecodeHint, 2306)  /* Decrypt the text on the clipboard into the window */ \
  X(kCoderEncoding, 2307)  /* Encoding */ \
  X(kCoderDecoding, 2308)  /* Decoding */ \
  X(kCoderNoText, 2309)  /* The clipboard holds no text. */ \
  X(kCoderEncoded, 2310)  /* The coded text is on the clipboard: paste it where it is... */ \
  X(kCoderDecoded, 2311)  /* The text from the clipboard is decoded above. */

KIV_TEXT_IDS(KIV_TOOL_TEXTS, kToolTextIds, kClose, kFileLabel, kProgramType, kUnknownType)

}  // namespace kiv::txt
