// The decoder's MCU row pipeline: large pictures finished on the second
// thread, rows handed to a caller's target, sampling factors that do not
// divide the largest ones, the half-rate chroma conversion, and failures in
// the middle of a threaded decode (run under ASan, which sees a thread left
// running or a buffer freed under it).
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "import/JpegDecoder.h"
#include "import/JpegKernels.h"
#include "import/JpegTestSupport.h"

namespace {

using jpegtest::Block;
using jpegtest::BuildJpeg;
using jpegtest::ReferenceDecode;
using jpegtest::TestComponent;
using jpegtest::TestPicture;

TestPicture Colour(int X, int Y, int hy, int vy) {
  TestPicture p;
  p.X = X;
  p.Y = Y;
  p.comps = {TestComponent{hy, vy, 0, 0, 0}, TestComponent{1, 1, 1, 1, 1}, TestComponent{1, 1, 1, 1, 1}};
  return p;
}

std::int64_t GridPixels(const TestPicture& p) { return std::int64_t{p.X} * p.McuRows() * p.Vmax() * 8; }

// Keeps every row DecodeRows hands over and notes any out of order.
struct CollectRows final : JpegRowTarget {
  std::int32_t width;
  std::vector<std::uint8_t> rgb[3];
  std::int32_t expected = 0;  // the next row due
  bool placed = false;        // a row is out and not yet written
  std::vector<std::int32_t> faults;  // rows asked for or written out of order

  CollectRows(std::int32_t w, std::int32_t rows) : width(w) {
    for (auto& plane : rgb) plane.assign(static_cast<std::size_t>(w) * rows, 0);
  }
  Row Place(std::int32_t y) noexcept override {
    if (placed || y != expected || static_cast<std::size_t>(y + 1) * width > rgb[0].size()) {
      faults.push_back(y);
      y = 0;
    }
    placed = true;
    const std::size_t at = static_cast<std::size_t>(y) * width;
    return {rgb[0].data() + at, rgb[1].data() + at, rgb[2].data() + at};
  }
  void Written(std::int32_t y) noexcept override {
    if (!placed || y != expected) faults.push_back(y);
    placed = false;
    ++expected;
  }
};

void ExpectEqualPlanes(const std::vector<std::uint8_t> (&got)[3], const jpegtest::Planes& want) {
  for (int c = 0; c < 3; ++c) {
    ASSERT_EQ(got[c].size(), want.rgb[c].size());
    for (std::size_t i = 0; i < got[c].size(); ++i)
      ASSERT_EQ(got[c][i], want.rgb[c][i]) << "plane " << c << " x " << i % want.width << " y " << i / want.width;
  }
}

// Decodes through Decode and through DecodeRows, on the second thread from
// threadFromPixels on, and compares both with want over every row of the
// MCU grid.
void ExpectBothWaysGive(const std::vector<std::uint8_t>& bytes, const jpegtest::Planes& want,
                        std::int64_t threadFromPixels) {
  {
    CJpegDecoder d;
    d.threadFromPixels = threadFromPixels;
    ASSERT_EQ(d.AnalysisHeader(bytes.data(), bytes.size()), 0);
    ASSERT_EQ(d.Decode(), 0);
    ASSERT_GE(d.planeSize, want.rgb[0].size());
    std::vector<std::uint8_t> planes[3];
    for (int c = 0; c < 3; ++c) planes[c].assign(d.mRgbP[c].get(), d.mRgbP[c].get() + want.rgb[c].size());
    ExpectEqualPlanes(planes, want);
    d.ReleaseTables();
  }
  {
    CJpegDecoder d;
    d.threadFromPixels = threadFromPixels;
    ASSERT_EQ(d.AnalysisHeader(bytes.data(), bytes.size()), 0);
    CollectRows rows(want.width, want.height);
    ASSERT_EQ(d.DecodeRows(rows), 0);
    EXPECT_EQ(rows.faults, std::vector<std::int32_t>{});
    EXPECT_EQ(rows.expected, want.height) << "every row of the grid, each once";
    EXPECT_EQ(d.mRgbP[0], nullptr);
    ExpectEqualPlanes(rows.rgb, want);
    d.ReleaseTables();
  }
}

// Every layout through the hand-over to the second thread (and without
// it), against the model.
TEST(JpegRows, EveryLayoutMatchesTheModelOnOneThreadAndOnTwo) {
  struct Case {
    const char* name;
    TestPicture picture;
  };
  std::vector<Case> cases;
  cases.push_back({"4:2:0", Colour(70, 52, 2, 2)});
  cases.push_back({"4:4:4", Colour(37, 30, 1, 1)});
  {
    TestPicture p = Colour(90, 40, 2, 1);
    p.restartInterval = 7;
    cases.push_back({"4:2:2 with restarts", p});
  }
  {
    TestPicture p;
    p.X = 41;
    p.Y = 27;
    cases.push_back({"grey", p});
  }
  {
    // Y 3x2 and Cb 2x1: Cb's blocks cover one block each and leave the
    // MCU's last eight columns at their initial value.
    TestPicture p = Colour(100, 53, 3, 2);
    p.comps[1].H = 2;
    cases.push_back({"factors that do not divide", p});
  }
  std::mt19937 rng(31);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.picture.McuRows(), 3) << "the second thread needs three MCU rows";
    jpegtest::FillRandomBlocks(c.picture, rng, 0.2);
    const std::vector<std::uint8_t> bytes = BuildJpeg(c.picture);
    const jpegtest::Planes want = ReferenceDecode(c.picture);
    ExpectBothWaysGive(bytes, want, 0);
    ExpectBothWaysGive(bytes, want, std::numeric_limits<std::int64_t>::max());
  }
}

// A picture of the size that gets the second thread by default gives the
// bytes of the single-threaded decode.
TEST(JpegRows, LargePictureOnTwoThreadsAsOnOne) {
  TestPicture p = Colour(1030, 515, 2, 2);
  p.restartInterval = 40;
  std::mt19937 rng(33);
  jpegtest::FillRandomBlocks(p, rng, 0.1);
  ASSERT_GE(GridPixels(p), CJpegDecoder::kThreadFromPixels);
  const std::vector<std::uint8_t> bytes = BuildJpeg(p);
  CJpegDecoder one;
  one.threadFromPixels = std::numeric_limits<std::int64_t>::max();
  ASSERT_EQ(one.AnalysisHeader(bytes.data(), bytes.size()), 0);
  ASSERT_EQ(one.Decode(), 0);
  jpegtest::Planes want;
  want.width = p.X;
  want.height = p.McuRows() * p.Vmax() * 8;
  for (int c = 0; c < 3; ++c)
    want.rgb[c].assign(one.mRgbP[c].get(), one.mRgbP[c].get() + std::size_t{1} * want.width * want.height);
  one.ReleaseTables();
  ExpectBothWaysGive(bytes, want, CJpegDecoder::kThreadFromPixels);
}

TEST(JpegRows, SmallPicturesWithFactorsThatDoNotDivide) {
  std::mt19937 rng(37);
  struct Case {
    int hy, vy, hcb, vcb, hcr, vcr;
  } cases[] = {{3, 2, 2, 1, 1, 1}, {2, 3, 1, 2, 1, 1}, {1, 1, 3, 3, 2, 2}, {4, 3, 3, 2, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hy << "x" << c.vy << " " << c.hcb << "x" << c.vcb << " " << c.hcr << "x"
                                    << c.vcr);
    TestPicture p = Colour(61, 45, c.hy, c.vy);
    p.comps[1].H = c.hcb;
    p.comps[1].V = c.vcb;
    p.comps[2].H = c.hcr;
    p.comps[2].V = c.vcr;
    jpegtest::FillRandomBlocks(p, rng, 0.3);
    const std::vector<std::uint8_t> bytes = BuildJpeg(p);
    ExpectBothWaysGive(bytes, ReferenceDecode(p), std::numeric_limits<std::int64_t>::max());
  }
}

// Offset of the scan's first entropy-coded byte.
std::size_t ScanData(const std::vector<std::uint8_t>& b) {
  for (std::size_t i = 2; i + 3 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xDA) return i + 2 + ((std::size_t{b[i + 2]} << 8) | b[i + 3]);
  return b.size();
}

// Failures far into the entropy-coded data, when the second thread has
// rows in hand: the decode fails as before, nothing is left allocated,
// and the thread is gone (ASan and LeakSanitizer watch the rest).
TEST(JpegRows, FailuresInTheMiddleOfAThreadedDecode) {
  TestPicture p = Colour(1030, 515, 2, 2);
  p.restartInterval = 50;
  std::mt19937 rng(41);
  jpegtest::FillRandomBlocks(p, rng, 0.05);
  ASSERT_GE(GridPixels(p), CJpegDecoder::kThreadFromPixels);
  const std::vector<std::uint8_t> good = BuildJpeg(p);
  const std::size_t data = ScanData(good);
  ASSERT_LT(data, good.size());
  // Two thirds into the data, between two bytes that are neither a marker
  // nor a stuffed pair.
  std::size_t middle = data + (good.size() - data) * 2 / 3;
  while (good[middle - 1] == 0xFF || good[middle] == 0xFF || good[middle] == 0x00) ++middle;

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int result;
  };
  std::vector<Case> cases;
  cases.push_back({"ends in the data", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(middle)), -1});
  {
    std::vector<std::uint8_t> b = good;
    b.insert(b.begin() + static_cast<long>(middle), 2, 0xFF);
    b[middle + 1] = 0xD9;
    cases.push_back({"EOI inside the data", b, -2});
  }
  {
    // 0xFF 0x00 is a stuffed 0xFF data byte; a run of them is no code the
    // tables hold (every code of all ones is reserved).
    std::vector<std::uint8_t> b = good;
    b.insert(b.begin() + static_cast<long>(middle), 16, 0x00);
    for (std::size_t i = 0; i < 16; i += 2) b[middle + i] = 0xFF;
    cases.push_back({"undefined code", b, -2});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 3; ++round) {
      CJpegDecoder d;
      ASSERT_EQ(d.AnalysisHeader(c.bytes.data(), c.bytes.size()), 0);
      EXPECT_EQ(d.Decode(), c.result);
      for (auto& plane : d.mRgbP) EXPECT_EQ(plane, nullptr);
      for (auto& u : d.unit) EXPECT_EQ(u, nullptr);
      d.ReleaseTables();

      CJpegDecoder e;
      ASSERT_EQ(e.AnalysisHeader(c.bytes.data(), c.bytes.size()), 0);
      CollectRows rows(p.X, p.McuRows() * p.Vmax() * 8);
      EXPECT_EQ(e.DecodeRows(rows), c.result);
      EXPECT_EQ(rows.faults, std::vector<std::int32_t>{});
      EXPECT_LT(rows.expected, p.McuRows() * p.Vmax() * 8) << "rows after the failure are not delivered";
      e.ReleaseTables();
    }
  }
}

TEST(JpegColour, EveryHalfChromaConverterMatchesTheFormula) {
  std::mt19937 rng(43);
  std::uniform_int_distribution<int> sample(-60, 320), wild(-100000, 100000);
  for (const auto& v : jpegkernels::HalfChromaRowVariants()) {
    for (int n : {1, 2, 7, 15, 16, 17, 33, 120}) {
      const int half = (n + 1) / 2;
      std::vector<std::int32_t> y(n), cb(half), cr(half);
      for (int j = 0; j < n; ++j) y[j] = j % 11 == 0 ? wild(rng) : sample(rng);
      for (int j = 0; j < half; ++j) {
        cb[j] = j % 7 == 0 ? wild(rng) : sample(rng);
        cr[j] = j % 5 == 0 ? wild(rng) : sample(rng);
      }
      y[0] = std::numeric_limits<std::int32_t>::max();
      if (n > 1) y[1] = std::numeric_limits<std::int32_t>::min();
      std::vector<std::uint8_t> r(n), g(n), b(n);
      v.fn(y.data(), cb.data(), cr.data(), r.data(), g.data(), b.data(), n);
      for (int j = 0; j < n; ++j) {
        const jpegtest::Rgb want = jpegtest::ReferenceColour(y[j], cb[j / 2], cr[j / 2]);
        ASSERT_EQ(r[j], want.r) << v.name << " n " << n << " at " << j;
        ASSERT_EQ(g[j], want.g) << v.name << " n " << n << " at " << j;
        ASSERT_EQ(b[j], want.b) << v.name << " n " << n << " at " << j;
      }
    }
  }
}

// Every Cb and Cr pair over a range wider than the samples', with
// luminance on both sides of 0 and 255, including the pairs whose green
// terms add up to a whole number (3441 Cb' + 7139 Cr' a multiple of 10000,
// such as Cb' = -411, Cr' = 9), where the sum's rounding decides the byte.
TEST(JpegColour, HalfChromaConvertersMatchTheFormulaForEveryChromaPair) {
  constexpr int kLow = -300, kHigh = 560;
  const auto variants = jpegkernels::HalfChromaRowVariants();
  const int half = kHigh - kLow + 1;
  const int n = 2 * half;
  std::vector<std::int32_t> y(n), cb(half), cr(half);
  std::vector<std::uint8_t> r(n), g(n), b(n);
  for (int crValue = kLow; crValue <= kHigh; ++crValue) {
    for (int j = 0; j < half; ++j) {
      cb[j] = kLow + j;
      cr[j] = crValue;
    }
    for (int j = 0; j < n; ++j) y[j] = (j * 37 + crValue * 11) % 700 - 220;
    for (const auto& v : variants) {
      v.fn(y.data(), cb.data(), cr.data(), r.data(), g.data(), b.data(), n);
      for (int j = 0; j < n; ++j) {
        const jpegtest::Rgb want = jpegtest::ReferenceColour(y[j], cb[j / 2], cr[j / 2]);
        ASSERT_EQ(r[j], want.r) << v.name << " y " << y[j] << " cb " << cb[j / 2] << " cr " << crValue;
        ASSERT_EQ(g[j], want.g) << v.name << " y " << y[j] << " cb " << cb[j / 2] << " cr " << crValue;
        ASSERT_EQ(b[j], want.b) << v.name << " y " << y[j] << " cb " << cb[j / 2] << " cr " << crValue;
      }
    }
  }
}

// Blocks whose exact samples lie on or a hair beside a whole number (a DC
// of a multiple of 8 sums to just beside one), made to take the general
// path by a zero coefficient named in the mask: a form that rounds its sums
// differently must still truncate them as the direct sum does.
TEST(JpegInverseDct, EveryKernelMatchesTheDirectSumBesideWholeNumbers) {
  std::mt19937 rng(53);
  std::uniform_int_distribution<int> position(1, 63);
  const auto variants = jpegkernels::IdctVariants();
  for (int dc = -1024; dc <= 1024; dc += 8) {
    for (int precision : {8, 12}) {
      Block f{};
      f[0] = dc;
      const int zero = position(rng);
      const std::uint64_t mask = 1 | (std::uint64_t{1} << zero);
      // Half the blocks also carry a pair of AC terms that cancel in some
      // samples and not in others.
      std::uint64_t pairMask = 0;
      if (dc % 16 == 0) {
        f[1] = 16;
        f[7] = -16;
        pairMask = (std::uint64_t{1} << 1) | (std::uint64_t{1} << 7);
      }
      const auto want = jpegtest::ReferenceIdct(f, precision);
      for (const auto& v : variants) {
        std::int32_t out[64];
        v.fn(f.data(), mask | pairMask, precision == 8 ? 128.0 : 2048.0, out);
        for (int i = 0; i < 64; ++i)
          ASSERT_EQ(out[i], want[i]) << v.name << " dc " << dc << " precision " << precision << " sample " << i;
      }
    }
  }
}

// Large coefficients on both sides of the size up to which a kernel may
// leave out the clamp, with sums that stay inside 32 bits.
TEST(JpegInverseDct, EveryKernelMatchesTheDirectSumNearTheClampLimit) {
  std::mt19937 rng(47);
  const auto variants = jpegkernels::IdctVariants();
  for (int n = 0; n < 200; ++n) {
    const double scale = 0.85 + 0.003 * n;  // sum of |coefficients| / 2^32
    std::uniform_int_distribution<int> jitter(-1000, 1000);
    std::uniform_int_distribution<int> sign(0, 1);
    Block f{};
    const int magnitude = static_cast<int>(scale * 4294967296.0 / 64);
    for (int i = 0; i < 64; ++i) f[i] = (sign(rng) != 0 ? 1 : -1) * (magnitude + jitter(rng));
    const auto want = jpegtest::ReferenceIdct(f, 8);
    for (const auto& v : variants) {
      std::int32_t out[64];
      v.fn(f.data(), ~std::uint64_t{0}, 128.0, out);
      for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], want[i]) << v.name << " scale " << scale << " sample " << i;
    }
  }
}

}  // namespace
