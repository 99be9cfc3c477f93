// What the program says of a carrier file it cannot use, and of a carrier
// too small for the secret: one text for each refused variant the engine
// recognises (kiv.ICarrierCheck), one for each format's other refusals,
// and one for each kind of carrier that is too small. All in the desktop's
// English file: the list makes the constants and kCarrierTextIds, which a
// test looks up there.
#pragma once
#include <cstdint>

#include "desktop/TextIdList.h"
#include "kvSafeDriver.h"
#include "zk5Steg.h"

namespace kiv::txt {

#define KIV_CARRIER_TEXTS(X) \
  X(kRefusedJpegExif, 2600)  /* This JPEG starts with camera (EXIF) data... */ \
  X(kRefusedJpegXmp, 2601)  /* This JPEG starts with XMP metadata... */ \
  X(kRefusedJpegNoJfif, 2602)  /* This JPEG has no JFIF header at its start... */ \
  X(kRefusedJpeg, 2603)  /* This file is not a JPEG picture that Kivora can read... */ \
  X(kRefusedWaveExtensible, 2604)  /* This WAVE sound is stored in the extensible... */ \
  X(kRefusedWaveFloat, 2605)  /* This WAVE sound stores its samples as floating-point... */ \
  X(kRefusedWaveAdpcm, 2606)  /* This WAVE sound is compressed with ADPCM... */ \
  X(kRefusedWaveManyChannels, 2607)  /* This WAVE sound has more than two channels... */ \
  X(kRefusedWaveCompressed, 2608)  /* This WAVE sound is compressed... */ \
  X(kRefusedWave, 2609)  /* This file is not a WAVE sound that Kivora can read... */ \
  X(kRefusedZipDataDescriptor, 2610)  /* This ZIP archive keeps the sizes of its entries... */ \
  X(kRefusedZip64, 2611)  /* This is a ZIP64 archive... */ \
  X(kRefusedZip, 2612)  /* This file is not a ZIP archive that Kivora can read... */ \
  X(kRefusedBmpRle, 2613)  /* This BMP picture is compressed (RLE)... */ \
  X(kRefusedBmpBitFields, 2614)  /* This BMP picture stores its colours with bit-field masks... */ \
  X(kRefusedBmpPalette, 2615)  /* This BMP picture uses a colour palette... */ \
  X(kRefusedBmpTopDown, 2616)  /* This BMP picture is stored top row first... */ \
  X(kRefusedBmp, 2617)  /* This file is not a BMP picture that Kivora can read... */ \
  X(kRefusedPngAfterEnd, 2618)  /* This PNG picture has other data after its end... */ \
  X(kRefusedPng, 2619)  /* This file is not a PNG picture that Kivora can read... */ \
  X(kRefusedTextUtf16, 2620)  /* This text is stored as UTF-16... */ \
  X(kRefusedTextControl, 2621)  /* This file holds control characters... */ \
  X(kRefusedText, 2622)  /* This file is not a plain text that Kivora can read... */ \
  X(kRefusedGif, 2623)  /* This file is not a GIF picture that Kivora can read... */ \
  X(kRefusedMp3, 2624)  /* This file is not an MP3 sound that Kivora can read... */ \
  X(kPictureTooSmall, 2640)  /* The picture holds %1 bytes; this secret needs %2... */ \
  X(kSoundTooSmall, 2641)  /* The sound holds %1 bytes; this secret needs %2... */ \
  X(kTextTooSmall, 2642)  /* The text holds %1 bytes; this secret needs %2... */ \
  X(kArchiveTooSmall, 2643)  /* The archive holds %1 bytes; this secret needs %2... */

KIV_TEXT_IDS(KIV_CARRIER_TEXTS, kCarrierTextIds)

}  // namespace kiv::txt

namespace kiv {

// One row a refused carrier: the carrier format, the variant the engine
// recognised (kCarrierNotRecognised: any other refusal of that format) and
// the text that says what is not supported and what to do instead. A new
// variant is one row here and one text.
struct CarrierRefusalRow {
  int32_t format;
  int32_t variant;
  int32_t text;
};

inline constexpr CarrierRefusalRow kCarrierRefusals[] = {
    {zk::kFormatJPEG, zk::kJpegExifFirst, txt::kRefusedJpegExif},
    {zk::kFormatJPEG, zk::kJpegXmpFirst, txt::kRefusedJpegXmp},
    {zk::kFormatJPEG, zk::kJpegNoJfif, txt::kRefusedJpegNoJfif},
    {zk::kFormatJPEG, zk::kCarrierNotRecognised, txt::kRefusedJpeg},
    {zk::kFormatWAVE, zk::kWaveExtensible, txt::kRefusedWaveExtensible},
    {zk::kFormatWAVE, zk::kWaveFloat, txt::kRefusedWaveFloat},
    {zk::kFormatWAVE, zk::kWaveAdpcm, txt::kRefusedWaveAdpcm},
    {zk::kFormatWAVE, zk::kWaveManyChannels, txt::kRefusedWaveManyChannels},
    {zk::kFormatWAVE, zk::kWaveCompressed, txt::kRefusedWaveCompressed},
    {zk::kFormatWAVE, zk::kCarrierNotRecognised, txt::kRefusedWave},
    {zk::kFormatZIP, zk::kZipDataDescriptor, txt::kRefusedZipDataDescriptor},
    {zk::kFormatZIP, zk::kZip64, txt::kRefusedZip64},
    {zk::kFormatZIP, zk::kCarrierNotRecognised, txt::kRefusedZip},
    {zk::kFormatBMP, zk::kBmpRle, txt::kRefusedBmpRle},
    {zk::kFormatBMP, zk::kBmpBitFields, txt::kRefusedBmpBitFields},
    {zk::kFormatBMP, zk::kBmpPalette, txt::kRefusedBmpPalette},
    {zk::kFormatBMP, zk::kBmpTopDown, txt::kRefusedBmpTopDown},
    {zk::kFormatBMP, zk::kCarrierNotRecognised, txt::kRefusedBmp},
    {zk::kFormatPNG, zk::kPngAfterEnd, txt::kRefusedPngAfterEnd},
    {zk::kFormatPNG, zk::kCarrierNotRecognised, txt::kRefusedPng},
    {zk::kFormatText, zk::kTextUtf16, txt::kRefusedTextUtf16},
    {zk::kFormatText, zk::kTextControl, txt::kRefusedTextControl},
    {zk::kFormatText, zk::kCarrierNotRecognised, txt::kRefusedText},
    {zk::kFormatGIF, zk::kCarrierNotRecognised, txt::kRefusedGif},
    {zk::kFormatMP3, zk::kCarrierNotRecognised, txt::kRefusedMp3},
};

// The too-small sentence by carrier kind (CarrierKind of zk5Steg.h).
struct CarrierKindText {
  int32_t kind;
  int32_t text;
};

inline constexpr CarrierKindText kCarrierTooSmall[] = {
    {zk::kCarrierImage, txt::kPictureTooSmall},
    {zk::kCarrierSound, txt::kSoundTooSmall},
    {zk::kCarrierText, txt::kTextTooSmall},
    {zk::kCarrierArchive, txt::kArchiveTooSmall},
};

}  // namespace kiv
