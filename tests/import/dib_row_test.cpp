#include "import/DibRow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "import/DIB.h"
#include "import/PictureReader.h"

namespace {

// A channel of n bits widened by repeating its bits from the top, written
// out per width rather than through the code under test.
std::uint8_t Widen5(std::uint32_t v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

// A 16-bit BI_RGB file of the given words, one row per 256 words, bottom row
// first.
std::vector<std::uint8_t> Bmp16(const std::vector<std::uint16_t>& words, int width) {
  const int height = static_cast<int>(words.size()) / width;
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 2 + 3) & ~3u;
  std::vector<std::uint8_t> file(54 + stride * static_cast<std::uint32_t>(height), 0);
  file[0] = 'B';
  file[1] = 'M';
  dib::PutLe32(&file[2], static_cast<std::uint32_t>(file.size()));
  dib::PutLe32(&file[10], 54);
  dib::PutLe32(&file[14], 40);
  dib::PutLe32(&file[18], static_cast<std::uint32_t>(width));
  dib::PutLe32(&file[22], static_cast<std::uint32_t>(height));
  dib::PutLe16(&file[26], 1);
  dib::PutLe16(&file[28], 16);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      dib::PutLe16(&file[54 + static_cast<std::size_t>(y) * stride + 2 * static_cast<std::size_t>(x)],
                   words[static_cast<std::size_t>(y) * width + x]);
  return file;
}

// Blue, green, red of a 24-bit picture's pixel (x, y), y from the top.
std::uint32_t Bgr(const CDIB& picture, int x, int y) {
  const std::uint8_t* p = picture.GetPixelAddress(x, y);
  return p ? (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2] : 0xFFFFFFFFu;
}

TEST(DibRow, EveryFiveBitPixelWidensAlikeInTheBitmapCopyAndTheBmpReader) {
  // All 32768 5-5-5 words, with bit 15 set on every other one (it is unused).
  const int width = 256, height = 128;
  CDIB s16;
  ASSERT_TRUE(s16.Create(width, height, nullptr, 16));
  std::vector<std::uint16_t> fileWords(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto word = static_cast<std::uint16_t>((y * width + x) | ((x & 1) << 15));
      dib::PutLe16(s16.GetPixelAddress(x, y), word);
      // The file stores its rows bottom first.
      fileWords[static_cast<std::size_t>(height - 1 - y) * width + x] = word;
    }
  CDIB copied;
  ASSERT_TRUE(copied.Create(width, height, nullptr, 24));
  s16.CopyRectTo(copied, 0, 0, width, height, 0, 0, -1);
  const std::vector<std::uint8_t> file = Bmp16(fileWords, width);
  CDIB read;
  std::string message;
  ASSERT_TRUE(ReadBmpFile(file.data(), file.size(), "all.bmp", read, message)) << message;

  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = static_cast<std::uint32_t>(y * width + x);
      const std::uint32_t want = (std::uint32_t{Widen5(v & 31)} << 16) | (std::uint32_t{Widen5((v >> 5) & 31)} << 8) |
                                 Widen5((v >> 10) & 31);
      if (Bgr(copied, x, y) != want || Bgr(read, x, y) != want) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // The largest channel value is full intensity.
  EXPECT_EQ(Bgr(read, 255, 127), 0xFFFFFFu);
}

TEST(DibRow, UnpacksFromAnyPixelOfARow) {
  const RGBQUAD table[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  const RGBQUAD black{0, 0, 0, 0};
  struct Case {
    const char* name;
    dib::RowFormat format;
    std::vector<std::uint8_t> row;
    std::size_t first;
    std::vector<RGBQUAD> want;
  } cases[] = {
      // Leftmost pixel in the most significant bits; index 3 is past the table.
      {"1 bit", {1, table, 2}, {0b00010000}, 3, {table[1], table[0]}},
      {"4 bits", {4, table, 3}, {0x01, 0x23}, 1, {table[1], table[2], black}},
      {"8 bits", {8, table, 3}, {2, 0, 200}, 1, {table[0], black}},
      {"16 bits 5-6-5", {16, nullptr, 0, dib::kMasks565}, {0, 0, 0xFF, 0xFF}, 1, {{255, 255, 255, 0}}},
      {"24 bits", {24, nullptr, 0}, {1, 2, 3, 4, 5, 6}, 1, {{4, 5, 6, 0}}},
      // Red in the low ten bits, blue in the high ones: each keeps its top 8.
      {"32 bits 10-10-10",
       {32, nullptr, 0, {dib::ChannelMask(0x3FF), dib::ChannelMask(0xFFC00), dib::ChannelMask(0x3FF00000)}},
       {0xFF, 0x03, 0, 0x20},
       0,
       {{0x80, 0, 0xFF, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RGBQUAD> got(c.want.size(), RGBQUAD{99, 99, 99, 99});
    ASSERT_TRUE(dib::UnpackRow(c.format, c.row.data(), c.first, got.size(), got.data()));
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].rgbBlue, c.want[i].rgbBlue) << i;
      EXPECT_EQ(got[i].rgbGreen, c.want[i].rgbGreen) << i;
      EXPECT_EQ(got[i].rgbRed, c.want[i].rgbRed) << i;
    }
  }
  RGBQUAD untouched{99, 99, 99, 99};
  const std::uint8_t byte = 0;
  EXPECT_FALSE(dib::UnpackRow({2, nullptr, 0}, &byte, 0, 1, &untouched));
  EXPECT_EQ(untouched.rgbBlue, 99);
}

}  // namespace
