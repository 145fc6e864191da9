#include "ui/FaceBitmap.h"

#include <QColor>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "facedata/FaceStore.h"
#include "import/DIB.h"
#include "import/DibRow.h"
#include "import/PngFile.h"
#include "res/strings.h"
#include "ui/DialogTemplate.h"
#include "ui/ViewServices.h"

namespace kaocg_ui {
namespace {

QRgb FromQuad(const RGBQUAD& q) { return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue); }

}  // namespace

QImage DibToQImage(const CDIB& dib) { return DibToQImage(dib, INT_MAX, INT_MAX); }

QImage DibToQImage(const CDIB& dib, int x, int y, int width, int height) {
  if (dib.IsEmpty() || x < 0 || y < 0 || width <= 0 || height <= 0 || width > dib.GetWidth() - x ||
      height > dib.GetHeight() - y)
    return QImage();
  QImage out(width, height, QImage::Format_RGB32);
  if (out.isNull()) return QImage();
  const dib::RowFormat format = dib::RowFormatOf(dib);
  std::vector<RGBQUAD> colours(static_cast<size_t>(width));
  for (int row = 0; row < height; ++row) {
    const uint8_t* p = dib.GetPixelAddress(x, y + row);
    if (!p || !dib::UnpackRow(format, p, dib::PixelInByte(x, dib.GetBitCount()), colours.size(), colours.data()))
      return QImage();
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(row));
    for (int i = 0; i < width; ++i) dst[i] = FromQuad(colours[static_cast<size_t>(i)]);
  }
  return out;
}

QImage DibToScaledQImage(const CDIB& dib, int width, int height) {
  const int pw = dib.GetWidth(), ph = dib.GetHeight();
  if (dib.IsEmpty() || width <= 0 || height <= 0 || width > pw || height > ph) return QImage();
  QImage out(width, height, QImage::Format_RGB32);
  if (out.isNull()) return QImage();
  // New pixel (c, r) takes the picture's columns from c·pw / width up to
  // (c + 1)·pw / width and rows likewise: one or more whole pixels each way.
  auto start = [](int i, int n, int total) { return static_cast<int>(std::int64_t{i} * total / n); };
  std::vector<int> ends(static_cast<size_t>(width));
  for (int c = 0; c < width; ++c) ends[static_cast<size_t>(c)] = start(c + 1, width, pw);
  const bool bgr = dib.GetBitCount() == 24;
  const dib::RowFormat format = dib::RowFormatOf(dib);
  // Taken once, so that no thread below detaches the image.
  uchar* const bits = out.bits();
  const qsizetype stride = out.bytesPerLine();

  // The new rows [from, to); false when a picture row cannot be read.
  auto shrinkRows = [&](int from, int to) {
    std::vector<RGBQUAD> unpacked(bgr ? 0 : static_cast<size_t>(pw));
    std::vector<std::uint64_t> sums(static_cast<size_t>(width) * 3);
    for (int oy = from; oy < to; ++oy) {
      const int y0 = start(oy, height, ph), y1 = start(oy + 1, height, ph);
      std::fill(sums.begin(), sums.end(), 0);
      for (int y = y0; y < y1; ++y) {
        const uint8_t* row = dib.GetPixelAddress(0, y);
        if (!row) return false;
        if (!bgr && !dib::UnpackRow(format, row, 0, unpacked.size(), unpacked.data())) return false;
        int x = 0;
        for (int c = 0; c < width; ++c) {
          const int end = ends[static_cast<size_t>(c)];
          std::uint64_t b = 0, g = 0, r = 0;
          if (bgr) {
            for (const uint8_t* p = row + static_cast<size_t>(x) * 3; x < end; ++x, p += 3) {
              b += p[0];
              g += p[1];
              r += p[2];
            }
          } else {
            for (; x < end; ++x) {
              const RGBQUAD& q = unpacked[static_cast<size_t>(x)];
              b += q.rgbBlue;
              g += q.rgbGreen;
              r += q.rgbRed;
            }
          }
          std::uint64_t* s = &sums[static_cast<size_t>(c) * 3];
          s[0] += b;
          s[1] += g;
          s[2] += r;
        }
      }
      auto* dst = reinterpret_cast<QRgb*>(bits + stride * oy);
      for (int c = 0; c < width; ++c) {
        const std::uint64_t n = static_cast<std::uint64_t>(start(c + 1, width, pw) - start(c, width, pw)) *
                                static_cast<std::uint64_t>(y1 - y0);
        const std::uint64_t* s = &sums[static_cast<size_t>(c) * 3];
        dst[c] = qRgb(static_cast<int>((s[2] + n / 2) / n), static_cast<int>((s[1] + n / 2) / n),
                      static_cast<int>((s[0] + n / 2) / n));
      }
    }
    return true;
  };

  // A photo's copy is made while the user waits for the dialog: a large
  // picture is shrunk in two halves at once, each reading only its own rows.
  constexpr std::int64_t kTwoThreadsFrom = std::int64_t{1} << 21;
  bool ok = true;
  if (std::int64_t{pw} * ph >= kTwoThreadsFrom && height >= 2) {
    const int half = height / 2;
    bool upper = false;
    std::thread helper;
    try {
      helper = std::thread([&] { upper = shrinkRows(0, half); });
    } catch (const std::system_error&) {
      upper = shrinkRows(0, half);
    }
    ok = shrinkRows(half, height);
    if (helper.joinable()) helper.join();
    ok = ok && upper;
  } else {
    ok = shrinkRows(0, height);
  }
  return ok ? out : QImage();
}

bool QImageToWorkPicture(const QImage& image, CDIB& work) {
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return false;
  const auto w = static_cast<std::uint64_t>(image.width()), h = static_cast<std::uint64_t>(image.height());
  // The same caps as a PNG file of that size.
  if (w > pngfile::kMaxSide || h > pngfile::kMaxSide || w * h * 4 > pngfile::kMaxPixelBytes) return false;
  // Premultiplied colour is the colour laid on black.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (argb.isNull()) return false;
  CDIB made;
  if (!made.Create(argb.width(), -argb.height(), nullptr, 24)) return false;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    uint8_t* dst = made.GetPixelAddress(0, y);
    for (int x = 0; x < argb.width(); ++x, dst += 3) {
      dst[0] = static_cast<uint8_t>(qBlue(src[x]));
      dst[1] = static_cast<uint8_t>(qGreen(src[x]));
      dst[2] = static_cast<uint8_t>(qRed(src[x]));
    }
  }
  return work.Copy(made);
}

QImage DibToQImage(const CDIB& dib, int maxWidth, int maxHeight) {
  if (dib.IsEmpty()) return QImage();
  if (dib.GetWidth() <= 0 || dib.GetHeight() <= 0 || maxWidth <= 0 || maxHeight <= 0) return QImage();
  const int w = std::min(dib.GetWidth(), maxWidth), h = std::min(dib.GetHeight(), maxHeight);
  QImage out(w, h, QImage::Format_RGB32);
  if (out.isNull()) return QImage();
  if (dib.GetBitCount() == 32) {
    // Every stored face comes as 32 bits, blue, green, red and an unused
    // byte, which is what an opaque 32-bit image holds with that byte set.
    for (int y = 0; y < h; ++y) {
      const uint8_t* p = dib.GetPixelAddress(0, y);
      if (!p) return QImage();
      auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < w; ++x, p += 4) {
        if constexpr (std::endian::native == std::endian::little) {
          // The four bytes read as one word are the colour already.
          uint32_t v;
          std::memcpy(&v, p, 4);
          dst[x] = v | 0xFF000000u;
        } else {
          dst[x] = qRgb(p[2], p[1], p[0]);
        }
      }
    }
    return out;
  }
  const dib::RowFormat format = dib::RowFormatOf(dib);
  std::vector<RGBQUAD> colours(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = dib.GetPixelAddress(0, y);
    if (!row || !dib::UnpackRow(format, row, 0, colours.size(), colours.data())) return QImage();
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) dst[x] = FromQuad(colours[x]);
  }
  return out;
}

QImage DibToRgb888(const CDIB& dib, int maxWidth, int maxHeight) {
  if (dib.GetBitCount() != 32) {
    const QImage wide = DibToQImage(dib, maxWidth, maxHeight);
    return wide.isNull() ? wide : wide.convertToFormat(QImage::Format_RGB888);
  }
  if (dib.IsEmpty() || dib.GetWidth() <= 0 || dib.GetHeight() <= 0 || maxWidth <= 0 || maxHeight <= 0)
    return QImage();
  const int w = std::min(dib.GetWidth(), maxWidth), h = std::min(dib.GetHeight(), maxHeight);
  QImage out(w, h, QImage::Format_RGB888);
  if (out.isNull()) return QImage();
  // Taken once: each scanLine() would check for sharing again.
  uchar* const bits = out.bits();
  const qsizetype stride = out.bytesPerLine();
  for (int y = 0; y < h; ++y) {
    // Blue, green, red and an unused byte, to red, green, blue.
    const uint8_t* p = dib.GetPixelAddress(0, y);
    if (!p) return QImage();
    uchar* dst = bits + stride * y;
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Four pixels a step, as three words: a pixel's word swapped and
      // shifted is its red, green and blue bytes in order.
      auto rgb = [](const uint8_t* q) {
        uint32_t v;
        std::memcpy(&v, q, 4);
        return __builtin_bswap32(v) >> 8;
      };
      for (; x + 4 <= w; x += 4, p += 16, dst += 12) {
        const uint32_t t0 = rgb(p), t1 = rgb(p + 4), t2 = rgb(p + 8), t3 = rgb(p + 12);
        const uint32_t words[3] = {t0 | t1 << 24, t1 >> 8 | t2 << 16, t2 >> 16 | t3 << 8};
        std::memcpy(dst, words, 12);
      }
    }
    for (; x < w; ++x, p += 4, dst += 3) {
      dst[0] = p[2];
      dst[1] = p[1];
      dst[2] = p[0];
    }
  }
  return out;
}

}  // namespace kaocg_ui

namespace {

// The picture of a finished read as a pixmap, or message 400.
bool ToFaceBitmap(bool read, const CDIB& dib, kaocg_ui::IMessageBoxes& messages, QPixmap& bitmap,
                  int maxWidth = INT_MAX, int maxHeight = INT_MAX) {
  QImage image;
  if (read) image = kaocg_ui::DibToQImage(dib, maxWidth, maxHeight);
  if (image.isNull()) {
    messages.ShowPlain(kaocg_ui::LoadQString(res::IDS_READ_FAILED));
    return false;
  }
  bitmap = QPixmap::fromImage(std::move(image));
  return true;
}

}  // namespace

bool LoadFaceBitmap(kaocg_func::IFaceStore& faces, kaocg_ui::IMessageBoxes& messages, int imageNumber,
                    QPixmap& bitmap) {
  bitmap = QPixmap();
  CDIB dib;
  // The stored picture, read with the archive's header and index.
  const bool read = faces.ReadFace(imageNumber, &dib, true);
  return ToFaceBitmap(read, dib, messages, bitmap);
}

bool LoadFaceBitmap(kaocg_func::IFaceReader& faces, kaocg_ui::IMessageBoxes& messages, int imageNumber,
                    QPixmap& bitmap, int maxWidth, int maxHeight) {
  bitmap = QPixmap();
  CDIB dib;
  const bool read = faces.ReadFace(imageNumber, &dib);
  return ToFaceBitmap(read, dib, messages, bitmap, maxWidth, maxHeight);
}
