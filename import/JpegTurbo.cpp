#include "import/JpegTurbo.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "import/DIB.h"
#include "import/WorkPicture.h"

namespace jpegturbo {
namespace {

constexpr std::uint8_t kSof0 = 0xC0;

bool IsFrameMarker(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// libjpeg reports errors through error_exit, which must not return; it
// longjmps back into Run. Nothing with a destructor lives between the
// setjmp and the longjmp.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

// Warnings are quiet, except that data ending early is an error: libjpeg
// would fill the rest of the picture with grey, and a few bytes claiming a
// picture of a gigabyte would be decoded to its end.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) OnError(info);
}

void Quiet(j_common_ptr) {}

struct Session {
  jpeg_decompress_struct info{};
  ErrorManager error{};
  bool created = false;
  ~Session() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

std::uint8_t Ink(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

// Runs libjpeg into picture; headerRead tells a header failure from a
// decoding one. row is the CMYK rows' buffer, owned by the caller so that a
// longjmp out of the library leaks nothing.
bool Run(Session& s, const std::uint8_t* data, std::size_t size, CDIB& picture,
         std::unique_ptr<std::uint8_t[]>& row, bool& headerRead) {
  if (setjmp(s.error.jump)) return false;
  jpeg_create_decompress(&s.info);
  s.created = true;
  // No backing store: the library's own arrays (a progressive picture's
  // coefficients) stay within the bitmap cap or the read fails.
  s.info.mem->max_memory_to_use = static_cast<long>(dib::kMaxPictureBytes);
  jpeg_mem_src(&s.info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&s.info, TRUE) != JPEG_HEADER_OK) return false;
  headerRead = true;
  if (!workpicture::Fits(s.info.image_width, s.info.image_height, true)) return false;
  const bool cmyk = s.info.jpeg_color_space == JCS_CMYK || s.info.jpeg_color_space == JCS_YCCK;
  s.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&s.info);
  const JDIMENSION width = s.info.output_width, height = s.info.output_height;
  if (!workpicture::Fits(width, height, true) || s.info.output_components != (cmyk ? 4 : 3)) return false;
  if (!picture.Create(static_cast<int>(workpicture::RoundedWidth(width)), -static_cast<int>(height), nullptr, 24))
    return false;
  if (cmyk) {
    row.reset(new (std::nothrow) std::uint8_t[std::size_t{width} * 4]);
    if (!row) return false;
  }
  const bool inverted = s.info.saw_Adobe_marker;
  while (s.info.output_scanline < height) {
    const int y = static_cast<int>(s.info.output_scanline);
    std::uint8_t* out = picture.GetPixelAddress(0, y);
    JSAMPROW target = cmyk ? row.get() : out;
    if (jpeg_read_scanlines(&s.info, &target, 1) != 1) return false;
    if (!cmyk) continue;
    const std::uint8_t* in = row.get();
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
      // Adobe stores 255 - ink, so the stored value already is what is left
      // of white.
      const unsigned k = inverted ? in[3] : 255u - in[3];
      for (int c = 0; c < 3; ++c) out[2 - c] = Ink(inverted ? in[c] : 255u - in[c], k);
    }
  }
  return true;
}

}  // namespace

bool FrameIsForLibrary(const std::uint8_t* data, std::size_t size) {
  if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  std::size_t at = 2;
  while (size - at >= 4) {
    if (data[at] != 0xFF) return false;
    const std::uint8_t marker = data[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    const std::size_t length = (std::size_t{data[at + 2]} << 8) | data[at + 3];
    if (length < 2) return false;
    if (IsFrameMarker(marker)) {
      if (marker != kSof0) return true;
      // P, Y, X, then Nf: the fifth byte of the segment's data.
      if (length < 8 || size - at < 10) return false;
      const std::uint8_t nf = data[at + 9];
      return nf != 1 && nf != 3;
    }
    if (length - 2 > size - at - 4) return false;
    at += 2 + length;
  }
  return false;
}

Result Decode(const std::uint8_t* data, std::size_t size, CDIB& picture, int& width, int& height) {
  CDIB decoded;
  std::unique_ptr<std::uint8_t[]> row;
  bool headerRead = false;
  bool ok = false;
  {
    Session s;
    s.info.err = jpeg_std_error(&s.error.base);
    s.error.base.error_exit = OnError;
    s.error.base.emit_message = OnMessage;
    s.error.base.output_message = Quiet;
    try {
      ok = Run(s, data, size, decoded, row, headerRead);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    if (ok) {
      width = static_cast<int>(s.info.output_width);
      height = static_cast<int>(s.info.output_height);
    }
  }
  if (!ok) return headerRead ? Result::kDecodeFailed : Result::kHeaderFailed;
  picture.TakeOver(decoded);
  return Result::kRead;
}

}  // namespace jpegturbo
