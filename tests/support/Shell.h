// Words for the shell, for the tests that run programs through it.
#pragma once

#include <string>

namespace kaocg_test {

// A word for the shell, whatever characters it holds.
inline std::string ShellQuote(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace kaocg_test
