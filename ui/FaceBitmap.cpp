#include "ui/FaceBitmap.h"

#include <QColor>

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

QImage DibToQImage(const CDIB& dib) {
  if (dib.IsEmpty()) return QImage();
  const int w = dib.GetWidth(), h = dib.GetHeight();
  if (w <= 0 || h <= 0) return QImage();
  QImage out(w, h, QImage::Format_RGB32);
  if (out.isNull()) return QImage();
  if (dib.GetBitCount() == 32) {
    // Every stored face comes as 32 bits, blue, green, red and an unused
    // byte, which is what an opaque 32-bit image holds with that byte set.
    for (int y = 0; y < h; ++y) {
      const uint8_t* p = dib.GetPixelAddress(0, y);
      if (!p) return QImage();
      auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < w; ++x, p += 4) dst[x] = qRgb(p[2], p[1], p[0]);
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
bool ToFaceBitmap(bool read, const CDIB& dib, kaocg_ui::IMessageBoxes& messages, QPixmap& bitmap) {
  QImage image;
  if (read) image = kaocg_ui::DibToQImage(dib);
  if (image.isNull()) {
    messages.ShowPlain(kaocg_ui::LoadQString(res::IDS_READ_FAILED));
    return false;
  }
  bitmap = QPixmap::fromImage(image);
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
                    QPixmap& bitmap) {
  bitmap = QPixmap();
  CDIB dib;
  const bool read = faces.ReadFace(imageNumber, &dib);
  return ToFaceBitmap(read, dib, messages, bitmap);
}
