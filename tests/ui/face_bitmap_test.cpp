#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <iterator>

#include "import/DIB.h"
#include "support/FakeFaces.h"
#include "ui/FaceBitmap.h"

namespace {

TEST(FaceBitmap, ConvertsEveryBitCountTopRowFirst) {
  // 3 x 2 pictures, bottom-up, with a known pixel at (2, 0) (top right).
  for (int bpp : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bpp);
    CDIB dib;
    ASSERT_TRUE(dib.Create(3, -2, nullptr, bpp));
    std::fill(dib.GetBits(), dib.GetBits() + dib.GetBitsSize(), 0);
    if (RGBQUAD* t = dib.GetColorTable()) {
      t[1].rgbRed = 255;
      t[1].rgbGreen = 0;
      t[1].rgbBlue = 0;
    }
    uint8_t* p = dib.GetPixelAddress(2, 0);
    ASSERT_NE(p, nullptr);
    switch (bpp) {
      case 1: *p |= 0x80 >> 2; break;
      case 4: *p |= 0x01 << 4; break;  // pixel 2 is the high nibble of byte 1
      case 8: *p = 1; break;
      case 16: p[0] = 0x00; p[1] = 0x7C; break;  // red 31
      default: p[2] = 255; break;
    }
    const QImage img = kaocg_ui::DibToQImage(dib);
    ASSERT_EQ(img.size(), QSize(3, 2));
    EXPECT_EQ(img.pixel(2, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(2, 1), qRgb(0, 0, 0));
  }
  EXPECT_TRUE(kaocg_ui::DibToQImage(CDIB()).isNull());
}

TEST(FaceBitmap, TheFourthByteOfA32BitPictureIsNotAlpha) {
  // As the faces come from the archives: blue, green, red and the mask's
  // alpha, which the opaque picture does not show.
  CDIB dib;
  ASSERT_TRUE(dib.Create(4, -1, nullptr, 32));
  const uint8_t bytes[16] = {1, 2, 3, 0, 4, 5, 6, 71, 7, 8, 9, 152, 10, 11, 12, 255};
  std::copy(std::begin(bytes), std::end(bytes), dib.GetBits());
  const QImage img = kaocg_ui::DibToQImage(dib);
  ASSERT_EQ(img.format(), QImage::Format_RGB32);
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(img.pixel(x, 0), qRgb(bytes[4 * x + 2], bytes[4 * x + 1], bytes[4 * x])) << x;
}

TEST(FaceBitmap, LoadGivesTheStoredSizeOrMessage400) {
  kaocg_test::FakeFaceStore reader({5});
  kaocg_test::FakeMessages boxes;
  QStringList& messages = boxes.messages;
  QPixmap p;
  EXPECT_TRUE(LoadFaceBitmap(reader, boxes, 1, p));
  EXPECT_EQ(p.size(), QSize(256, 256));
  EXPECT_EQ(kaocg_test::TopLeft(p), kaocg_test::ColourOf(1));
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_FALSE(LoadFaceBitmap(reader, boxes, 5, p));
  EXPECT_TRUE(p.isNull());
  EXPECT_EQ(messages, QStringList{QStringLiteral("ファイルの読み込みに失敗しました。")});
}

}  // namespace
