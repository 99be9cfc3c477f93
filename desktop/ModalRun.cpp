#include "desktop/ModalRun.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

namespace kiv {

namespace {
std::function<void(QDialog*)>& Driver() {
  static std::function<void(QDialog*)> driver;
  return driver;
}
}  // namespace

void SetModalDriver(std::function<void(QDialog*)> driver) { Driver() = std::move(driver); }

int RunModal(QDialog* dialog) {
  if (Driver()) {
    QPointer<QDialog> d(dialog);
    auto driver = Driver();
    QTimer::singleShot(0, dialog, [d, driver] {
      if (d && d->isVisible()) driver(d);
    });
  }
  return dialog->exec();
}

namespace {

// The toolkit passes a window's focus-in on to the modal window that blocks
// it. When that modal window goes away before the window manager has given
// it the focus (a wait window that lives a few milliseconds, a dialog closed
// at once), the window under it keeps the keyboard at the X level and never
// gets a new focus-in: the toolkit then believes no window is active, the
// typed letters still reach the focused edit, but no shortcut answers. After
// each modal window hides, the window under it is activated again, at once
// and once more after the toolkit's own wait for a late focus-in (400 ms).
class ActivationKeeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Hide && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && w->isModal()) {
        QPointer<QWidget> under = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        QTimer::singleShot(0, this, [under] { Reactivate(under); });
        QTimer::singleShot(600, this, [under] { Reactivate(under); });
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  static bool Usable(QWidget* w) { return w && w->isVisible() && !w->isMinimized(); }

  static void Reactivate(QWidget* under) {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
    if (Usable(QApplication::activeWindow())) return;
    QWidget* target = Usable(under) ? under : nullptr;
    if (!target) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top) && Usable(top)) target = top;
    }
    if (!target) return;
    target->activateWindow();  // the window manager's focus
    QApplication::setActiveWindow(target);  // the toolkit's, which the shortcuts consult
  }
};

}  // namespace

void KeepActivationAfterModals() {
  static ActivationKeeper* keeper = nullptr;
  if (keeper || !qApp) return;
  keeper = new ActivationKeeper(qApp);
  qApp->installEventFilter(keeper);
}

}  // namespace kiv
