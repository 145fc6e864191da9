// The import dialog's JPEG reader: the decoder hands its rows straight to
// the 24-bit bottom-up work picture, whose width is rounded up to a
// multiple of 4 with black columns.  The picture is built aside and takes
// the work picture's place only when the whole decode has succeeded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "import/JpegDecoder.h"
#include "import/PictureReader.h"
#include "res/strings.h"

namespace {

// Takes the decoder's rows into a bottom-up 24-bit picture.  The decoder
// writes each row as three runs of red, green and blue into one small
// buffer that stays in cache; Written lays it out as the picture's blue,
// green, red triples.  The rows of the MCU grid below the picture go to
// the buffer and no further.
class WorkPictureRows final : public JpegRowTarget {
 public:
  WorkPictureRows(CDIB& picture, std::int32_t width, std::int32_t height, std::unique_ptr<std::uint8_t[]> row)
      : bits_(picture.GetBits()),
        stride_(picture.GetStride()),
        width_(static_cast<std::size_t>(width)),
        height_(height),
        row_(std::move(row)) {}

  Row Place(std::int32_t) noexcept override {
    std::uint8_t* red = row_.get();
    return {red, red + width_, red + 2 * width_};
  }

  void Written(std::int32_t y) noexcept override {
    if (y >= height_) return;
    // Memory row 0 is the bottom row.
    std::uint8_t* out = bits_ + static_cast<std::size_t>(height_ - 1 - y) * stride_;
    const std::uint8_t* red = row_.get();
    const std::uint8_t* green = red + width_;
    const std::uint8_t* blue = green + width_;
    for (std::size_t i = 0; i < width_; ++i, out += 3) {
      out[0] = blue[i];
      out[1] = green[i];
      out[2] = red[i];
    }
  }

 private:
  std::uint8_t* bits_;
  std::size_t stride_;
  std::size_t width_;
  std::int32_t height_;
  std::unique_ptr<std::uint8_t[]> row_;
};

}  // namespace

bool ReadJpegFile(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                  std::string& message) {
  CJpegDecoder decoder;
  if (decoder.AnalysisHeader(data, size) < 0) {
    message = FileMessage(fileName, res::IDS_JPEG_HEADER_FAILED);
    decoder.ReleaseTables();
    return false;
  }
  const auto failed = [&] {
    message = FileMessage(fileName, res::IDS_JPEG_DECODE_FAILED);
    decoder.ReleaseTables();
    return false;
  };
  // Headers without a frame, or with an empty one, leave no size.
  if (decoder.X <= 0 || decoder.Y <= 0) return failed();
  const std::uint64_t x = static_cast<std::uint64_t>(decoder.X);
  const std::uint64_t y = static_cast<std::uint64_t>(decoder.Y);
  const std::uint64_t width = (x + 3) & ~std::uint64_t{3};
  if (width * y * 3 > dib::kMaxPictureBytes) return failed();
  CDIB picture;
  if (!picture.Create(static_cast<int>(width), -static_cast<int>(y), nullptr, 24)) return failed();
  std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[3 * x]);
  if (!row) return failed();
  WorkPictureRows rows(picture, decoder.X, decoder.Y, std::move(row));
  if (decoder.DecodeRows(rows) < 0) return failed();
  decoder.ReleaseTables();
  work.TakeOver(picture);
  return true;
}
