// Feeds arbitrary bytes to the JPEG decoder's two entry points, as the
// picture reader does: header analysis, then decoding when that passed.
// The bytes are decoded a second time with every picture of three MCU rows
// or more handed to the second thread, which must give the same result and
// the same planes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "import/JpegDecoder.h"

namespace {

// Pictures above this many bytes a plane are decoded once only, which
// keeps two of them inside the fuzzer's memory limit.
constexpr std::size_t kComparedPlaneBytes = std::size_t{1} << 24;

int DecodeOnce(const std::uint8_t* data, std::size_t size, std::int64_t threadFromPixels, CJpegDecoder& d) {
  d.threadFromPixels = threadFromPixels;
  const int header = d.AnalysisHeader(data, size);
  // Header failures (-1, -2) come back as -11, -12.
  return header != 0 ? header - 10 : d.Decode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CJpegDecoder d;
  const int result = DecodeOnce(data, size, CJpegDecoder::kThreadFromPixels, d);
  if (result == 0) {
    // Touch the last byte of every plane so that a short plane shows.
    volatile std::uint8_t sink = 0;
    for (auto& plane : d.mRgbP) sink = sink ^ plane[d.planeSize - 1];
    (void)sink;
  }
  d.ReleaseTables();
  if (result > -10 && d.planeSize <= kComparedPlaneBytes) {
    CJpegDecoder t;
    if (DecodeOnce(data, size, 0, t) != result) __builtin_trap();
    if (result == 0) {
      if (t.planeSize != d.planeSize) __builtin_trap();
      for (int c = 0; c < 3; ++c)
        if (std::memcmp(t.mRgbP[c].get(), d.mRgbP[c].get(), d.planeSize) != 0) __builtin_trap();
    }
    t.ReleaseTables();
  }
  return 0;
}
