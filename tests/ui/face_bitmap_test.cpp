/*
 * Tests the conversion between CDIB pictures and Qt images that the face display uses. DibToQImage
 * is checked across bit depths, for a sub-rectangle and for an empty picture. DibToScaledQImage is
 * checked as a block-mean shrink on small and large pictures. LoadFaceBitmap is checked as a read
 * that yields the picture or one message. QImageToWorkPicture is checked by turning a handed image
 * into a 24-bit picture composited on black, then reading it back through DibToQImage.
 */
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
    // Only the palette depths have a colour table, so entry 1 becomes red there and the
    // direct-colour depths set red in the pixel bytes instead.
    if (RGBQUAD* t = dib.GetColorTable()) {
      t[1].rgbRed = 255;
      t[1].rgbGreen = 0;
      t[1].rgbBlue = 0;
    }
    uint8_t* p = dib.GetPixelAddress(2, 0);
    ASSERT_NE(p, nullptr);
    switch (bpp) {
      // At 1 bit per pixel pixels are packed from the high bit, so pixel 2 is the third bit from
      // the top (0x20) and selects table entry 1.
      case 1: *p |= 0x80 >> 2; break;
      case 4: *p |= 0x01 << 4; break;  // pixel 2 is the high nibble of byte 1
      case 8: *p = 1; break;
      // The little-endian word is 0x7C00, setting all five red bits, and the test expects that to
      // read back as 255.
      case 16: p[0] = 0x00; p[1] = 0x7C; break;  // red 31
      // At 24 and 32 bits the bytes run blue, green, red, so byte 2 is red.
      default: p[2] = 255; break;
    }
    const QImage img = kaocg_ui::DibToQImage(dib);
    ASSERT_EQ(img.size(), QSize(3, 2));
    EXPECT_EQ(img.pixel(2, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(2, 1), qRgb(0, 0, 0));
  }
  // An empty CDIB gives a null image rather than failing.
  EXPECT_TRUE(kaocg_ui::DibToQImage(CDIB()).isNull());
}

TEST(FaceBitmap, TheFourthByteOfA32BitPictureIsNotAlpha) {
  // As the faces come from the archives: blue, green, red and the mask's
  // alpha, which the opaque picture does not show.
  CDIB dib;
  ASSERT_TRUE(dib.Create(4, -1, nullptr, 32));
  // The fourth bytes vary (0, 71, 152, 255), so any use of them as alpha would change the pixels
  // compared below.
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
  // A failed load leaves the pixmap null and adds exactly one message.
  EXPECT_FALSE(LoadFaceBitmap(reader, boxes, 5, p));
  EXPECT_TRUE(p.isNull());
  EXPECT_EQ(messages, QStringList{QStringLiteral("ファイルの読み込みに失敗しました。")});
}

// A 24-bit bottom-up picture whose pixel (x, y) is red 10·x, green 10·y,
// blue 7.
void Numbered(CDIB& d, int w, int h) {
  ASSERT_TRUE(d.Create(w, -h, nullptr, 24));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = d.GetPixelAddress(x, y);
      p[0] = 7;
      p[1] = static_cast<uint8_t>(10 * y);
      p[2] = static_cast<uint8_t>(10 * x);
    }
}

TEST(FaceBitmap, APartAndAShrunkCopyForTheDisplay) {
  CDIB dib;
  Numbered(dib, 5, 3);
  // The arguments are x 1, y 2, width 3, height 1, so pixel (0, 0) is source (1, 2): red 10, green
  // 20.
  const QImage part = kaocg_ui::DibToQImage(dib, 1, 2, 3, 1);
  ASSERT_EQ(part.size(), QSize(3, 1));
  EXPECT_EQ(part.pixel(0, 0), qRgb(10, 20, 7));
  EXPECT_EQ(part.pixel(2, 0), qRgb(30, 20, 7));
  // A part reaching past column 4 or starting left of 0 gives a null image.
  EXPECT_TRUE(kaocg_ui::DibToQImage(dib, 3, 0, 3, 1).isNull());
  EXPECT_TRUE(kaocg_ui::DibToQImage(dib, -1, 0, 2, 1).isNull());

  // 5 × 3 to 2 × 2: columns 0–1 and 2–4, rows 0 and 1–2, each block's mean.
  const QImage small = kaocg_ui::DibToScaledQImage(dib, 2, 2);
  ASSERT_EQ(small.size(), QSize(2, 2));
  // Block columns 0–1 give red (0 + 10) / 2 = 5; columns 2–4 give (20 + 30 + 40) / 3 = 30; rows
  // 1–2 give green (10 + 20) / 2 = 15.
  EXPECT_EQ(small.pixel(0, 0), qRgb(5, 0, 7));
  EXPECT_EQ(small.pixel(1, 0), qRgb(30, 0, 7));
  EXPECT_EQ(small.pixel(0, 1), qRgb(5, 15, 7));
  EXPECT_EQ(small.pixel(1, 1), qRgb(30, 15, 7));
  // The source's own size gives the plain conversion; a larger size gives null.
  EXPECT_EQ(kaocg_ui::DibToScaledQImage(dib, 5, 3), kaocg_ui::DibToQImage(dib));
  EXPECT_TRUE(kaocg_ui::DibToScaledQImage(dib, 6, 3).isNull());
}

// A photo's copy is made in two halves at once: every new pixel is still
// the mean of its own block, the rows where the halves meet included.
TEST(FaceBitmap, ALargePicturesShrunkCopyIsEveryBlocksMean) {
  constexpr int kW = 2003, kH = 1501, kOutW = 97, kOutH = 61;
  CDIB dib;
  ASSERT_TRUE(dib.Create(kW, -kH, nullptr, 24));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = dib.GetPixelAddress(x, y);
      p[0] = static_cast<uint8_t>(x * 7 + y * 3);
      p[1] = static_cast<uint8_t>(x ^ y);
      p[2] = static_cast<uint8_t>(y * 5);
    }
  const QImage small = kaocg_ui::DibToScaledQImage(dib, kOutW, kOutH);
  ASSERT_EQ(small.size(), QSize(kOutW, kOutH));
  int wrong = 0;
  for (int r = 0; r < kOutH; ++r)
    for (int c = 0; c < kOutW; ++c) {
      // Block edges come from integer division, so blocks are 20 or 21 columns wide here (2003 /
      // 97 = 20.6).
      const int x0 = c * kW / kOutW, x1 = (c + 1) * kW / kOutW, y0 = r * kH / kOutH, y1 = (r + 1) * kH / kOutH;
      long long sum[3] = {};
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
          for (int k = 0; k < 3; ++k) sum[k] += dib.GetPixelAddress(x, y)[k];
      const long long n = static_cast<long long>(x1 - x0) * (y1 - y0);
      // Adding n / 2 rounds half up; bytes are blue, green, red, so sum[2] is red.
      const QRgb want = qRgb(static_cast<int>((sum[2] + n / 2) / n), static_cast<int>((sum[1] + n / 2) / n),
                             static_cast<int>((sum[0] + n / 2) / n));
      wrong += small.pixel(c, r) != want ? 1 : 0;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(FaceBitmap, AHandedPictureBecomesTheWorkPictureOnBlack) {
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(qRgba(200, 100, 50, 255));
  image.setPixel(1, 0, qRgba(200, 100, 50, 0));
  image.setPixel(2, 1, qRgba(200, 100, 50, 128));
  CDIB work;
  ASSERT_TRUE(kaocg_ui::QImageToWorkPicture(image, work));
  EXPECT_EQ(work.GetWidth(), 3);
  EXPECT_EQ(work.GetHeight(), 2);
  EXPECT_EQ(work.GetBitCount(), 24);
  EXPECT_FALSE(work.IsTopDown());
  const QImage back = kaocg_ui::DibToQImage(work);
  EXPECT_EQ(back.pixel(0, 0), qRgb(200, 100, 50));
  EXPECT_EQ(back.pixel(1, 0), qRgb(0, 0, 0));
  // Half alpha on black gives about 200 · 128 / 255 ≈ 100.
  EXPECT_NEAR(qRed(back.pixel(2, 1)), 100, 1);
  // Past the readers' side cap nothing is converted.
  CDIB kept;
  Numbered(kept, 2, 2);
  // Failing calls must leave kept as it was, which the width check confirms.
  EXPECT_FALSE(kaocg_ui::QImageToWorkPicture(QImage(70000, 1, QImage::Format_RGB32), kept));
  EXPECT_FALSE(kaocg_ui::QImageToWorkPicture(QImage(), kept));
  EXPECT_EQ(kept.GetWidth(), 2);
}

}  // namespace
