// The desktop program Kivora: the single-instance check, then the main
// window and the message loop.
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QProxyStyle>
#include <QFileInfo>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/ActionLooks.h"
#include "desktop/MainFormUnit.h"
#include "desktop/ModalRun.h"
#include "desktop/SingleInstance.h"

// Under the leak checker (sanitizer builds): the system's font library, which
// Qt loads, keeps memory it never frees; not ours, and it must not turn a
// start-up failure's exit code into the checker's.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#include "desktop/WindowMessages.h"
#include "kvMessageSocket.h"

namespace {

// Alt pressed and released alone does not put the menu bar into keyboard
// mode: in that mode plain letters open menus and run their commands, and a
// stray Alt (the release of a window switch) would turn the next typed
// words into commands. The menus still open with Alt and their access key.
class NoAltMenuStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

// A second start: its first argument, when it names an existing file or
// nothing at all, goes to the running program, which opens it or says that
// it does not exist.
void HandOver(int fd, const std::vector<std::string>& arguments) {
  if (!arguments.empty()) {
    std::string path = kiv::UnquotedArgument(arguments[0]);
    struct stat st;
    const bool found = !path.empty() && stat(path.c_str(), &st) == 0;
    const bool missing = !path.empty() && !found && errno == ENOENT && !kiv::IsOptionArgument(arguments[0]);
    if ((found && S_ISREG(st.st_mode)) || missing) {
      // The running program has a working folder of its own.
      std::string full = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
      kiv::wm::WriteRecords(fd, kiv::wm::CommandRecords({full}, kiv::wm::kOpen));
    }
  }
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string folder = kiv::wm::RuntimeFolder();
  kiv::InstanceClaim claim = kiv::ClaimInstance(folder);
  if (claim.kind == kiv::InstanceClaim::kOther) {
    HandOver(claim.fd, arguments);
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Kivora");
  QApplication::setWindowIcon(kiv::ProgramIcon());
  QApplication::setStyle(new NoAltMenuStyle);
  kiv::KeepActivationAfterModals();
  // Before any picture is looked up: Qt keeps a name it did not find as
  // not found, also once a fallback theme would have it.
  kiv::ChooseFallbackIconTheme();
  // Without a screen (offscreen or minimal platform) nobody can answer a
  // dialog: each one is cancelled at once, as message boxes are, so a
  // headless run never waits forever.
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal")
    kiv::SetModalDriver([](QDialog* dialog) { dialog->reject(); });
  int result = 0;
  {
    kiv::TMainForm mainForm(arguments);
    mainForm.FormCreate();
    kiv::InstallShutDownHandlers(&mainForm);
    mainForm.ListenForMessages(claim.fd);
    mainForm.show();
    // KIVORA_SCREENSHOT=<file>: save a picture of the first window and end.
    if (const char* shot = std::getenv("KIVORA_SCREENSHOT")) {
      QString file = QString::fromLocal8Bit(shot);
      QTimer::singleShot(1000, &mainForm, [&mainForm, file] {
        mainForm.grab().save(file);
        QApplication::quit();
      });
    }
    result = app.exec();
  }
  kiv::ReleaseInstance(folder, claim);
  return result;
}
