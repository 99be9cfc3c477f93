// The content commands' rules that speak Qt: drag targets inside a safe,
// the size and ratio cell and the compressed-extensions list as the
// configuration holds it. The plain path and name rules are SafePathRules.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <QString>

#include "desktop/SafePathRules.h"
#include "zk5script.h"

namespace kiv {

// The only format a drag inside the safe offers: no URL list, so the drop
// target for files from outside never takes it.
inline constexpr char kSafeItemsMime[] = "application/x-kivora-safe-items";

// A safe path as the window shows it: with this desktop's "/" between the
// names ("\Letters\2026" shows as "/Letters/2026"); the safe itself keeps
// its "\".
QString ShownSafePath(const std::string& path);

// Dragging selected items of the current folder onto a tree node: taken
// when the node's folder differs from the current folder and lies in none
// of the dragged folders' subtrees.
bool DragAccepted(const std::string& current, const std::vector<std::string>& draggedFolders,
                  const std::string& target);

// The size cell: grouped size, and for a compressed entry " (ratio%)".
QString SizeCell(uint64_t size, uint64_t stored, bool compressed);
// The stored-size row of the one-file view: " (0%)" for size 0.
QString StoredCell(uint64_t size, uint64_t stored);

// The extensions stored compressed, as the configuration lists them:
// "count_of_arc_ext" entries (none when missing) named "arc_ext_0",
// "arc_ext_1" ...; empty entries are left out.
std::vector<std::string> CompressedExtensions(zk::IAppParam* params);

}  // namespace kiv
