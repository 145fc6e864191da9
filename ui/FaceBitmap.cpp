#include "ui/FaceBitmap.h"

#include <QColor>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "facedata/FaceStore.h"
#include "import/DIB.h"
#include "import/DibRow.h"
#include "res/strings.h"
#include "ui/DialogTemplate.h"
#include "ui/ViewServices.h"

namespace kaocg_ui {
namespace {

QRgb FromQuad(const RGBQUAD& q) { return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue); }

}  // namespace

QImage DibToQImage(const CDIB& dib) { return DibToQImage(dib, INT_MAX, INT_MAX); }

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
