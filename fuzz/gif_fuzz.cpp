// Feeds arbitrary bytes to the import's GIF reader (huge screens and frames
// skipped: FuzzPictureSize.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzPictureSize.h"
#include "import/DIB.h"
#include "import/PictureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzzsize::GifFramesSmall(data, size)) return 0;
  CDIB work;
  std::string message;
  ReadGifFile(data, size, "fuzz.gif", work, message);
  return 0;
}
