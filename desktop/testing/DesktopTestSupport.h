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

// The debug lines of one of the program's logging categories while it
// lives (the category switched on meanwhile). Several may watch at once.
class CategoryLines {
 public:
  explicit CategoryLines(const char* category);
  ~CategoryLines();
  CategoryLines(const CategoryLines&) = delete;
  CategoryLines& operator=(const CategoryLines&) = delete;
  std::vector<QString> Lines() const;
  const char* Category() const { return category_; }

 private:
  static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text);
  const char* category_;
  std::vector<QString> lines_;
};

// The content commands no unit of the main window took ("kivora.commands").
class UntakenCommands {
 public:
  std::vector<QString> Names() const { return lines_.Lines(); }

 private:
  CategoryLines lines_{"kivora.commands"};
};

// The messages the main window handled, in handling order: the message
// interface's commands, the minimise, the start's open-argument message and
// any message no step takes ("kivora.messages").
class HandledMessages {
 public:
  std::vector<uint32_t> Numbers() const;

 private:
  CategoryLines lines_{"kivora.messages"};
};

}  // namespace desktoptest
