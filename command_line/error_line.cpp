#include "command_line/error_line.h"

#include <cctype>

namespace {

bool IsUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool IsLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string ErrorLine(const std::string& program, const std::string& sentence) {
  return program + ": " + sentence + "\n";
}

std::string AfterPrefix(std::string sentence) {
  if (sentence.size() >= 2 && IsUpper(sentence[0]) && (IsLower(sentence[1]) || sentence[1] == '\'')) {
    sentence[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(sentence[0])));
  }
  return sentence;
}
