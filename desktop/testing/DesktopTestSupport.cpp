#include "desktop/testing/DesktopTestSupport.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

// Under the leak checker: the system's font library, which Qt loads, keeps
// memory it never frees; not ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace desktoptest {

QApplication& App() {
  static int argc = 1;
  static char name[] = "desktop_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

bool SpinUntil(const std::function<bool()>& done) {
  App();
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 10000) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

void Drain() {
  App();
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

std::map<int32_t, std::string> LanguageFile(const std::string& path) {
  std::map<int32_t, std::string> texts;
  std::ifstream in(path);
  std::string line;
  int32_t id = -1;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
      id = std::atoi(line.c_str());
      texts[id];
    } else if (id >= 0 && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      std::string& t = texts[id];
      if (!t.empty()) t += '\n';
      t += line.substr(1);
    } else {
      id = -1;
    }
  }
  return texts;
}

namespace {
UntakenCommands* g_untaken = nullptr;
}  // namespace

UntakenCommands::UntakenCommands() {
  g_untaken = this;
  previous_ = qInstallMessageHandler(&UntakenCommands::Handler);
  QLoggingCategory::setFilterRules("kivora.commands.debug=true");
}

UntakenCommands::~UntakenCommands() {
  QLoggingCategory::setFilterRules(QString());
  qInstallMessageHandler(previous_);
  g_untaken = nullptr;
}

void UntakenCommands::Handler(QtMsgType type, const QMessageLogContext& context,
                              const QString& text) {
  if (g_untaken && context.category && std::strcmp(context.category, "kivora.commands") == 0) {
    g_untaken->names_.push_back(text);
    return;
  }
  if (g_untaken && g_untaken->previous_) g_untaken->previous_(type, context, text);
}

}  // namespace desktoptest
