// Texts of the string table with values put in: "%1" to "%9" in a text stand
// for the values in order, as the Qt side's QString::arg reads the same
// tables. Qt-free, for the core libraries and kaocgtool.
#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace res {

// One value for a placeholder: a text, or a number written in decimal.
class FormatArg {
 public:
  FormatArg(std::string_view text) : text_(text) {}
  FormatArg(const std::string& text) : text_(text) {}
  FormatArg(const char* text) : text_(text ? text : "") {}
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  FormatArg(T number) : text_(std::to_string(number)) {}

  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// pattern with every "%N" (N from 1 to 9) replaced by the N-th value; a
// placeholder without its value, and every other '%', stay as they are. The
// values are put in as they are, never read for placeholders themselves.
std::string FormatText(std::string_view pattern, std::initializer_list<FormatArg> values);

// The text of a string id (in the current language) with its values put in.
std::string FormatString(int id, std::initializer_list<FormatArg> values = {});

}  // namespace res
