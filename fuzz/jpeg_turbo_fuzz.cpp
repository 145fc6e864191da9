// Feeds arbitrary bytes to the import's JPEG read: the choice of decoder,
// libjpeg-turbo's path for what the own decoder refuses, and the EXIF
// orientation of either. The seeds are progressive, arithmetic-coded and
// CMYK files; inputs whose first frame is baseline are left to jpeg_fuzz,
// and huge frames are skipped (FuzzPictureSize.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzPictureSize.h"
#include "import/DIB.h"
#include "import/JpegTurbo.h"
#include "import/PictureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Baseline frames are the own decoder's, fuzzed by jpeg_fuzz.
  if (!jpegturbo::FrameIsForLibrary(data, size) || !fuzzsize::JpegFramesSmall(data, size)) return 0;
  CDIB work;
  std::string message;
  ReadJpegPicture(data, size, "fuzz.jpg", work, message);
  return 0;
}
