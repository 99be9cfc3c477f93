// The carrier formats: one row for each medium a secret can be kept in.
// A row gives the format number stored in a secret's parameters, the
// carrier class the engine creates for it, the file extensions that choose
// it, the container kind the new-secret wizard offers it under, and the
// desktop's file-dialog texts of that kind. The engine and the desktop
// program take all of this from here: adding a carrier is its carrier
// class, a row here, its texts and its tests.
#pragma once
#include <cstdint>
#include <string_view>

#include "kvSafeDriver.h"
#include "zk5Clsid.h"

namespace zk {

// The container kinds of the new-secret wizard's container page.
enum ContainerKind : int32_t {
  kContainerSecretFile = 1,
  kContainerPicture = 2,
  kContainerSound = 3,
  kContainerDocument = 4,
  kContainerArchive = 5,
};

struct CarrierFormatRow {
  int32_t format;               // CarrierFormat
  const char* classId;          // the carrier class; null for the plain secret file
  std::string_view extensions;  // lower case, blank-separated, in the dialogs' order
  int32_t kind;                 // ContainerKind
  int32_t titleText;            // desktop text id: title of the dialog that chooses the file
  int32_t filterText;           // desktop text id: that dialog's filter (it lists the kind's extensions)
};

// By container kind, in the order the open dialog's filter (desktop text
// 701) lists the extensions. An extension names one row only.
inline constexpr CarrierFormatRow kCarrierFormats[] = {
    {kFormatSecretFile, nullptr, "kvs", kContainerSecretFile, 500, 501},
    {kFormatBMP, id::StegBMP, "bmp", kContainerPicture, 505, 502},
    {kFormatPNG, id::StegPNG, "png", kContainerPicture, 505, 502},
    {kFormatJPEG, id::StegJPEG, "jpg jpeg", kContainerPicture, 505, 502},
    {kFormatGIF, id::StegGIF, "gif", kContainerPicture, 505, 502},
    {kFormatWAVE, id::StegWAVE, "wav", kContainerSound, 506, 503},
    {kFormatMP3, id::StegMP3, "mp3", kContainerSound, 506, 503},
    {kFormatText, id::StegText, "txt", kContainerDocument, 507, 504},
    {kFormatZIP, id::StegZIP, "zip", kContainerArchive, 508, 509},
};

// The row of a format; null for a number no row has.
constexpr const CarrierFormatRow* CarrierFormatOf(int32_t format) {
  for (const CarrierFormatRow& r : kCarrierFormats)
    if (r.format == format) return &r;
  return nullptr;
}

// True when the row lists the extension (without its dot, any case).
constexpr bool CarrierHasExtension(const CarrierFormatRow& row, std::string_view extension) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  std::string_view rest = row.extensions;
  while (!rest.empty()) {
    const size_t end = rest.find(' ');
    const std::string_view word = rest.substr(0, end);
    if (word.size() == extension.size()) {
      bool same = true;
      for (size_t i = 0; i < word.size() && same; ++i) same = word[i] == lower(extension[i]);
      if (same) return true;
    }
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return false;
}

// The row an extension (without its dot, any case) chooses; null for none.
constexpr const CarrierFormatRow* CarrierFormatOfExtension(std::string_view extension) {
  for (const CarrierFormatRow& r : kCarrierFormats)
    if (CarrierHasExtension(r, extension)) return &r;
  return nullptr;
}

// The first row of a container kind (its dialog texts); null for none.
constexpr const CarrierFormatRow* FirstCarrierFormatOfKind(int32_t kind) {
  for (const CarrierFormatRow& r : kCarrierFormats)
    if (r.kind == kind) return &r;
  return nullptr;
}

// The row of a container kind that has one format only; null otherwise.
constexpr const CarrierFormatRow* OnlyCarrierFormatOfKind(int32_t kind) {
  const CarrierFormatRow* only = nullptr;
  for (const CarrierFormatRow& r : kCarrierFormats) {
    if (r.kind != kind) continue;
    if (only) return nullptr;
    only = &r;
  }
  return only;
}

}  // namespace zk
