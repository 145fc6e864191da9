/*
 * Replaces %1 to %9 in one left-to-right pass, and fills string-table texts of the current
 * language the same way.
 */
#include "res/Format.h"

#include "res/strings.h"

namespace res {

std::string FormatText(std::string_view pattern, std::initializer_list<FormatArg> values) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // Example: "%1 of %3" with two values gives "a of %3" for a first value "a", since %3 has no
    // value.
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (n < values.size()) {
        out += values.begin()[n].Text();
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string FormatString(int id, std::initializer_list<FormatArg> values) {
  return FormatText(LoadString(id), values);
}

}  // namespace res
