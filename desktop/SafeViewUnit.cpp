/*
 * Shows the open safe's current folder as a flat list and all its folders as a tree, and turns
 * clicks, keys and drags on them into safe commands. Both widgets keep each entry's kind and exact
 * name bytes in item data roles, so later commands never depend on the displayed caption.
 * kvTSafeView is created once per owner window by SafeView. It watches the list, the list's
 * viewport and the tree's viewport through eventFilter. Each navigation changes the safe's current
 * folder and then calls Refresh, which rebuilds the list and reconciles the tree in place. A drag
 * carries the source folder and the items in a private MIME format, and a drop on a tree node is
 * accepted only when that source folder is still the one shown.
 */
#include "desktop/SafeViewUnit.h"

#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <utility>

#include "ToolkitObject.h"
#include "desktop/CommonUnit.h"
#include "desktop/ExplorerExtUnit.h"
#include "desktop/MainViews.h"
#include "desktop/OpenSecret.h"
#include "desktop/SafeCommandsUnit.h"
#include "desktop/SafePathUnit.h"
#include "desktop/zk5Base.hpp"

namespace kiv {

namespace {

// Holds the SafeItemKind as an int, which Kind casts back.
constexpr int kKindRole = Qt::UserRole;
// The entry's name as the engine's bytes: the caption is for the eye only,
// and a name that is not UTF-8 would not come back from it.
constexpr int kNameRole = Qt::UserRole + 1;

// Sets both the caption and the byte copy, so Name returns the engine's bytes even when
// SafeNameText had to change the caption.
void SetName(QTreeWidgetItem* item, const std::string& name) {
  item->setText(0, SafeNameText(name));
  item->setData(0, kNameRole, QByteArray(name.data(), qsizetype(name.size())));
}
constexpr int kDragDistance = 5;

// Takes everything from the last dot on, dot included: "a.tar.gz" gives ".gz", "README" gives "",
// and ".bashrc" gives all of ".bashrc".
std::string Extension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string Upper(std::string s) {
  // The cast to unsigned char keeps bytes above 127 inside the range toupper is defined for.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The drag's data: the current folder, then each item as its kind letter
// and name, every field ended by a zero byte.
QByteArray EncodeItems(const std::string& current, const std::vector<SafeItem>& items) {
  // For current "X", folder "a" and file "b" this builds "X\0Da\0Fb\0". Because every field ends
  // in a zero byte, split leaves an empty last field, which DecodeItems requires.
  QByteArray b(current.data(), qsizetype(current.size()));
  b.append('\0');
  for (const SafeItem& i : items) {
    b.append(i.kind == SafeItemKind::kFolder ? 'D' : 'F');
    b.append(i.name.data(), qsizetype(i.name.size()));
    b.append('\0');
  }
  return b;
}

bool DecodeItems(const QByteArray& b, std::string& current, std::vector<SafeItem>& items) {
  const QList<QByteArray> fields = b.split('\0');
  // At least the folder field plus the trailing empty field must be present. A missing empty tail
  // means the data was cut short.
  if (fields.size() < 2 || !fields.back().isEmpty()) return false;
  current = fields[0].toStdString();
  // Stops before the last field, which is the empty tail. An item field needs its kind letter plus
  // at least one name byte.
  for (qsizetype i = 1; i + 1 < fields.size(); ++i) {
    const QByteArray& f = fields[i];
    if (f.size() < 2 || (f[0] != 'D' && f[0] != 'F')) return false;
    items.push_back({f.mid(1).toStdString(), f[0] == 'D' ? SafeItemKind::kFolder : SafeItemKind::kFile});
  }
  return true;
}

}  // namespace

// Returns null for any other kind of open secret or when nothing is loaded, so every caller can
// test a single pointer.
zk::ISafe* ShownSafe(const OpenSecret& model) {
  if (model.Kind() != OpenKind::kSafe || !model.Content()) return nullptr;
  return QueryToolkitInterface<zk::ISafe>(model.Content(), zk::id::KivISafe);
}

// Parents itself to the owner window, so its lifetime follows the window. The object name is the
// key SafeView looks up.
kvTSafeView::kvTSafeView(SafeWindowView& view) : QObject(view.Owner()), view_(view) {
  setObjectName("SafeView");
  QTreeWidget* list = &view_.SafeList();
  QTreeWidget* tree = &view_.SafeFolders();
  list_ = list;
  listViewport_ = list->viewport();
  treeViewport_ = tree->viewport();
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The filter sits on the list itself for keys and on its viewport for mouse events, because Qt
  // delivers them to different objects.
  list->installEventFilter(this);
  list->viewport()->installEventFilter(this);
  tree->setAcceptDrops(true);
  tree->viewport()->setAcceptDrops(true);
  tree->viewport()->installEventFilter(this);
  connect(list, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { ListViewSafeDblClick(item); });
  connect(tree, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* node, int) { TreeViewSafeClick(node); });
  // The drag is parented to the list and offers only a move. exec blocks until the drop is done,
  // and QDrag takes ownership of the mime data.
  startDrag = [list](QMimeData* data) {
    auto* drag = new QDrag(list);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
  };
}

void kvTSafeView::SetFileIcon(std::function<QIcon(const std::string&)> icon) {
  fileIcon_ = std::move(icon);
}

QIcon kvTSafeView::FileIcon(const std::string& name) const {
  const std::string ext = Extension(name);
  // Matches ".exe" in any letter case. A set fileIcon_ callback takes precedence over the main
  // window's cache for every other extension.
  if (Upper(ext) == ".EXE")
    return QIcon::fromTheme("application-x-executable",
                            view_.Owner()->style()->standardIcon(QStyle::SP_ComputerIcon));
  if (fileIcon_) return fileIcon_(ext);
  // The main window's icon cache; its picture 0 when it knows no icon.
  kvTExplorerExt& cache = view_.ExplorerExt();
  const int index = cache.SmallIconIndex(ext);
  return cache.SmallIcon(index < 0 ? kvTExplorerExt::kFileImage : index);
}

std::string kvTSafeView::CurrentFolder() const {
  zk::Held<zk::ISafe> safe(ShownSafe(view_.Model()));
  // Without a safe, or when the engine returns an empty string, the root "\\" is reported.
  if (!safe) return "\\";
  char* p = nullptr;
  safe->GetCurrentFolder(&p);
  const std::string cur = TakeToolkitString(p);
  return cur.empty() ? "\\" : cur;
}

SafeItemKind kvTSafeView::Kind(const QTreeWidgetItem* item) {
  return SafeItemKind(item->data(0, kKindRole).toInt());
}

std::string kvTSafeView::Name(const QTreeWidgetItem* item) {
  const QVariant bytes = item->data(0, kNameRole);
  // Items made without SetName, such as the tree's root node, carry only a caption. For those the
  // caption's text serves as the name.
  if (!bytes.isValid()) return item->text(0).toStdString();
  const QByteArray b = bytes.toByteArray();
  return std::string(b.constData(), size_t(b.size()));
}

std::vector<SafeItem> kvTSafeView::Selected() const {
  std::vector<SafeItem> out;
  QTreeWidget* list = &view_.SafeList();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (item->isSelected()) out.push_back({Name(item), Kind(item)});
  }
  return out;
}

std::vector<SafeItem> kvTSafeView::All() const {
  std::vector<SafeItem> out;
  QTreeWidget* list = &view_.SafeList();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (Kind(item) != SafeItemKind::kUp) out.push_back({Name(item), Kind(item)});
  }
  return out;
}

std::string kvTSafeView::NodePath(const QTreeWidgetItem* node) {
  std::vector<std::string> names;
  // Stops before the top-level root, whose caption is no folder name. A node "b" under "a" yields
  // separator, a, separator, b, separator, and the root itself yields a lone separator.
  for (const QTreeWidgetItem* n = node; n && n->parent(); n = n->parent())
    names.push_back(Name(n));
  std::string path(1, kSafeSeparator);
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += *it + kSafeSeparator;
  return path;
}

void kvTSafeView::Refresh() {
  RefreshList();
  RefreshTree();
}

void FitSafeColumns(QTreeWidget* list) {
  // Each column as wide as its widest cell or heading, never below the
  // starting widths.
  static const int kStart[] = {230, 120, 100};
  // Only the first three columns have starting widths, so any further column is left as it is.
  for (int c = 0; c < list->columnCount() && c < 3; ++c) {
    list->resizeColumnToContents(c);
    if (list->columnWidth(c) < kStart[c]) list->setColumnWidth(c, kStart[c]);
  }
}

void kvTSafeView::RefreshList() {
  QTreeWidget* list = &view_.SafeList();
  // The focus state and the current item's name are saved first because clear drops both. After
  // the rebuild, selection is restored by name.
  const bool hadFocus = list->hasFocus();
  const std::string remembered = list->currentItem() ? Name(list->currentItem()) : std::string();
  list->clear();
  zk::Held<zk::ISafe> safe(ShownSafe(view_.Model()));
  if (!safe) {
    view_.SafePathLine().clear();
    return;
  }
  const std::string cur = CurrentFolder();
  view_.SafePathLine().setText(ShownSafePath(cur));
  const QIcon folder = view_.Owner()->style()->standardIcon(QStyle::SP_DirIcon);
  auto add = [&](const std::string& name, SafeItemKind kind, const QIcon& icon,
                 const QString& size, const QString& changed) {
    auto* item = new QTreeWidgetItem(list, {QString(), size, changed});
    SetName(item, name);
    item->setData(0, kKindRole, int(kind));
    item->setIcon(0, icon);
  };
  // The ".." entry appears everywhere except the root. It carries kind kUp, which All and DragData
  // skip.
  if (cur != "\\") add("..", SafeItemKind::kUp, folder, QString(), QString());
  // An empty folder argument asks about the safe's current folder, the one CurrentFolder just
  // returned.
  const uint32_t folders = safe->GetFolderCount("");
  for (uint32_t i = 0; i < folders; ++i) {
    char* name = nullptr;
    // An entry the engine does not hand out is left off the list, but any string it returned is
    // still freed.
    if (safe->GetFolderAt("", i, &name) != zk::kOk) {
      TakeToolkitString(name);
      continue;
    }
    add(TakeToolkitString(name), SafeItemKind::kFolder, folder, QString(), QString());
  }
  const uint32_t files = safe->GetFileCount("");
  for (uint32_t i = 0; i < files; ++i) {
    char* p = nullptr;
    zk::SafeFileInfo info{};
    if (safe->GetFileAt("", i, &p, &info) != zk::kOk) {
      TakeToolkitString(p);
      continue;
    }
    const std::string name = TakeToolkitString(p);
    // Flag bit 1 is the same bit AddTree sets for a file stored compressed.
    add(name, SafeItemKind::kFile, FileIcon(name),
        SizeCell(info.size, info.storedSize, (info.flags & 1) != 0),
        FormatTmDateTime(view_.Texts(), info.modified));
  }
  FitSafeColumns(list);
  QTreeWidgetItem* chosen = nullptr;
  for (int i = 0; i < list->topLevelItemCount() && !chosen; ++i)
    if (!remembered.empty() && Name(list->topLevelItem(i)) == remembered)
      chosen = list->topLevelItem(i);
  // When the remembered name is gone, the first row is chosen instead, which may be "..".
  if (!chosen && list->topLevelItemCount() > 0) chosen = list->topLevelItem(0);
  if (chosen) {
    list->setCurrentItem(chosen);
    chosen->setSelected(true);
  }
  if (hadFocus) list->setFocus();
}

void kvTSafeView::RefreshTree() {
  QTreeWidget* tree = &view_.SafeFolders();
  zk::Held<zk::ISafe> safe(ShownSafe(view_.Model()));
  if (!safe) {
    tree->clear();
    return;
  }
  QStyle* style = view_.Owner()->style();
  QIcon icon(style->standardIcon(QStyle::SP_DirClosedIcon));
  icon.addPixmap(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16), QIcon::Selected);
  // The root node is built only once. Later refreshes reuse it, so the expansion state of its
  // subtree survives.
  if (tree->topLevelItemCount() == 0) {
    auto* root = new QTreeWidgetItem(tree, {ShownSafePath(std::string(1, kSafeSeparator))});
    root->setIcon(0, icon);
    root->setExpanded(true);
  }
  std::string cur = CurrentFolder();
  // The trailing separator is trimmed so that cur matches the joined paths walk builds, except for
  // the root itself.
  if (cur.size() > 1 && cur.back() == kSafeSeparator) cur.pop_back();
  QTreeWidgetItem* selected = nullptr;
  // Walks the safe from the root: nodes are reused by caption, new folders
  // added, and the children no folder answers for are deleted.
  std::function<void(QTreeWidgetItem*, const std::string&)> walk =
      [&](QTreeWidgetItem* node, const std::string& path) {
        if (SameSafeFolder(path, cur)) selected = node;
        std::vector<QTreeWidgetItem*> old;
        for (int i = 0; i < node->childCount(); ++i) old.push_back(node->child(i));
        std::vector<QTreeWidgetItem*> kept;
        const uint32_t n = safe->GetFolderCount(path.c_str());
        for (uint32_t i = 0; i < n; ++i) {
          char* p = nullptr;
          if (safe->GetFolderAt(path.c_str(), i, &p) != zk::kOk) {
            TakeToolkitString(p);
            continue;
          }
          const std::string name = TakeToolkitString(p);
          // Each reused child is blanked in old so it cannot match twice. Whatever is still
          // non-null afterwards has no folder left and is deleted.
          auto it = std::find_if(old.begin(), old.end(),
                                 [&](QTreeWidgetItem* c) { return c && Name(c) == name; });
          QTreeWidgetItem* child = nullptr;
          if (it != old.end()) {
            child = *it;
            *it = nullptr;
          } else {
            child = new QTreeWidgetItem(node);
            SetName(child, name);
            child->setIcon(0, icon);
          }
          kept.push_back(child);
          walk(child, SafeJoin(path, name));
        }
        // Deleting an item also takes it out of its parent. The node is then left with only kept
        // children, new ones at the end, for the reorder below.
        for (QTreeWidgetItem* gone : old) delete gone;
        // The children in the safe's order.
        for (size_t i = 0; i < kept.size(); ++i) {
          if (node->child(int(i)) == kept[i]) continue;
          // Removing and reinserting a child can drop its expanded state, so the state is saved
          // first and set again afterwards.
          const bool expanded = kept[i]->isExpanded();
          node->removeChild(kept[i]);
          node->insertChild(int(i), kept[i]);
          kept[i]->setExpanded(expanded);
        }
      };
  walk(tree->topLevelItem(0), std::string(1, kSafeSeparator));
  if (selected) {
    // Every ancestor of the current folder's node is opened so the selected node is visible.
    for (QTreeWidgetItem* a = selected->parent(); a; a = a->parent()) a->setExpanded(true);
    tree->setCurrentItem(selected);
  }
}

void kvTSafeView::ListViewSafeDblClick(QTreeWidgetItem* item) {
  if (!item) return;
  const SafeItemKind kind = Kind(item);
  if (kind == SafeItemKind::kFile) {
    SafeGet(view_);
    return;
  }
  {
    zk::Held<zk::ISafe> safe(ShownSafe(view_.Model()));
    if (!safe) return;
    // ".." moves one level up. A folder name is resolved relative to the current folder, whereas
    // the tree passes a full path.
    if (kind == SafeItemKind::kUp) safe->FolderUp();
    else safe->ChangeFolder(Name(item).c_str());
  }
  Refresh();
}

void kvTSafeView::TreeViewSafeClick(QTreeWidgetItem* node) {
  if (!node) return;
  {
    zk::Held<zk::ISafe> safe(ShownSafe(view_.Model()));
    if (!safe) return;
    safe->ChangeFolder(NodePath(node).c_str());
  }
  Refresh();
}

QMimeData* kvTSafeView::DragData() const {
  std::vector<SafeItem> items;
  for (const SafeItem& i : Selected())
    if (i.kind != SafeItemKind::kUp) items.push_back(i);
  // With nothing but ".." selected, null is returned and the event filter starts no drag.
  if (items.empty()) return nullptr;
  auto* data = new QMimeData;
  data->setData(kSafeItemsMime, EncodeItems(CurrentFolder(), items));
  return data;
}

std::vector<std::string> kvTSafeView::DraggedFolders(const QMimeData* data) const {
  std::string current;
  std::vector<SafeItem> items;
  std::vector<std::string> folders;
  if (!data || !DecodeItems(data->data(kSafeItemsMime), current, items)) return folders;
  for (const SafeItem& i : items)
    if (i.kind == SafeItemKind::kFolder) folders.push_back(i.name);
  return folders;
}

bool kvTSafeView::TreeViewSafeDragOver(const QTreeWidgetItem* node, const QMimeData* data) {
  if (!node || !data || !data->hasFormat(kSafeItemsMime)) return false;
  std::string from;
  std::vector<SafeItem> items;
  if (!DecodeItems(data->data(kSafeItemsMime), from, items) || items.empty()) return false;
  const std::string cur = CurrentFolder();
  // Only a drag out of the list as it shows now.
  if (!SameSafeFolder(from, cur)) return false;
  return DragAccepted(cur, DraggedFolders(data), NodePath(node));
}

void kvTSafeView::TreeViewSafeDragDrop(const QTreeWidgetItem* node, const QMimeData* data) {
  // The same check as during the drag is run again, because the tree or the current folder may
  // have changed in between.
  if (!TreeViewSafeDragOver(node, data)) return;
  std::string from;
  std::vector<SafeItem> items;
  DecodeItems(data->data(kSafeItemsMime), from, items);
  SafeMoveItems(view_, items, NodePath(node));
}

bool kvTSafeView::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  if (watched == list_ && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
    // Watch returns the key it handles, or 0 for any other key. Returning true consumes Return,
    // Enter and Delete so the list does not act on them itself.
    const int key = ownKeys_.Watch(e, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Delete});
    if (key == Qt::Key_Delete) SafeDelete(view_);
    else if (key) ListViewSafeDblClick(view_.SafeList().currentItem());
    return key != 0;
  } else if (watched == listViewport_ && type == QEvent::MouseButtonPress) {
    // The press point is the start for the drag distance. Clearing dragIndex_ allows a new drag to
    // begin.
    downPoint_ = static_cast<QMouseEvent*>(e)->position().toPoint();
    dragIndex_ = -1;
  } else if (watched == listViewport_ && type == QEvent::MouseButtonRelease) {
    dragIndex_ = -1;
  } else if (watched == listViewport_ && type == QEvent::MouseMove) {
    auto* m = static_cast<QMouseEvent*>(e);
    const QPoint d = m->position().toPoint() - downPoint_;
    // The drag starts only when the left button is held and the pointer has moved more than
    // kDragDistance pixels on either axis, for example 6 pixels across.
    if ((m->buttons() & Qt::LeftButton) && dragIndex_ < 0 &&
        (std::abs(d.x()) > kDragDistance || std::abs(d.y()) > kDragDistance)) {
      if (QMimeData* data = DragData()) {
        QTreeWidget* list = &view_.SafeList();
        dragIndex_ = list->indexOfTopLevelItem(list->currentItem());
        startDrag(data);
        // Consuming this move keeps the list from starting its own selection drag.
        return true;
      }
    }
  } else if (watched == treeViewport_ &&
             (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
    auto* d = static_cast<QDropEvent*>(e);
    if (!d->mimeData()->hasFormat(kSafeItemsMime)) return false;
    // Entering is accepted whenever the format matches, so the tree receives move events and
    // judges each node under the pointer.
    if (type == QEvent::DragEnter) {
      d->acceptProposedAction();
      return true;
    }
    QTreeWidgetItem* node = view_.SafeFolders().itemAt(d->position().toPoint());
    if (!TreeViewSafeDragOver(node, d->mimeData())) {
      // The event is consumed even when refused, so the tree's own drop handling never sees safe
      // items.
      d->ignore();
      return true;
    }
    d->acceptProposedAction();
    if (type == QEvent::Drop) TreeViewSafeDragDrop(node, d->mimeData());
    return true;
  }
  return QObject::eventFilter(watched, e);
}

kvTSafeView& SafeView(SafeWindowView& view) {
  // Only a direct child of the owner is searched. The first call creates the view, and later calls
  // find it by its object name.
  auto* v = view.Owner()->findChild<kvTSafeView*>("SafeView", Qt::FindDirectChildrenOnly);
  return v ? *v : *new kvTSafeView(view);
}

void RefreshSafeView(SafeWindowView& view) { SafeView(view).Refresh(); }

}  // namespace kiv
