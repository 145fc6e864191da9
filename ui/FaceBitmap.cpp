#include "ui/FaceBitmap.h"

#include <QColor>

#include <vector>

#include "app/DialogTemplate.h"
#include "app/PlainMessage.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGArchive.h"
#include "facedata/KaoCGImageArchive.h"
#include "import/DIB.h"
#include "import/DibRow.h"
#include "res/strings.h"

namespace kaocg_ui {
namespace {

FaceReader& Reader() {
  static FaceReader reader;
  return reader;
}

// The stored picture, read with the archive's header and index.
bool DefaultRead(int imageNumber, CDIB& dib) {
  const kaocg::Installation& inst = kaocg::CurrentInstallation();
  return kaocg_func::TransferFaceImage(imageNumber, inst.userFolder, &dib, inst.dataFolder,
                                       kaocg_func::kModeRead, true);
}

QRgb FromQuad(const RGBQUAD& q) { return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue); }

}  // namespace

void SetFaceReader(FaceReader reader) { Reader() = std::move(reader); }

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

bool LoadFaceBitmap(int imageNumber, QPixmap& bitmap) {
  bitmap = QPixmap();
  CDIB dib;
  const kaocg_ui::FaceReader& reader = kaocg_ui::Reader();
  const bool read = reader ? reader(imageNumber, dib) : kaocg_ui::DefaultRead(imageNumber, dib);
  QImage image;
  if (read) image = kaocg_ui::DibToQImage(dib);
  if (image.isNull()) {
    kaocg_ui::ShowPlainMessage(kaocg_ui::LoadQString(res::IDS_READ_FAILED));
    return false;
  }
  bitmap = QPixmap::fromImage(image);
  return true;
}
