/*
 * Takes drags from outside the program on one widget and turns them into text or file-name events
 * for its owner. kvTDropTarget filters the drag events of the registered widget, or of its
 * viewport for a scroll area. Enter and move report the offered formats through OnDragOver; a drop
 * lets OnDropFormat narrow the formats and then calls OnDragText and OnDragFiles. Drags that carry
 * kSafeItemsMime pass through to the widget untouched. CreateMainDropTarget wires such a target to
 * the safe list so that dropped files become the working file list.
 */
#include "desktop/DropTargetUnit.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>
#include <QWidget>

#include "DropFiles.h"
#include "desktop/KivEvent.h"
#include "desktop/MainViews.h"

namespace kiv {

namespace {

// A null data pointer counts as not being the safe's own drag.
bool IsSafeItemsDrag(const QMimeData* data) { return data && data->hasFormat(kSafeItemsMime); }

// Keeps only URLs that map to a non-empty local path, in the URL list's order.
std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> names;
  if (!data->hasUrls()) return names;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
      names.push_back(url.toLocalFile().toStdString());
  return names;
}

std::vector<std::string> BlockFiles(const QMimeData* data) {
  if (!data->hasFormat(kDropFilesMime)) return {};
  const QByteArray block = data->data(kDropFilesMime);
  // The raw bytes of the block are handed to zk::DropFileNames, which decodes the names.
  return zk::DropFileNames(reinterpret_cast<const uint8_t*>(block.constData()),
                           size_t(block.size()));
}

}  // namespace

int DropOfferedFormats(const QMimeData* data) {
  if (!data || IsSafeItemsDrag(data)) return 0;
  int formats = 0;
  // Qt also answers an URL list as text; only real text counts here.
  if (data->hasFormat("text/plain")) formats |= kDropFormatText;
  // A URL list with no local files still counts as a file offer when a drop-file block is present.
  if (!LocalFiles(data).empty() || !BlockFiles(data).empty()) formats |= kDropFormatFiles;
  return formats;
}

std::vector<std::string> DroppedFileNames(const QMimeData* data) {
  if (!data || IsSafeItemsDrag(data)) return {};
  std::vector<std::string> names = LocalFiles(data);
  // The URL list wins; the block is read only when the URL list gave no local file.
  return names.empty() ? BlockFiles(data) : names;
}

kvTDropTarget::kvTDropTarget(QObject* parent) : QObject(parent) {}

kvTDropTarget::~kvTDropTarget() { Revoke(); }

// Enabling registers only when not already registered. Disabling revokes, and the target then
// stays off until Register or SetEnabled(true).
void kvTDropTarget::SetEnabled(bool on) {
  enabled_ = on;
  if (on && !Registered()) Register();
  if (!on) Revoke();
}

bool kvTDropTarget::Register() {
  // Revoking first keeps one filter on one widget, so a second Register never filters events
  // twice.
  Revoke();
  if (!target_) return false;
  // A list or tree view gets its drags on its viewport.
  QWidget* w = target_;
  if (auto* area = qobject_cast<QAbstractScrollArea*>(target_.data())) w = area->viewport();
  // The widget's earlier acceptDrops value is saved so that Revoke can restore it.
  acceptedDropsBefore_ = w->acceptDrops();
  w->setAcceptDrops(true);
  w->installEventFilter(this);
  registered_ = w;
  ++registrations_;
  return true;
}

void kvTDropTarget::Revoke() {
  // Returns at once when nothing is registered or the registered widget has already been
  // destroyed, since the QPointer is then null.
  if (!registered_) return;
  registered_->removeEventFilter(this);
  registered_->setAcceptDrops(acceptedDropsBefore_);
  registered_ = nullptr;
}

bool kvTDropTarget::eventFilter(QObject* watched, QEvent* event) {
  // Only the registered widget's four drag event types are handled here; everything else goes on
  // unchanged.
  if (watched != registered_) return false;
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave &&
      type != QEvent::Drop)
    return false;
  // Event positions arrive in the viewport's coordinates and are mapped to the target window's
  // coordinates, which the handlers expect.
  auto point = [this](const QDropEvent* e) {
    QPoint p = e->position().toPoint();
    if (target_ && registered_ != target_) p = registered_->mapTo(target_, p);
    return p;
  };
  // Files from outside are always taken as a copy: answering "move" would
  // let the file manager delete originals the safe has not committed yet.
  auto answer = [](QDropEvent* e, bool accept) {
    if (accept && (e->possibleActions() & Qt::CopyAction)) {
      e->setDropAction(Qt::CopyAction);
      e->accept();
    } else {
      e->setDropAction(Qt::IgnoreAction);
      e->ignore();
    }
  };
  if (type == QEvent::DragLeave) {
    // formats_ is -1 while the safe's own drag is over the widget, so its leave event stays with
    // the widget.
    if (formats_ < 0) return false;
    bool accept = true;
    if (OnDragOver) OnDragOver(0, 0, accept, formats_, kDragLeave);
    return true;
  }
  auto* e = static_cast<QDropEvent*>(event);
  // The safe's own drags belong to the widget.
  if (IsSafeItemsDrag(e->mimeData())) {
    formats_ = -1;
    return false;
  }
  // Formats are computed on enter, and again when the last drag was the safe's own, then kept for
  // the move events.
  if (type == QEvent::DragEnter || formats_ < 0) formats_ = DropOfferedFormats(e->mimeData());
  const QPoint p = point(e);
  if (type == QEvent::DragEnter || type == QEvent::DragMove) {
    bool accept = true;
    if (OnDragOver)
      OnDragOver(p.x(), p.y(), accept, formats_, type == QEvent::DragEnter ? kDragEnter : kDragOver);
    answer(e, accept);
    return true;
  }
  // The drop.
  const int offered = DropOfferedFormats(e->mimeData());
  int chosen = offered;
  if (OnDropFormat) OnDropFormat(offered, chosen);
  // Masking with offered stops the handler from choosing a format the data lacks. For example,
  // offered 2 (files) with chosen 1 (text) gives 0, nothing is delivered, and the drop is ignored.
  chosen &= offered;
  const bool copy = e->modifiers() & Qt::ControlModifier;
  bool accepted = false;
  if ((chosen & kDropFormatText) && OnDragText) {
    bool accept = true;
    OnDragText(p.x(), p.y(), accept, copy, e->mimeData()->text());
    // The drop is accepted when either handler accepted it; each handler starts with accept set to
    // true.
    accepted = accepted || accept;
  }
  if ((chosen & kDropFormatFiles) && OnDragFiles) {
    const std::vector<std::string> names = DroppedFileNames(e->mimeData());
    if (!names.empty()) {
      bool accept = true;
      OnDragFiles(p.x(), p.y(), accept, copy, names);
      accepted = accepted || accept;
    }
  }
  answer(e, accepted);
  return true;
}

// The target is a child of the view's owner and is named "DropTarget", which is how MainDropTarget
// finds it again.
kvTDropTarget* CreateMainDropTarget(SafeWindowView& view) {
  auto* t = new kvTDropTarget(view.Owner());
  t->setObjectName("DropTarget");
  t->SetTargetWindow(&view.SafeList());
  // Only drags that offer a file list are accepted; text-only drags are refused while hovering.
  t->OnDragOver = [](int, int, bool& accept, int formats, int) {
    accept = (formats & kDropFormatFiles) != 0;
  };
  // Text is never chosen at the drop, even when it is offered.
  t->OnDropFormat = [](int, int& chosen) { chosen = kDropFormatFiles; };
  SafeWindowView* v = &view;
  // The names are stored in the view's working file list, and the adding itself runs later, when
  // the owner handles the posted kAddDropped message. With Ctrl held, pending events are processed
  // twice before that message is posted.
  t->OnDragFiles = [v](int, int, bool& accept, bool copy, const std::vector<std::string>& names) {
    v->WorkingFiles() = names;
    if (copy) {
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
    }
    PostKivMessage(v->Owner(), chain::kAddDropped);
    accept = true;
  };
  t->Register();
  return t;
}

kvTDropTarget* MainDropTarget(SafeWindowView& view) {
  // Searches direct children only; the result is null until CreateMainDropTarget has run.
  return view.Owner()->findChild<kvTDropTarget*>("DropTarget", Qt::FindDirectChildrenOnly);
}

}  // namespace kiv
