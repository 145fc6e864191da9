// The import dialog's JPEG reader: the decoder hands its rows straight to
// the 24-bit bottom-up work picture, whose width is rounded up to a
// multiple of 4 with black columns.  The picture is built aside and takes
// the work picture's place only when the whole decode has succeeded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "import/JpegDecoder.h"
#include "import/PictureReader.h"
#include "res/strings.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Lays n pixels of three runs (red, green, blue) out as blue, green, red
// triples.
using Interleaver = void (*)(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                             std::uint8_t* out, std::size_t n);

void InterleaveScalar(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                      std::uint8_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i, out += 3) {
    out[0] = blue[i];
    out[1] = green[i];
    out[2] = red[i];
  }
}

#if defined(__x86_64__)
// The byte shuffles that take 16 pixels' blue, green and red runs into the
// three 16-byte parts of their 48 output bytes: kShuffle[part][channel][k]
// is the pixel whose channel byte lands at byte k of that part, or 0x80
// (a zero byte) where another channel's byte lands.
struct ShuffleTable {
  std::uint8_t at[3][3][16];
};
constexpr ShuffleTable MakeShuffles() {
  ShuffleTable t{};
  for (int part = 0; part < 3; ++part)
    for (int channel = 0; channel < 3; ++channel)
      for (int k = 0; k < 16; ++k) {
        const int n = 16 * part + k;
        t.at[part][channel][k] = static_cast<std::uint8_t>(n % 3 == channel ? n / 3 : 0x80);
      }
  return t;
}
constexpr ShuffleTable kShuffle = MakeShuffles();
static_assert(kShuffle.at[0][0][0] == 0 && kShuffle.at[0][1][1] == 0 && kShuffle.at[0][2][2] == 0 &&
              kShuffle.at[0][0][3] == 1 && kShuffle.at[2][2][15] == 15 && kShuffle.at[1][0][2] == 6);

__attribute__((target("ssse3"))) void InterleaveSsse3(const std::uint8_t* red, const std::uint8_t* green,
                                                      const std::uint8_t* blue, std::uint8_t* out,
                                                      std::size_t n) {
  __m128i mask[3][3];
  for (int part = 0; part < 3; ++part)
    for (int channel = 0; channel < 3; ++channel)
      mask[part][channel] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kShuffle.at[part][channel]));
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16, out += 48) {
    const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + i)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + i)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + i))};
    for (int part = 0; part < 3; ++part) {
      const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(in[0], mask[part][0]),
                                                  _mm_shuffle_epi8(in[1], mask[part][1])),
                                     _mm_shuffle_epi8(in[2], mask[part][2]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * part), v);
    }
  }
  InterleaveScalar(red + i, green + i, blue + i, out, n - i);
}

// With byte permutes across whole 64-byte registers, 64 pixels take two
// permutes for each 64 output bytes: one picks the blue and green bytes,
// one lays the red ones in between.  kPermute[part] holds, for byte k of
// that part, the pixel of blue or green (green ones offset by 64, the
// second source) and the pixel of red, and the lanes that take red.
struct PermuteTable {
  std::uint8_t blueGreen[3][64];
  std::uint8_t red[3][64];
  std::uint64_t redLanes[3];
};
constexpr PermuteTable MakePermutes() {
  PermuteTable t{};
  for (int part = 0; part < 3; ++part)
    for (int k = 0; k < 64; ++k) {
      const int n = 64 * part + k;
      const int pixel = n / 3;
      const int channel = n % 3;  // 0 blue, 1 green, 2 red
      t.blueGreen[part][k] = static_cast<std::uint8_t>(channel == 1 ? 64 + pixel : pixel);
      t.red[part][k] = static_cast<std::uint8_t>(pixel);
      if (channel == 2) t.redLanes[part] |= std::uint64_t{1} << k;
    }
  return t;
}
constexpr PermuteTable kPermute = MakePermutes();
static_assert(kPermute.blueGreen[0][1] == 64 && kPermute.red[0][2] == 0 && kPermute.redLanes[0] == 0x4924924924924924u &&
              kPermute.red[2][63] == 63);

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void InterleaveVbmi(const std::uint8_t* red,
                                                                          const std::uint8_t* green,
                                                                          const std::uint8_t* blue,
                                                                          std::uint8_t* out, std::size_t n) {
  __m512i blueGreen[3], redPick[3];
  for (int part = 0; part < 3; ++part) {
    blueGreen[part] = _mm512_loadu_si512(kPermute.blueGreen[part]);
    redPick[part] = _mm512_loadu_si512(kPermute.red[part]);
  }
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64, out += 192) {
    const __m512i b = _mm512_loadu_si512(blue + i);
    const __m512i g = _mm512_loadu_si512(green + i);
    const __m512i r = _mm512_loadu_si512(red + i);
    for (int part = 0; part < 3; ++part) {
      const __m512i bg = _mm512_permutex2var_epi8(b, blueGreen[part], g);
      _mm512_storeu_si512(out + 64 * part,
                          _mm512_mask_permutexvar_epi8(bg, kPermute.redLanes[part], redPick[part], r));
    }
  }
  InterleaveSsse3(red + i, green + i, blue + i, out, n - i);
}
#endif

Interleaver ChosenInterleaver() {
#if defined(__x86_64__)
  static const Interleaver chosen = __builtin_cpu_supports("avx512vbmi") ? InterleaveVbmi
                                    : __builtin_cpu_supports("ssse3")    ? InterleaveSsse3
                                                                         : InterleaveScalar;
  return chosen;
#else
  return InterleaveScalar;
#endif
}

// Takes the decoder's rows into a bottom-up 24-bit picture.  The decoder
// writes each row as three runs of red, green and blue into one small
// buffer that stays in cache; Written lays it out as the picture's blue,
// green, red triples.  The rows of the MCU grid below the picture go to
// the buffer and no further.
class WorkPictureRows final : public JpegRowTarget {
 public:
  WorkPictureRows(CDIB& picture, std::int32_t width, std::int32_t height, std::unique_ptr<std::uint8_t[]> row)
      : bits_(picture.GetBits()),
        stride_(picture.GetStride()),
        width_(static_cast<std::size_t>(width)),
        height_(height),
        row_(std::move(row)) {}

  Row Place(std::int32_t) noexcept override {
    std::uint8_t* red = row_.get();
    return {red, red + width_, red + 2 * width_};
  }

  void Written(std::int32_t y) noexcept override {
    if (y >= height_) return;
    // Memory row 0 is the bottom row.
    std::uint8_t* out = bits_ + static_cast<std::size_t>(height_ - 1 - y) * stride_;
    const std::uint8_t* red = row_.get();
    interleave_(red, red + width_, red + 2 * width_, out, width_);
    // The picture was not cleared: the black columns are written here.
    std::memset(out + 3 * width_, 0, stride_ - 3 * width_);
  }

 private:
  std::uint8_t* bits_;
  std::size_t stride_;
  std::size_t width_;
  std::int32_t height_;
  std::unique_ptr<std::uint8_t[]> row_;
  Interleaver interleave_ = ChosenInterleaver();
};

}  // namespace

bool ReadJpegFile(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                  std::string& message) {
  // The decoder carries its Huffman lookups (over 100 KB): never on the stack.
  const std::unique_ptr<CJpegDecoder> held(new (std::nothrow) CJpegDecoder);
  if (!held) {
    message = FileMessage(fileName, res::IDS_JPEG_HEADER_FAILED);
    return false;
  }
  CJpegDecoder& decoder = *held;
  if (decoder.AnalysisHeader(data, size) < 0) {
    message = FileMessage(fileName, res::IDS_JPEG_HEADER_FAILED);
    decoder.ReleaseTables();
    return false;
  }
  const auto failed = [&] {
    message = FileMessage(fileName, res::IDS_JPEG_DECODE_FAILED);
    decoder.ReleaseTables();
    return false;
  };
  // Headers without a frame, or with an empty one, leave no size.
  if (decoder.X <= 0 || decoder.Y <= 0) return failed();
  const std::uint64_t x = static_cast<std::uint64_t>(decoder.X);
  const std::uint64_t y = static_cast<std::uint64_t>(decoder.Y);
  const std::uint64_t width = (x + 3) & ~std::uint64_t{3};
  if (width * y * 3 > dib::kMaxPictureBytes) return failed();
  CDIB picture;
  // Every row of the picture is written whole by the decode, or the
  // picture is dropped.
  if (!picture.CreateToOverwrite(static_cast<int>(width), -static_cast<int>(y), 24)) return failed();
  std::unique_ptr<std::uint8_t[]> row(new (std::nothrow) std::uint8_t[3 * x]);
  if (!row) return failed();
  WorkPictureRows rows(picture, decoder.X, decoder.Y, std::move(row));
  if (decoder.DecodeRows(rows) < 0) return failed();
  decoder.ReleaseTables();
  work.TakeOver(picture);
  return true;
}
