// Feeds arbitrary bytes to the import's GIF reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "import/DIB.h"
#include "import/PictureReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CDIB work;
  std::string message;
  ReadGifFile(data, size, "fuzz.gif", work, message);
  return 0;
}
