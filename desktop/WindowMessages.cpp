/*
 * Collects names that arrive in pieces into a pending list, which a command moves into the working
 * list. It also reads command-line arguments as paths or as switches.
 */
#include "desktop/WindowMessages.h"

#include <cctype>

namespace kiv {

void MessageReceiver::ReceiveChunk(uint32_t wParam, uint32_t lParam) {
  // Each name the assembler completes is appended to the pending list, in arrival order.
  assembler_.Feed(wParam, lParam, [this](std::string name) { pending_.push_back(std::move(name)); });
}

void MessageReceiver::TakePending() {
  working_ = std::move(pending_);
  // Clearing after the move makes sure the pending list is empty for the next names.
  pending_.clear();
}

std::string UnquotedArgument(const std::string& argument) {
  if (!argument.empty() && argument[0] == '"') {
    // A lone quote gives an empty path, and "\"a b\"" gives a b.
    if (argument.size() < 2) return {};
    return argument.substr(1, argument.size() - 2);
  }
  return argument;
}

bool HasSwitch(const std::vector<std::string>& arguments, char letter) {
  for (const std::string& a : arguments) {
    // Only two-character arguments count, so "-S" matches 's' but "-sx" matches nothing.
    if (a.size() == 2 && (a[0] == '-' || a[0] == '/') &&
        std::tolower(static_cast<unsigned char>(a[1])) ==
            std::tolower(static_cast<unsigned char>(letter)))
      return true;
  }
  return false;
}

bool IsOptionArgument(const std::string& argument) {
  if (!argument.empty() && argument[0] == '-') return true;
  // The slash form must be exactly two characters: "/x" is an option, "/tmp" is a file.
  return argument.size() == 2 && argument[0] == '/' && std::isalpha(static_cast<unsigned char>(argument[1]));
}

}  // namespace kiv
