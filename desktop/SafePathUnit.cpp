/*
 * Qt-facing helpers for the safe view: they turn safe paths into shown text, decide whether a drag
 * inside the safe may drop on a folder, format the size cells, and read the compressed-extension
 * list from the configuration.
 */
#include "desktop/SafePathUnit.h"

#include <algorithm>

#include "desktop/CommonUnit.h"
#include "desktop/zk5Base.hpp"

namespace kiv {

QString ShownSafePath(const std::string& path) {
  return QString::fromStdString(path).replace(QChar(kSafeSeparator), QChar('/'));
}

bool DragAccepted(const std::string& current, const std::vector<std::string>& draggedFolders,
                  const std::string& target) {
  if (SameSafeFolder(current, target)) return false;
  // Refused when the target is a dragged folder or lies inside one, so no folder is dropped into
  // its own subtree.
  return std::none_of(draggedFolders.begin(), draggedFolders.end(), [&](const std::string& name) {
    return SafeFolderWithin(target, SafeJoin(current, name));
  });
}

QString StoredCell(uint64_t size, uint64_t stored) {
  // A whole percent, rounded down, and 0 when size is 0: size 1000 with stored 333 gives 33%.
  const uint64_t ratio = size == 0 ? 0 : stored * 100 / size;
  return FormatGroupedNumber(static_cast<int64_t>(stored)) + " (" + QString::number(ratio) + "%)";
}

QString SizeCell(uint64_t size, uint64_t stored, bool compressed) {
  QString cell = FormatGroupedNumber(static_cast<int64_t>(size));
  if (compressed)
    cell += " (" + QString::number(size == 0 ? 0 : stored * 100 / size) + "%)";
  return cell;
}

std::vector<std::string> CompressedExtensions(zk::IAppParam* params) {
  std::vector<std::string> out;
  int32_t count = 0;
  if (!params || params->GetInt("count_of_arc_ext", &count) != zk::kOk) return out;
  for (int32_t i = 0; i < count; ++i) {
    HeldString v;
    const std::string name = "arc_ext_" + std::to_string(i);
    // Entries that cannot be read or are empty are skipped, so the list may be shorter than the
    // count.
    if (params->GetString(name.c_str(), &v) == zk::kOk && v && *v) out.push_back(v.Str());
  }
  return out;
}

}  // namespace kiv
