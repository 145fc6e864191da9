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
