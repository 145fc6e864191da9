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

bool LoadFaceBitmap(kaocg_func::IFaceStore& faces, kaocg_ui::IMessageBoxes& messages, int imageNumber,
                    QPixmap& bitmap) {
  bitmap = QPixmap();
  CDIB dib;
  // The stored picture, read with the archive's header and index.
  const bool read = faces.ReadFace(imageNumber, &dib, true);
  QImage image;
  if (read) image = kaocg_ui::DibToQImage(dib);
  if (image.isNull()) {
    messages.ShowPlain(kaocg_ui::LoadQString(res::IDS_READ_FAILED));
    return false;
  }
  bitmap = QPixmap::fromImage(image);
  return true;
}
