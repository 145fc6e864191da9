#include "import/PngFile.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "import/DIB.h"
#include "res/strings.h"

namespace pngfile {
namespace {

// Deflate never expands more than 1032 to 1 (a 258-byte match in two bits);
// the constant covers the zlib and block headers of a tiny stream.
constexpr std::uint64_t kMaxInflateRatio = 1032;
constexpr std::uint64_t kInflateSlack = 1024;

// Ancillary chunks (text, colour profiles) are skipped past these limits.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxCachedChunks = 128;

constexpr std::size_t kChunkHeaderBytes = 8;   // length, type
constexpr std::size_t kChunkTrailerBytes = 4;  // CRC
constexpr std::size_t kIhdrDataBytes = 13;

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool SetWhy(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// The header fields that the size checks need, read before libpng runs.
struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bitsPerPixel = 0;
};

// Bits per pixel of a valid colour type and depth; 0 for any other pair
// (libpng then refuses the file with its own message).
std::uint32_t BitsPerPixel(std::uint8_t colourType, std::uint8_t depth) {
  struct Samples {
    std::uint8_t colourType;
    std::uint8_t channels;
  };
  constexpr Samples kSamples[] = {{0, 1}, {2, 3}, {3, 1}, {4, 2}, {6, 4}};
  for (const Samples& s : kSamples)
    if (s.colourType == colourType) return std::uint32_t{s.channels} * depth;
  return 0;
}

// Walks the chunk list by its length fields only and checks that the image
// data it holds could inflate to the picture IHDR claims: a few hundred
// bytes must not make the decoder allocate a gigabyte before it fails.
// Files it cannot walk are left to libpng, which refuses them itself.
bool CompressedDataCanHoldPicture(const std::uint8_t* data, std::size_t size) {
  std::size_t at = sizeof kSignature;
  if (size - at < kChunkHeaderBytes + kIhdrDataBytes || std::memcmp(data + at + 4, "IHDR", 4) != 0) return true;
  const std::uint8_t* ihdr = data + at + kChunkHeaderBytes;
  Header h{Be32(ihdr), Be32(ihdr + 4), BitsPerPixel(ihdr[9], ihdr[8])};
  std::uint64_t idatBytes = 0;
  while (size - at >= kChunkHeaderBytes) {
    const std::uint32_t length = Be32(data + at);
    if (length > PNG_UINT_31_MAX) return true;
    const bool idat = std::memcmp(data + at + 4, "IDAT", 4) == 0;
    const bool iend = std::memcmp(data + at + 4, "IEND", 4) == 0;
    // A chunk cut short counts only with the bytes the file holds.
    if (idat) idatBytes += std::min<std::size_t>(length, size - at - kChunkHeaderBytes);
    if (iend || length > size - at - kChunkHeaderBytes) break;
    at += kChunkHeaderBytes + length;
    if (size - at < kChunkTrailerBytes) break;
    at += kChunkTrailerBytes;
  }
  // Sides above the cap are libpng's to refuse; below it the products fit.
  if (h.width > kMaxSide || h.height > kMaxSide) return true;
  // The rows hold at least width × height × bits / 8 bytes, interlaced or not.
  const std::uint64_t rawBytes = std::uint64_t{h.width} * h.height * h.bitsPerPixel / 8;
  return idatBytes >= rawBytes || idatBytes * kMaxInflateRatio + kInflateSlack >= rawBytes;
}

// libpng calls the functions below from C code. They and RunDecoder may be
// left by longjmp, so none of them holds an object with a destructor.

struct ErrorText {
  char text[160] = "";
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message ? message : res::LoadString(res::IDS_PNG_LIBRARY_ERROR));
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

void ReadFromSource(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (n > source->size - source->at) png_error(png, res::LoadString(res::IDS_PNG_ENDS_EARLY));
  std::memcpy(out, source->data + source->at, n);
  source->at += n;
}

struct Decoder {
  ErrorText error;
  Source source{};
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<png_bytep> rows;
  RgbaImage image;

  Decoder(const std::uint8_t* data, std::size_t size) : source{data, size, 0} {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    if (png) info = png_create_info_struct(png);
  }
  ~Decoder() { png_destroy_read_struct(&png, &info, nullptr); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
};

// The whole libpng read; false when libpng reported an error (its text is
// in d.error) or the picture is over the caps.
bool RunDecoder(Decoder& d) {
  if (setjmp(png_jmpbuf(d.png))) return false;
  png_set_read_fn(d.png, &d.source, ReadFromSource);
  png_set_user_limits(d.png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(d.png, kMaxChunkBytes);
  png_set_chunk_cache_max(d.png, kMaxCachedChunks);
  png_read_info(d.png, d.info);

  const png_uint_32 width = png_get_image_width(d.png, d.info);
  const png_uint_32 height = png_get_image_height(d.png, d.info);
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  if (bytes > kMaxPixelBytes) png_error(d.png, res::LoadString(res::IDS_PNG_TOO_LARGE));

  const png_byte colourType = png_get_color_type(d.png, d.info);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(d.png);
  if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(d.png, d.info) < 8)
    png_set_expand_gray_1_2_4_to_8(d.png);
  const bool transparencyChunk = png_get_valid(d.png, d.info, PNG_INFO_tRNS) != 0;
  if (transparencyChunk) png_set_tRNS_to_alpha(d.png);
  // Rounded, not cut: 0xFF80 becomes 0xFF as the common readers make it.
  if (png_get_bit_depth(d.png, d.info) == 16) png_set_scale_16(d.png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(d.png);
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparencyChunk) png_set_add_alpha(d.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(d.png);
  png_read_update_info(d.png, d.info);
  if (png_get_rowbytes(d.png, d.info) != std::size_t{width} * 4 || png_get_bit_depth(d.png, d.info) != 8)
    png_error(d.png, res::LoadString(res::IDS_PNG_NO_RGBA));

  d.image.pixels.resize(static_cast<std::size_t>(bytes));
  d.rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) d.rows[y] = d.image.pixels.data() + std::size_t{y} * width * 4;
  png_read_image(d.png, d.rows.data());
  // The chunks after the image data are read as well, so that a file cut
  // short after its pixels is still refused.
  png_read_end(d.png, nullptr);
  d.image.width = width;
  d.image.height = height;
  return true;
}

struct Sink {
  std::vector<std::uint8_t>* out;
};

void WriteToSink(png_structp png, png_bytep data, png_size_t n) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    sink->out->insert(sink->out->end(), data, data + n);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  if (!stored) png_error(png, res::LoadString(res::IDS_PNG_OUT_OF_MEMORY));
}

void FlushSink(png_structp) {}

struct Encoder {
  ErrorText error;
  png_structp png = nullptr;
  png_infop info = nullptr;

  Encoder() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
    if (png) info = png_create_info_struct(png);
  }
  ~Encoder() { png_destroy_write_struct(&png, &info); }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

bool RunEncoder(Encoder& e, Sink& sink, const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                Layout layout) {
  if (setjmp(png_jmpbuf(e.png))) return false;
  png_set_write_fn(e.png, &sink, WriteToSink, FlushSink);
  png_set_user_limits(e.png, kMaxSide, kMaxSide);
  png_set_IHDR(e.png, e.info, width, height, 8, layout == Layout::kRgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(e.png, e.info);
  const std::size_t stride = std::size_t{width} * static_cast<std::size_t>(layout);
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(e.png, pixels + std::size_t{y} * stride);
  png_write_end(e.png, nullptr);
  return true;
}

}  // namespace

bool HasSignature(const std::uint8_t* data, std::size_t size) {
  return data && size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

bool Decode(const std::uint8_t* data, std::size_t size, RgbaImage& image, std::string* why) {
  if (!HasSignature(data, size)) return SetWhy(why, res::LoadString(res::IDS_PNG_NOT_PNG));
  if (!CompressedDataCanHoldPicture(data, size))
    return SetWhy(why, res::LoadString(res::IDS_PNG_DATA_TOO_SHORT));
  try {
    Decoder d(data, size);
    if (!d.png || !d.info) return SetWhy(why, res::LoadString(res::IDS_PNG_OUT_OF_MEMORY));
    if (!RunDecoder(d)) return SetWhy(why, d.error.text[0] ? d.error.text : res::LoadString(res::IDS_PNG_LIBRARY_ERROR));
    image = std::move(d.image);
    return true;
  } catch (const std::bad_alloc&) {
    return SetWhy(why, res::LoadString(res::IDS_PNG_OUT_OF_MEMORY));
  }
}

bool DecodeToDib(const std::uint8_t* data, std::size_t size, CDIB& picture, std::string* why) {
  RgbaImage image;
  if (!Decode(data, size, image, why)) return false;
  CDIB result;
  if (!result.Create(static_cast<int>(image.width), -static_cast<int>(image.height), nullptr, 24))
    return SetWhy(why, res::LoadString(res::IDS_PNG_TOO_LARGE));
  const std::uint8_t* in = image.pixels.data();
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::uint8_t* out = result.GetPixelAddress(0, static_cast<int>(y));
    for (std::uint32_t x = 0; x < image.width; ++x, in += 4, out += 3) {
      const unsigned alpha = in[3];
      for (int c = 0; c < 3; ++c) out[2 - c] = static_cast<std::uint8_t>((in[c] * alpha + 127) / 255);
    }
  }
  if (!picture.Copy(result)) return SetWhy(why, res::LoadString(res::IDS_PNG_OUT_OF_MEMORY));
  return true;
}

bool Encode(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, Layout layout,
            std::vector<std::uint8_t>& out, std::string* why) {
  out.clear();
  if (!pixels || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    return SetWhy(why, res::LoadString(res::IDS_PNG_BAD_SIZE));
  try {
    Encoder e;
    if (!e.png || !e.info) return SetWhy(why, res::LoadString(res::IDS_PNG_OUT_OF_MEMORY));
    Sink sink{&out};
    if (!RunEncoder(e, sink, pixels, width, height, layout)) {
      out.clear();
      return SetWhy(why, e.error.text[0] ? e.error.text : res::LoadString(res::IDS_PNG_LIBRARY_ERROR));
    }
    return true;
  } catch (const std::bad_alloc&) {
    out.clear();
    return SetWhy(why, res::LoadString(res::IDS_PNG_OUT_OF_MEMORY));
  }
}

bool EncodeDib(const CDIB& picture, std::vector<std::uint8_t>& out, std::string* why) {
  out.clear();
  const int bits = picture.GetBitCount();
  if (picture.IsEmpty() || (bits != 24 && bits != 32) || picture.GetWidth() <= 0 || picture.GetHeight() <= 0)
    return SetWhy(why, res::LoadString(res::IDS_PNG_BIT_DEPTH));
  const auto width = static_cast<std::uint32_t>(picture.GetWidth());
  const auto height = static_cast<std::uint32_t>(picture.GetHeight());
  if (width > kMaxSide || height > kMaxSide) return SetWhy(why, res::LoadString(res::IDS_PNG_BAD_SIZE));
  const std::size_t channels = bits == 32 ? 4 : 3;
  std::vector<std::uint8_t> rows;
  try {
    rows.resize(std::size_t{width} * height * channels);
  } catch (const std::bad_alloc&) {
    return SetWhy(why, res::LoadString(res::IDS_PNG_OUT_OF_MEMORY));
  }
  std::uint8_t* out8 = rows.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = picture.GetPixelAddress(0, static_cast<int>(y));
    for (std::uint32_t x = 0; x < width; ++x, in += channels, out8 += channels) {
      out8[0] = in[2];
      out8[1] = in[1];
      out8[2] = in[0];
      if (channels == 4) out8[3] = in[3];
    }
  }
  return Encode(rows.data(), width, height, channels == 4 ? Layout::kRgba : Layout::kRgb, out, why);
}

}  // namespace pngfile
