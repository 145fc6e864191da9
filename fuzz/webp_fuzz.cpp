// Feeds arbitrary bytes to the import's WebP reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "import/DIB.h"
#include "import/PictureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CDIB work;
  std::string message;
  ReadWebpFile(data, size, "fuzz.webp", work, message);
  return 0;
}
