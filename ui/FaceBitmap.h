// Stored faces as window-system pictures: the conversion of the editor's
// bitmaps to Qt images, and the face load that the thumbnails and the
// preview bar share.
#pragma once

#include <QImage>
#include <QPixmap>

class CDIB;

namespace kaocg_func {
class IFaceReader;
class IFaceStore;
}

namespace kaocg_ui {

class IMessageBoxes;

// The picture of a CDIB of any bit count as an opaque 32-bit image (top row
// first); a null image for an empty or malformed picture. With a size, only
// the top-left part of at most that size is converted.
QImage DibToQImage(const CDIB& dib);
QImage DibToQImage(const CDIB& dib, int maxWidth, int maxHeight);
// The same in three bytes a pixel (QImage::Format_RGB888), the thumbnails'
// form, made straight from the picture's pixels.
QImage DibToRgb888(const CDIB& dib, int maxWidth, int maxHeight);
// The part of width × height pixels at (x, y), which must lie inside the
// picture; a null image otherwise.
QImage DibToQImage(const CDIB& dib, int x, int y, int width, int height);
// The whole picture shrunk to width × height (each at most the picture's
// side) by averaging the block of picture pixels under each new pixel, in
// one pass over the picture: the display copy of a large picture.
QImage DibToScaledQImage(const CDIB& dib, int width, int height);
// A picture from elsewhere (the clipboard, a drop) as a 24-bit bottom-up
// work picture of its own size, transparent parts laid on black. False (work
// unchanged) for an empty picture, one above the readers' side or pixel
// caps (checked before anything is converted) or when memory runs out.
bool QImageToWorkPicture(const QImage& image, CDIB& work);

}  // namespace kaocg_ui

// Reads the picture of that image number from the store into bitmap
// (emptied first) at its stored size. On failure shows message 400 and
// returns false.
bool LoadFaceBitmap(kaocg_func::IFaceStore& faces, kaocg_ui::IMessageBoxes& messages, int imageNumber,
                    QPixmap& bitmap);
// The same through a reader of a run of reads (the thumbnail build), with
// only the top-left part of at most maxWidth x maxHeight pixels, which is
// all a thumbnail keeps.
bool LoadFaceBitmap(kaocg_func::IFaceReader& faces, kaocg_ui::IMessageBoxes& messages, int imageNumber,
                    QPixmap& bitmap, int maxWidth, int maxHeight);
