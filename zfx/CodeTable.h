// The toolkit's tables of facts hold one row per code, in code order, so
// that a code is its row's index; the tables check that when compiled.
#pragma once

#include <cstddef>

namespace zfx {

// True when row i of rows has code i, for every row.
template <typename Row, std::size_t N>
constexpr bool RowsInCodeOrder(const Row (&rows)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(rows[i].code) != i) return false;
  return true;
}

}  // namespace zfx
