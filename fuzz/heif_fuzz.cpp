// Feeds arbitrary bytes to the import's HEIC and AVIF reader (a build
// without libheif refuses everything at once).
#include <cstddef>
#include <cstdint>
#include <string>

#include "import/DIB.h"
#include "import/PictureFormats.h"
#include "import/PictureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CDIB work;
  std::string message;
  ReadHeifFile(data, size, PictureFormat::kHeic, "fuzz.heic", work, message);
  return 0;
}
