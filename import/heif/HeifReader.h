// HEIC and AVIF pictures. A build with libheif reads the primary image
// (turned and mirrored as the file's container says; libheif applies
// those boxes itself), alpha laid on black, at its own width; a build
// without libheif knows the formats only by name.
#pragma once

#include <cstddef>
#include <cstdint>

class CDIB;

namespace heifreader {

// True when this build reads HEIC and AVIF.
bool Available();

// Decodes the primary image into a 24-bit bottom-up picture; work is
// replaced only on success. Always false without libheif.
bool Decode(const std::uint8_t* data, std::size_t size, CDIB& work);

}  // namespace heifreader
