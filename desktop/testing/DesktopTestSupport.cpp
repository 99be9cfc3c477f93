/*
 * Gives the tests one application object, waits that spin the event loop, a reader for language
 * files, and watchers that catch the debug lines of chosen logging categories. All watchers share
 * one global list under one lock. The first watcher installs a message handler and the last one
 * puts the previous handler back. The filter rules are rebuilt on every change, so just the
 * watched categories log debug lines.
 */
#include "desktop/testing/DesktopTestSupport.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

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
    // A platform already set in the environment is kept; otherwise the offscreen one is used. The
    // application object lives until the program ends.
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
    // After ten seconds the condition is asked once more, so a success that comes late still
    // counts.
    if (t.elapsed() > 10000) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

void Drain() {
  App();
  // Several rounds, so events posted while earlier ones were handled are delivered too.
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
      // A number line alone makes an entry with empty text. Example: "12", " Hello", "\tWorld"
      // gives 12 → "Hello\nWorld", with the first character of each text line dropped.
      texts[id];
    } else if (id >= 0 && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      std::string& t = texts[id];
      if (!t.empty()) t += '\n';
      t += line.substr(1);
    } else {
      // Any other line, an empty one included, ends the text, and indented lines after it are
      // ignored.
      id = -1;
    }
  }
  return texts;
}

namespace {

std::recursive_mutex g_watchLock;
std::vector<CategoryLines*> g_watching;
QtMessageHandler g_previous = nullptr;

// One rule per watched category; called with the lock held.
void SetRules() {
  QString rules;
  for (const CategoryLines* w : g_watching) rules += QString("%1.debug=true\n").arg(w->Category());
  // setFilterRules replaces every rule, so each call lists all watched categories again.
  QLoggingCategory::setFilterRules(rules);
}

}  // namespace

CategoryLines::CategoryLines(const char* category) : category_(category) {
  std::lock_guard<std::recursive_mutex> hold(g_watchLock);
  if (g_watching.empty()) g_previous = qInstallMessageHandler(&CategoryLines::Handler);
  g_watching.push_back(this);
  SetRules();
}

CategoryLines::~CategoryLines() {
  std::lock_guard<std::recursive_mutex> hold(g_watchLock);
  // The watcher is taken out by address; the others keep their place and their lines.
  g_watching.erase(std::find(g_watching.begin(), g_watching.end(), this));
  SetRules();
  if (g_watching.empty()) qInstallMessageHandler(g_previous);
}

std::vector<QString> CategoryLines::Lines() const {
  std::lock_guard<std::recursive_mutex> hold(g_watchLock);
  return lines_;
}

void CategoryLines::Handler(QtMsgType type, const QMessageLogContext& context,
                            const QString& text) {
  QtMessageHandler previous;
  {
    std::lock_guard<std::recursive_mutex> hold(g_watchLock);
    if (context.category) {
      bool taken = false;
      for (CategoryLines* w : g_watching) {
        if (std::strcmp(context.category, w->Category()) == 0) {
          w->lines_.push_back(text);
          taken = true;
        }
      }
      // A line taken by any watcher of its category is kept from the previous handler. The other
      // lines go to the previous handler, called outside the lock.
      if (taken) return;
    }
    previous = g_previous;
  }
  if (previous) previous(type, context, text);
}

std::vector<uint32_t> HandledMessages::Numbers() const {
  std::vector<uint32_t> numbers;
  // A line that is not a number reads as 0.
  for (const QString& line : lines_.Lines()) numbers.push_back(line.toUInt());
  return numbers;
}

}  // namespace desktoptest
