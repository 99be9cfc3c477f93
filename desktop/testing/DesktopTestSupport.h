// Helpers of the desktop tests: one application object for the whole test
// program (offscreen platform), and a wait that spins the event loop until
// a condition holds (the limit only turns a hang into a failure).
#pragma once
#include <QApplication>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace desktoptest {

QApplication& App();

// Processes events until done() or about ten seconds passed; done()'s last
// answer.
bool SpinUntil(const std::function<bool()>& done);

// Delivers every event posted so far.
void Drain();

// The texts of a language file (a line of digits opens a text, the lines
// after it that start with a blank or TAB are its text), for pictures in
// the shipped language.
std::map<int32_t, std::string> LanguageFile(const std::string& path);

// The content commands no unit of the main window took while it lives
// (the window's "kivora.commands" debug lines, switched on meanwhile).
class UntakenCommands {
 public:
  UntakenCommands();
  ~UntakenCommands();
  UntakenCommands(const UntakenCommands&) = delete;
  UntakenCommands& operator=(const UntakenCommands&) = delete;
  const std::vector<QString>& Names() const { return names_; }

 private:
  static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text);
  std::vector<QString> names_;
  QtMessageHandler previous_ = nullptr;
};

}  // namespace desktoptest
