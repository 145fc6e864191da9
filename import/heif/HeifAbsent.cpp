// The build without libheif: HEIC and AVIF files are recognised and refused
// by name.
#include "import/heif/HeifReader.h"

namespace heifreader {

bool Available() { return false; }

bool Decode(const std::uint8_t*, std::size_t, CDIB&) { return false; }

}  // namespace heifreader
