// Feeds arbitrary bytes to the PNG module's decoders and the import's PNG
// reader; a picture that decodes is written again and must read back the
// same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "import/DIB.h"
#include "import/PictureReader.h"
#include "import/PngFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pngfile::RgbaImage image;
  if (pngfile::Decode(data, size, image)) {
    std::vector<std::uint8_t> again;
    if (!pngfile::Encode(image.pixels.data(), image.width, image.height, pngfile::Layout::kRgba, again)) std::abort();
    pngfile::RgbaImage back;
    if (!pngfile::Decode(again.data(), again.size(), back) || back.pixels != image.pixels) std::abort();
  }
  CDIB work;
  std::string message;
  ReadPngFile(data, size, "fuzz.png", work, message);
  return 0;
}
