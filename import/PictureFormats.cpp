/*
 * Identifies a picture file's format from its first bytes and describes each format through a
 * table indexed by the enumeration. DetectPictureFormat tries fixed signatures in order and
 * returns the first match; when none matches, it falls back to reading an ISO base media file type
 * box for HEIC and AVIF. Both look only at the first kFormatProbeBytes. InfoOf and
 * PictureFormatReadable read the table, and a format counts as readable only when its row has a
 * message id and, if it needs the HEIF reader, that reader is available.
 */
#include "import/PictureFormats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "import/heif/HeifReader.h"
#include "res/strings.h"

namespace {

using F = PictureFormat;

// A zero message id marks a format that is detected but not readable here (see
// PictureFormatReadable).
constexpr PictureFormatInfo kFormats[] = {
    {F::kUnknown, "", "", 0, false},
    {F::kBmp, "BMP", "*.bmp *.dib", res::IDS_BMP_UNSUPPORTED_FORMAT, false},
    {F::kPng, "PNG", "*.png", res::IDS_PNG_READ_FAILED, false},
    {F::kJpeg, "JPEG", "*.jpg *.jpeg *.jpe *.jfif", res::IDS_JPEG_HEADER_FAILED, false},
    {F::kGif, "GIF", "*.gif", res::IDS_GIF_READ_FAILED, false},
    {F::kWebp, "WebP", "*.webp", res::IDS_WEBP_READ_FAILED, false},
    {F::kHeic, "HEIC", "*.heic *.heif *.hif", res::IDS_HEIC_READ_FAILED, true},
    {F::kAvif, "AVIF", "*.avif", res::IDS_AVIF_READ_FAILED, true},
    {F::kTiff, "TIFF", "", 0, false},
    {F::kJpegXl, "JPEG XL", "", 0, false},
    {F::kJpeg2000, "JPEG 2000", "", 0, false},
    {F::kPsd, "PSD", "", 0, false},
    {F::kIco, "ICO", "", 0, false},
    {F::kQoi, "QOI", "", 0, false},
    {F::kOpenExr, "OpenEXR", "", 0, false},
    {F::kDds, "DDS", "", 0, false},
};
// This is checked at compile time so that InfoOf can index the table directly by the enumeration's
// value.
constexpr bool InEnumOrder() {
  for (std::size_t i = 0; i < std::size(kFormats); ++i)
    if (static_cast<std::size_t>(kFormats[i].format) != i) return false;
  return true;
}
static_assert(InEnumOrder(), "the format table follows the enumeration");
// Together with the order check, this gives every enumerator up to kDds exactly one row.
static_assert(std::size(kFormats) == static_cast<std::size_t>(F::kDds) + 1);

// A signature: bytes at an offset, '?' matching any byte (no signature
// needs a literal '?').
struct Signature {
  PictureFormat format;
  std::size_t offset;
  const char* bytes;
  std::size_t length;
};
template <std::size_t N>
constexpr Signature Sig(PictureFormat f, const char (&bytes)[N], std::size_t offset = 0) {
  // N - 1 drops the literal's terminating null, so embedded zero bytes, as in "II*\0", still count
  // as signature bytes.
  return {f, offset, bytes, N - 1};
}

// Longer, more specific signatures before shorter ones that share a start.
constexpr Signature kSignatures[] = {
    Sig(F::kPng, "\x89PNG\r\n\x1A\n"),
    Sig(F::kJpeg, "\xFF\xD8"),
    Sig(F::kBmp, "BM"),
    Sig(F::kGif, "GIF87a"),
    Sig(F::kGif, "GIF89a"),
    Sig(F::kWebp, "RIFF????WEBP"),
    Sig(F::kTiff, "II*\0"),
    Sig(F::kTiff, "MM\0*"),
    Sig(F::kTiff, "II+\0"),  // BigTIFF
    Sig(F::kTiff, "MM\0+"),
    Sig(F::kJpegXl, "\0\0\0\x0CJXL \r\n\x87\n"),
    Sig(F::kJpegXl, "\xFF\x0A"),
    Sig(F::kJpeg2000, "\0\0\0\x0CjP  \r\n\x87\n"),
    Sig(F::kJpeg2000, "\xFF\x4F\xFF\x51"),
    Sig(F::kPsd, "8BPS"),
    Sig(F::kIco, "\0\0\1\0"),
    Sig(F::kIco, "\0\0\2\0"),  // cursor
    Sig(F::kQoi, "qoif"),
    Sig(F::kOpenExr, "\x76\x2F\x31\x01"),
    Sig(F::kDds, "DDS "),
};

bool Matches(const Signature& s, const std::uint8_t* data, std::size_t size) {
  // size < s.offset is tested first so that size - s.offset cannot wrap.
  if (size < s.offset || size - s.offset < s.length) return false;
  for (std::size_t i = 0; i < s.length; ++i)
    if (s.bytes[i] != '?' && data[s.offset + i] != static_cast<std::uint8_t>(s.bytes[i])) return false;
  return true;
}

// ISO base media files (HEIF, AVIF) open with a file type box: size, "ftyp",
// the major brand, a minor version and compatible brands. AVIF files often
// carry the generic HEIF brand "mif1" as their major brand, so an AVIF
// brand anywhere wins.
struct Brand {
  char fourcc[5];
  PictureFormat format;
};
constexpr Brand kBrands[] = {
    {"avif", F::kAvif}, {"avis", F::kAvif}, {"heic", F::kHeic}, {"heix", F::kHeic}, {"heim", F::kHeic},
    {"heis", F::kHeic}, {"hevc", F::kHeic}, {"hevx", F::kHeic}, {"mif1", F::kHeic}, {"msf1", F::kHeic},
};

PictureFormat FromFileTypeBox(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 16;  // size, "ftyp", major brand, minor version
  if (size < kHeader || std::memcmp(data + 4, "ftyp", 4) != 0) return F::kUnknown;
  const std::size_t boxSize =
      (std::size_t{data[0]} << 24) | (std::size_t{data[1]} << 16) | (std::size_t{data[2]} << 8) | data[3];
  if (boxSize < kHeader) return F::kUnknown;
  // end keeps the brand scan within the box, the bytes given and the probe limit. A 24-byte box
  // read from 4096 bytes has compatible brands read at 16 and 20, after which end - at is 0.
  const std::size_t end = std::min({boxSize, size, kFormatProbeBytes});
  PictureFormat found = F::kUnknown;
  const auto consider = [&](const std::uint8_t* fourcc) {
    for (const Brand& b : kBrands)
      if (std::memcmp(fourcc, b.fourcc, 4) == 0 && (found == F::kUnknown || b.format == F::kAvif)) found = b.format;
  };
  // The major brand at offset 8 comes first; the minor version at 12 is skipped, and compatible
  // brands start at 16.
  consider(data + 8);
  for (std::size_t at = kHeader; end - at >= 4; at += 4) consider(data + at);
  return found;
}

}  // namespace

std::span<const PictureFormatInfo> PictureFormatTable() { return kFormats; }

const PictureFormatInfo& InfoOf(PictureFormat format) {
  const auto i = static_cast<std::size_t>(format);
  // Values outside the table fall back to the kUnknown row instead of reading past the end.
  return i < std::size(kFormats) ? kFormats[i] : kFormats[0];
}

PictureFormat DetectPictureFormat(const std::uint8_t* data, std::size_t size) {
  if (!data) return F::kUnknown;
  // Capping size here limits both the signature matching and the file type box scan to the probe
  // bytes.
  size = std::min(size, kFormatProbeBytes);
  for (const Signature& s : kSignatures)
    if (Matches(s, data, size)) return s.format;
  return FromFileTypeBox(data, size);
}

bool PictureFormatReadable(PictureFormat format) {
  const PictureFormatInfo& info = InfoOf(format);
  return info.damagedMessage != 0 && (!info.needsHeif || heifreader::Available());
}
