// Feeds arbitrary bytes to the import's WebP reader (huge canvases skipped:
// FuzzPictureSize.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include <webp/decode.h>

#include "FuzzPictureSize.h"
#include "import/DIB.h"
#include "import/PictureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int width = 0, height = 0;
  if (WebPGetInfo(data, size, &width, &height) && !fuzzsize::Small(std::uint64_t(width), std::uint64_t(height)))
    return 0;
  CDIB work;
  std::string message;
  ReadWebpFile(data, size, "fuzz.webp", work, message);
  return 0;
}
