// Feeds arbitrary bytes to the import's JPEG read: the choice of decoder,
// libjpeg-turbo's path for what the own decoder refuses, and the EXIF
// orientation of either. The seeds are progressive, arithmetic-coded and
// CMYK files, so that most inputs take the library's path. Huge frames are
// skipped (FuzzPictureSize.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzPictureSize.h"
#include "import/DIB.h"
#include "import/PictureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzzsize::JpegFramesSmall(data, size)) return 0;
  CDIB work;
  std::string message;
  ReadJpegPicture(data, size, "fuzz.jpg", work, message);
  return 0;
}
