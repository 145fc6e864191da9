// The picture formats the import knows, told apart by their content alone
// (never by the file name): the ones it reads and a few common ones it does
// not, so that such a file is refused by its name ("TIFF") rather than as a
// broken JPEG. One table holds every format's name, the file name patterns
// the open dialog lists and the message a damaged file of it gets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

enum class PictureFormat : std::uint8_t {
  kUnknown,
  kBmp,
  kPng,
  kJpeg,
  kGif,
  kWebp,
  kHeic,
  kAvif,
  // Known, never read.
  kTiff,
  kJpegXl,
  kJpeg2000,
  kPsd,
  kIco,
  kQoi,
  kOpenExr,
  kDds,
};

struct PictureFormatInfo {
  PictureFormat format;
  const char* name;      // as messages and the open dialog show it
  const char* patterns;  // the open dialog's patterns, space separated; empty for formats never read
  int damagedMessage;    // string id of the message for a damaged file; 0 for formats never read
  bool needsHeif;        // read only by a build with libheif
};

// Every format, kUnknown first, in the order of the enumeration.
std::span<const PictureFormatInfo> PictureFormatTable();
const PictureFormatInfo& InfoOf(PictureFormat format);

// The format data begins with; kUnknown when none matches. Looks at no more
// than the first kFormatProbeBytes bytes (an ISO media file's brand list
// included), so that a caller may pass only the start of a file.
inline constexpr std::size_t kFormatProbeBytes = 256;
PictureFormat DetectPictureFormat(const std::uint8_t* data, std::size_t size);

// True when this build decodes the format (HEIC and AVIF need libheif).
bool PictureFormatReadable(PictureFormat format);
