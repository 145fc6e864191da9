// A 24-bit bottom-up test picture whose pixel (x, y) is blue x, green y,
// red 0x80 (x and y taken modulo 256): every cut of it says where it came from.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "import/DIB.h"

namespace kaocg_test {

inline void MakeGradient(CDIB& d, int w, int h) {
  ASSERT_TRUE(d.Create(w, -h, nullptr, 24));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = d.GetPixelAddress(x, y);
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 0x80;
    }
}

}  // namespace kaocg_test
