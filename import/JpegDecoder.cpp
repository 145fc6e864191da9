#include "import/JpegDecoder.h"
#include "import/JpegKernels.h"
#include "import/LargePages.h"
#include "import/JpegRowQueue.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "zfx/Errors.h"

namespace {

// Coefficient order to natural (row-major) index, ITU-T T.81 figure A.6.
constexpr int kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// T[u][x] = cos((2x + 1) u pi / 16), stored with six decimals.  The decoded
// samples depend on these exact values, so they are not computed.
constexpr double kCos[8][8] = {
    {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0},
    {0.980785, 0.83147, 0.55557, 0.19509, -0.19509, -0.55557, -0.83147, -0.980785},
    {0.92388, 0.382683, -0.382683, -0.92388, -0.92388, -0.382683, 0.382683, 0.92388},
    {0.83147, -0.19509, -0.980785, -0.55557, 0.55557, 0.980785, 0.19509, -0.83147},
    {0.707107, -0.707107, -0.707107, 0.707107, 0.707107, -0.707107, -0.707107, 0.707107},
    {0.55557, -0.980785, 0.19509, 0.83147, -0.83147, -0.19509, 0.980785, -0.55557},
    {0.382683, -0.92388, 0.92388, -0.382683, -0.382683, 0.92388, -0.92388, 0.382683},
    {0.19509, -0.55557, 0.83147, -0.980785, 0.980785, -0.83147, 0.55557, -0.19509},
};

// The scale of the zero-frequency terms, a stored constant like the table.
constexpr double kC0 = 0.707106782373095;

// C0 squared, formed once on first use and kept for the process.
double C0Squared() {
  static const double square = kC0 * kC0;
  return square;
}

// The three planes together may not need more than this.
constexpr std::int64_t kMaxPlaneBytes = std::int64_t{1} << 30;

const char* const kPlaneNames[3] = {"Decode:mRgbP[0]", "Decode:mRgbP[1]", "Decode:mRgbP[2]"};
const char* const kUnitNames[3] = {"Disconvert unit1", "Disconvert unit2", "Disconvert unit3"};

std::int32_t SaturateToInt32(std::int64_t v) {
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Truncation toward zero that stays defined for sums outside 32 bits.
std::int32_t TruncateToInt32(double v) {
  v = v > 2147483647.0 ? 2147483647.0 : v;
  v = v < -2147483648.0 ? -2147483648.0 : v;
  return static_cast<std::int32_t>(v);
}

std::uint8_t ClampToByte(double v) {
  if (v < 0.0) return 0;
  if (v > 255.0) return 255;
  return static_cast<std::uint8_t>(v);
}

std::uint64_t NonZeroMask(const std::int32_t* block) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(block[i] != 0) << i;
  return mask;
}

// Adds, for every non-zero coefficient in natural order, its 64 terms
// Cu * Cv * F(u, v) * T[u][x] * T[v][y] to acc.  Each product is formed in
// exactly the order of the plain double sum and added to the same running
// sum at the same point, so leaving out the zero coefficients (whose terms
// are zeros) changes no bit of the result.
void AccumulateTerms(const std::int32_t* block, std::uint64_t mask, double c0, double c0sq,
                     double* acc) {
  while (mask != 0) {
    const int n = __builtin_ctzll(mask);
    mask &= mask - 1;
    const int u = n & 7;
    const int v = n >> 3;
    const double cuv = (u == 0 && v == 0) ? c0sq : (u == 0 || v == 0) ? c0 : 1.0;
    const double s = cuv * static_cast<double>(block[n]);
    double row[8];
    for (int x = 0; x < 8; ++x) row[x] = s * kCos[u][x];
    for (int y = 0; y < 8; ++y) {
      const double t = kCos[v][y];
      double* a = acc + 8 * y;
      for (int x = 0; x < 8; ++x) a[x] += row[x] * t;
    }
  }
}

// The inverse DCT of a block with AC terms: the sums of AccumulateTerms,
// then level + 0.25 * sum truncated.  The vector forms keep the 64 running
// sums in registers and perform per lane exactly the scalar operations
// (a product of two doubles, then a sum; never a fused multiply-add).
using jpegkernels::IdctKernel;
using jpegkernels::RowConverter;

void IdctScalar(const std::int32_t* block, std::uint64_t mask, double level, std::int32_t* out) {
  double acc[64] = {};
  AccumulateTerms(block, mask, kC0, C0Squared(), acc);
  for (int i = 0; i < 64; ++i) out[i] = TruncateToInt32(level + 0.25 * acc[i]);
}

double ScaleOf(int n) {
  const int u = n & 7;
  const int v = n >> 3;
  return (u == 0 && v == 0) ? C0Squared() : (u == 0 || v == 0) ? kC0 : 1.0;
}

// The dequantising inverse DCT that keeps the exact sums only where they
// could give another byte (see IdctDequantBoundedAvx512); scaledQuant[n]
// is quant[n] * Cu * Cv for coefficient n, rounded.
using BoundedIdctKernel = void (*)(const std::int32_t* block, const std::int32_t* quant, const double* scaledQuant,
                                   std::uint64_t mask, double level, std::int32_t* out, std::int64_t stride);

#if defined(__x86_64__)
#define KAOCG_AVX2 __attribute__((target("avx2")))
#define KAOCG_AVX512 __attribute__((target("avx512f")))

// level + 0.25 * one row of sums, truncated into out; with clamp unset
// the caller knows every sum to lie well inside 32 bits.
KAOCG_AVX512 inline void StoreIdctRow(__m512d acc, __m512d lv, bool clamp, std::int32_t* out) {
  // The masked forms with every lane selected are the plain min, max and
  // conversion; they avoid GCC 12's warnings about the plain forms'
  // undefined pass-through operand.
  const __mmask8 all = 0xFF;
  __m512d d = _mm512_add_pd(lv, _mm512_mul_pd(_mm512_set1_pd(0.25), acc));
  if (clamp) {
    const __m512d lo = _mm512_set1_pd(-2147483648.0);
    const __m512d hi = _mm512_set1_pd(2147483647.0);
    d = _mm512_mask_min_pd(hi, all, _mm512_mask_max_pd(lo, all, d, lo), hi);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_mask_cvttpd_epi32(_mm256_setzero_si256(), all, d));
}

// The scales Cu * Cv of one row v of coefficients: C0^2, C0, ... for v = 0,
// C0, 1.0, ... for the others.  A product with 1.0 is exact, so scaling a
// whole row at once gives each coefficient the value of its own product.
struct RowScales {
  double row[2][8];
};
RowScales MakeRowScales() {
  RowScales r{};
  for (int v = 0; v < 2; ++v)
    for (int u = 0; u < 8; ++u) r.row[v][u] = ScaleOf(8 * v + u);
  return r;
}

// IdctAvx512 of the block dequantised by quant (natural order): each
// coefficient times its table entry in 64 bits, saturated to 32 bits as
// Dequantize does, eight at a time as the rows are taken up.
KAOCG_AVX512 void IdctDequantAvx512(const std::int32_t* block, const std::int32_t* quant, std::uint64_t mask,
                                    double level, std::int32_t* out, std::int64_t stride) {
  static const RowScales scales = MakeRowScales();
  // Eight named sums rather than an array, which GCC 12 would keep (and
  // clear) in memory.
  __m512d a0 = _mm512_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
  // Every product is at most |s| (no table entry exceeds 1), so while the
  // |s| add up to little the sums cannot leave 32 bits and need no clamp.
  __m512d bound = _mm512_setzero_pd();
  // Every coefficient of the block as a scaled double, a row at a time;
  // entries outside mask hold whatever the block holds there and stay
  // unused.  (Masked forms with every lane selected: see StoreIdctRow.)
  alignas(64) double scaled[64];
  for (int v = 0; v < 8; ++v) {
    const __m512i wide = _mm512_maskz_mul_epi32(
        0xFF, _mm512_maskz_cvtepi32_epi64(0xFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 8 * v))),
        _mm512_maskz_cvtepi32_epi64(0xFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quant + 8 * v))));
    const __m512d values =
        _mm512_mask_cvtepi32_pd(_mm512_setzero_pd(), 0xFF, _mm512_maskz_cvtsepi64_epi32(0xFF, wide));
    const __m512d s = _mm512_mul_pd(values, _mm512_loadu_pd(scales.row[v == 0 ? 0 : 1]));
    _mm512_store_pd(scaled + 8 * v, s);
    bound = _mm512_mask_add_pd(bound, static_cast<__mmask8>(mask >> (8 * v)), bound, _mm512_abs_pd(s));
  }
  // One pass over the coefficients in natural order forming every product
  // as the plain sum does, with no choice to make per row or coefficient:
  // branches that follow the coefficients' pattern are mispredicted often
  // enough to cost more than the multiplies they would save.
  while (mask != 0) {
    const int n = __builtin_ctzll(mask);
    mask &= mask - 1;
    const __m512d row = _mm512_mul_pd(_mm512_set1_pd(scaled[n]), _mm512_loadu_pd(kCos[n & 7]));
    const double* tv = kCos[n >> 3];
    a0 = _mm512_add_pd(a0, _mm512_mul_pd(row, _mm512_set1_pd(tv[0])));
    a1 = _mm512_add_pd(a1, _mm512_mul_pd(row, _mm512_set1_pd(tv[1])));
    a2 = _mm512_add_pd(a2, _mm512_mul_pd(row, _mm512_set1_pd(tv[2])));
    a3 = _mm512_add_pd(a3, _mm512_mul_pd(row, _mm512_set1_pd(tv[3])));
    a4 = _mm512_add_pd(a4, _mm512_mul_pd(row, _mm512_set1_pd(tv[4])));
    a5 = _mm512_add_pd(a5, _mm512_mul_pd(row, _mm512_set1_pd(tv[5])));
    a6 = _mm512_add_pd(a6, _mm512_mul_pd(row, _mm512_set1_pd(tv[6])));
    a7 = _mm512_add_pd(a7, _mm512_mul_pd(row, _mm512_set1_pd(tv[7])));
  }
  const __m512d lv = _mm512_set1_pd(level);
  // Each lane's share below 2^29 keeps the whole below 2^32.
  const bool clamp = _mm512_cmp_pd_mask(bound, _mm512_set1_pd(536870912.0), _CMP_LT_OQ) != 0xFF;
  StoreIdctRow(a0, lv, clamp, out);
  StoreIdctRow(a1, lv, clamp, out + 1 * stride);
  StoreIdctRow(a2, lv, clamp, out + 2 * stride);
  StoreIdctRow(a3, lv, clamp, out + 3 * stride);
  StoreIdctRow(a4, lv, clamp, out + 4 * stride);
  StoreIdctRow(a5, lv, clamp, out + 5 * stride);
  StoreIdctRow(a6, lv, clamp, out + 6 * stride);
  StoreIdctRow(a7, lv, clamp, out + 7 * stride);
}

// A quantisation table of ones: dequantising by it changes nothing.
constexpr struct UnitQuant {
  std::int32_t q[64];
  constexpr UnitQuant() : q() {
    for (auto& v : q) v = 1;
  }
} kUnitQuant;

KAOCG_AVX512 void IdctAvx512(const std::int32_t* block, std::uint64_t mask, double level, std::int32_t* out) {
  IdctDequantAvx512(block, kUnitQuant.q, mask, level, out, 8);
}

// The exact sums cost 17 vector operations for every coefficient.  The same
// transform split into rows and columns costs one for each coefficient and
// eight for each row of coefficients, but rounds differently, so its
// samples are kept only where that cannot change a byte.
//
// Why that is safe: let V be the real sum of the terms Cu * Cv * F(u, v) *
// T[u][x] * T[v][y] (the cosines and C0 being the stored doubles), and S
// the sum of |Cu * Cv * F(u, v)|, so that no term exceeds its share of S.
// The exact sum rounds the scaled coefficient once, each product twice and
// adds at most 64 terms one after the other: it lies within 66 * 2^-53 * S
// of V (fused multiply-adds would only round less).  The split form rounds
// the scaled coefficient and its table entry, eight fused multiply-adds per
// row sum and eight per sample: within 20 * 2^-53 * S of V.  level + 0.25 *
// sum is rounded once more on either side, by at most 2^-53 * (2048 + S).
// So the two samples before truncation differ by less than 2^-50 * S +
// 2^-40, far below B = 2^-40 * (S + 4096).  Truncation toward zero is
// constant between consecutive integers; where the split form's sample
// lies farther than B from every integer, the exact sample lies between
// the same two integers and truncates to the same number.  Any sample
// closer than that, or a block with S of 2^28 or more (where dequantising
// might saturate), is done again the exact way.  Nearly every block takes
// the split form alone; results never differ.
#define KAOCG_AVX512_BOUNDED __attribute__((target("avx512f,avx512dq")))

// Bit v set: row v of the coefficients has one named in mask.
inline unsigned RowsWithCoefficients(std::uint64_t mask) {
  unsigned rows = 0;
  for (int v = 0; v < 8; ++v) rows |= static_cast<unsigned>(((mask >> (8 * v)) & 0xFF) != 0) << v;
  return rows;
}

// level + 0.25 * one row of sums truncated into out, and closest lowered to
// each sample's distance to its nearest integer where that is nearer (a
// double minus its rounding is exact).
KAOCG_AVX512_BOUNDED inline void StoreBoundedRow(__m512d acc, __m512d lv, __m512d& closest, std::int32_t* out) {
  // Masked forms with every lane selected: see StoreIdctRow.
  const __mmask8 all = 0xFF;
  const __m512d t = _mm512_fmadd_pd(acc, _mm512_set1_pd(0.25), lv);
  const __m512d distance = _mm512_abs_pd(_mm512_maskz_reduce_pd(all, t, _MM_FROUND_TO_NEAREST_INT));
  closest = _mm512_mask_min_pd(closest, all, closest, distance);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_mask_cvttpd_epi32(_mm256_setzero_si256(), all, t));
}

KAOCG_AVX512_BOUNDED void IdctDequantBoundedAvx512(
    const std::int32_t* block, const std::int32_t* quant, const double* scaledQuant, std::uint64_t mask,
    double level, std::int32_t* out, std::int64_t stride) {
  unsigned rows = RowsWithCoefficients(mask);
  __m512d a0 = _mm512_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
  __m512d total = a0;
  alignas(64) double scaled[64];
  while (rows != 0) {
    const int v = __builtin_ctz(rows);
    rows &= rows - 1;
    // Lanes outside mask hold whatever the store holds there: zeroed.
    const unsigned lanes = static_cast<unsigned>(mask >> (8 * v)) & 0xFF;
    const __m512d s = _mm512_mul_pd(
        _mm512_maskz_cvtepi32_pd(static_cast<__mmask8>(lanes),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 8 * v))),
        _mm512_loadu_pd(scaledQuant + 8 * v));
    total = _mm512_add_pd(total, _mm512_abs_pd(s));
    _mm512_store_pd(scaled + 8 * v, s);
    // The row's sums across: sum over u of s[u] * T[u][x], over all eight
    // u (zeros included): a loop over the coefficients alone would end at
    // a different count each row, mispredicted more often than not.
    const double* sv = scaled + 8 * v;
    __m512d even = _mm512_mul_pd(_mm512_set1_pd(sv[0]), _mm512_loadu_pd(kCos[0]));
    __m512d odd = _mm512_mul_pd(_mm512_set1_pd(sv[1]), _mm512_loadu_pd(kCos[1]));
    even = _mm512_fmadd_pd(_mm512_set1_pd(sv[2]), _mm512_loadu_pd(kCos[2]), even);
    odd = _mm512_fmadd_pd(_mm512_set1_pd(sv[3]), _mm512_loadu_pd(kCos[3]), odd);
    even = _mm512_fmadd_pd(_mm512_set1_pd(sv[4]), _mm512_loadu_pd(kCos[4]), even);
    odd = _mm512_fmadd_pd(_mm512_set1_pd(sv[5]), _mm512_loadu_pd(kCos[5]), odd);
    even = _mm512_fmadd_pd(_mm512_set1_pd(sv[6]), _mm512_loadu_pd(kCos[6]), even);
    odd = _mm512_fmadd_pd(_mm512_set1_pd(sv[7]), _mm512_loadu_pd(kCos[7]), odd);
    const __m512d r = _mm512_add_pd(even, odd);
    const double* tv = kCos[v];
    a0 = _mm512_fmadd_pd(r, _mm512_set1_pd(tv[0]), a0);
    a1 = _mm512_fmadd_pd(r, _mm512_set1_pd(tv[1]), a1);
    a2 = _mm512_fmadd_pd(r, _mm512_set1_pd(tv[2]), a2);
    a3 = _mm512_fmadd_pd(r, _mm512_set1_pd(tv[3]), a3);
    a4 = _mm512_fmadd_pd(r, _mm512_set1_pd(tv[4]), a4);
    a5 = _mm512_fmadd_pd(r, _mm512_set1_pd(tv[5]), a5);
    a6 = _mm512_fmadd_pd(r, _mm512_set1_pd(tv[6]), a6);
    a7 = _mm512_fmadd_pd(r, _mm512_set1_pd(tv[7]), a7);
  }
  // (GCC 12's own reduction warns of an undefined operand.)
  alignas(64) double parts[8];
  _mm512_store_pd(parts, total);
  const double sum = ((parts[0] + parts[1]) + (parts[2] + parts[3])) + ((parts[4] + parts[5]) + (parts[6] + parts[7]));
  if (!(sum < 268435456.0)) {
    IdctDequantAvx512(block, quant, mask, level, out, stride);
    return;
  }
  const __m512d bound = _mm512_set1_pd((sum + 4096.0) * 0x1p-40);
  const __m512d lv = _mm512_set1_pd(level);
  __m512d closest = _mm512_set1_pd(1.0);
  StoreBoundedRow(a0, lv, closest, out);
  StoreBoundedRow(a1, lv, closest, out + stride);
  StoreBoundedRow(a2, lv, closest, out + 2 * stride);
  StoreBoundedRow(a3, lv, closest, out + 3 * stride);
  StoreBoundedRow(a4, lv, closest, out + 4 * stride);
  StoreBoundedRow(a5, lv, closest, out + 5 * stride);
  StoreBoundedRow(a6, lv, closest, out + 6 * stride);
  StoreBoundedRow(a7, lv, closest, out + 7 * stride);
  if (_mm512_cmp_pd_mask(closest, bound, _CMP_GT_OQ) != 0xFF)
    IdctDequantAvx512(block, quant, mask, level, out, stride);
}

// Cu * Cv of every coefficient: the scaled quantisation table of a table
// of ones.
struct UnitScales {
  double q[64];
};
const UnitScales& MakeUnitScales() {
  static const UnitScales scales = [] {
    UnitScales u{};
    for (int n = 0; n < 64; ++n) u.q[n] = ScaleOf(n);
    return u;
  }();
  return scales;
}

void IdctBoundedAvx512(const std::int32_t* block, std::uint64_t mask, double level, std::int32_t* out) {
  IdctDequantBoundedAvx512(block, kUnitQuant.q, MakeUnitScales().q, mask, level, out, 8);
}

bool BoundedIdctRuns() {
  static const bool runs = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  return runs;
}

// Rows first to first + 3 of the sums, over every coefficient in mask in
// natural order: eight running sums of four, which stay in registers
// where sixteen would not.
KAOCG_AVX2 inline void IdctAvx2Rows(const double* scaled, std::uint64_t mask, int first, double level,
                                    std::int32_t* out) {
  __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
  while (mask != 0) {
    const int n = __builtin_ctzll(mask);
    mask &= mask - 1;
    const __m256d s = _mm256_set1_pd(scaled[n]);
    const __m256d row0 = _mm256_mul_pd(s, _mm256_loadu_pd(kCos[n & 7]));
    const __m256d row1 = _mm256_mul_pd(s, _mm256_loadu_pd(kCos[n & 7] + 4));
    const double* tv = kCos[n >> 3] + first;
    __m256d t = _mm256_set1_pd(tv[0]);
    a0 = _mm256_add_pd(a0, _mm256_mul_pd(row0, t));
    a1 = _mm256_add_pd(a1, _mm256_mul_pd(row1, t));
    t = _mm256_set1_pd(tv[1]);
    a2 = _mm256_add_pd(a2, _mm256_mul_pd(row0, t));
    a3 = _mm256_add_pd(a3, _mm256_mul_pd(row1, t));
    t = _mm256_set1_pd(tv[2]);
    a4 = _mm256_add_pd(a4, _mm256_mul_pd(row0, t));
    a5 = _mm256_add_pd(a5, _mm256_mul_pd(row1, t));
    t = _mm256_set1_pd(tv[3]);
    a6 = _mm256_add_pd(a6, _mm256_mul_pd(row0, t));
    a7 = _mm256_add_pd(a7, _mm256_mul_pd(row1, t));
  }
  const __m256d lv = _mm256_set1_pd(level);
  const __m256d quarter = _mm256_set1_pd(0.25);
  const __m256d lo = _mm256_set1_pd(-2147483648.0);
  const __m256d hi = _mm256_set1_pd(2147483647.0);
  const __m256d sums[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
  for (int i = 0; i < 8; ++i) {
    const __m256d d = _mm256_min_pd(_mm256_max_pd(_mm256_add_pd(lv, _mm256_mul_pd(quarter, sums[i])), lo), hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * first + 4 * i), _mm256_cvttpd_epi32(d));
  }
}

KAOCG_AVX2 void IdctAvx2(const std::int32_t* block, std::uint64_t mask, double level, std::int32_t* out) {
  static const RowScales scales = MakeRowScales();
  // The scaled coefficients, formed once for both halves; the scale of a
  // coefficient off the first row and column is 1.0, whose product is exact.
  alignas(32) double scaled[64];
  for (std::uint64_t m = mask; m != 0; m &= m - 1) {
    const int n = __builtin_ctzll(m);
    scaled[n] = scales.row[n < 8 ? 0 : 1][n & 7] * static_cast<double>(block[n]);
  }
  IdctAvx2Rows(scaled, mask, 0, level, out);
  IdctAvx2Rows(scaled, mask, 4, level, out);
}
#endif

// Dequantisation and inverse DCT of one block as DequantizeNonZero and
// InverseDctNonZero do them, in one pass, the eight rows of samples stride
// elements apart.
using IdctDequantKernel = void (*)(const std::int32_t* block, const std::int32_t* quant, std::uint64_t mask,
                                   double level, std::int32_t* out, std::int64_t stride);

template <IdctKernel kIdct>
void DequantizeThen(const std::int32_t* block, const std::int32_t* quant, std::uint64_t mask, double level,
                    std::int32_t* out, std::int64_t stride) {
  std::int32_t dequantized[64];
  for (std::uint64_t m = mask; m != 0; m &= m - 1) {
    const int n = __builtin_ctzll(m);
    dequantized[n] = SaturateToInt32(std::int64_t{block[n]} * quant[n]);
  }
  std::int32_t samples[64];
  kIdct(dequantized, mask, level, samples);
  for (int y = 0; y < 8; ++y) std::memcpy(out + y * stride, samples + 8 * y, 8 * sizeof(std::int32_t));
}

#if defined(__x86_64__)
#define KAOCG_AVX2_FMA __attribute__((target("avx2,fma")))

// Four samples of the split form's sums: level + 0.25 * sum truncated into
// out, and closest lowered to their distances to the nearest integers.
KAOCG_AVX2_FMA inline void StoreBoundedQuarter(__m256d acc, __m256d lv, __m256d& closest, std::int32_t* out) {
  const __m256d t = _mm256_fmadd_pd(acc, _mm256_set1_pd(0.25), lv);
  const __m256d off = _mm256_sub_pd(t, _mm256_round_pd(t, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
  closest = _mm256_min_pd(closest, _mm256_andnot_pd(_mm256_set1_pd(-0.0), off));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_cvttpd_epi32(t));
}

// IdctDequantBoundedAvx512 in four-lane vectors: the rows' sums across go
// through memory, then the sums down are made for four rows of samples
// at a time, whose sixteen running sums fit the registers.
KAOCG_AVX2_FMA void IdctDequantBoundedAvx2(const std::int32_t* block, const std::int32_t* quant,
                                           const double* scaledQuant, std::uint64_t mask, double level,
                                           std::int32_t* out, std::int64_t stride) {
  const unsigned present = RowsWithCoefficients(mask);
  const __m128i laneBits = _mm_setr_epi32(1, 2, 4, 8);
  const __m256d magnitude = _mm256_set1_pd(-0.0);
  __m256d total = _mm256_setzero_pd();
  alignas(32) double across[64];
  for (unsigned rows = present; rows != 0; rows &= rows - 1) {
    const int v = __builtin_ctz(rows);
    const unsigned lanes = static_cast<unsigned>(mask >> (8 * v)) & 0xFF;
    __m256d s[2];
    for (int h = 0; h < 2; ++h) {
      // Lanes outside mask hold whatever the store holds there: zeroed.
      const __m128i keep =
          _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(lanes >> (4 * h))), laneBits), laneBits);
      const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * v + 4 * h)), keep);
      s[h] = _mm256_mul_pd(_mm256_cvtepi32_pd(c), _mm256_loadu_pd(scaledQuant + 8 * v + 4 * h));
      total = _mm256_add_pd(total, _mm256_andnot_pd(magnitude, s[h]));
    }
    alignas(32) double sv[8];
    _mm256_store_pd(sv, s[0]);
    _mm256_store_pd(sv + 4, s[1]);
    __m256d lo0 = _mm256_mul_pd(_mm256_set1_pd(sv[0]), _mm256_loadu_pd(kCos[0]));
    __m256d hi0 = _mm256_mul_pd(_mm256_set1_pd(sv[0]), _mm256_loadu_pd(kCos[0] + 4));
    __m256d lo1 = _mm256_mul_pd(_mm256_set1_pd(sv[1]), _mm256_loadu_pd(kCos[1]));
    __m256d hi1 = _mm256_mul_pd(_mm256_set1_pd(sv[1]), _mm256_loadu_pd(kCos[1] + 4));
    for (int u = 2; u < 8; u += 2) {
      lo0 = _mm256_fmadd_pd(_mm256_set1_pd(sv[u]), _mm256_loadu_pd(kCos[u]), lo0);
      hi0 = _mm256_fmadd_pd(_mm256_set1_pd(sv[u]), _mm256_loadu_pd(kCos[u] + 4), hi0);
      lo1 = _mm256_fmadd_pd(_mm256_set1_pd(sv[u + 1]), _mm256_loadu_pd(kCos[u + 1]), lo1);
      hi1 = _mm256_fmadd_pd(_mm256_set1_pd(sv[u + 1]), _mm256_loadu_pd(kCos[u + 1] + 4), hi1);
    }
    _mm256_store_pd(across + 8 * v, _mm256_add_pd(lo0, lo1));
    _mm256_store_pd(across + 8 * v + 4, _mm256_add_pd(hi0, hi1));
  }
  alignas(32) double parts[4];
  _mm256_store_pd(parts, total);
  const double sum = (parts[0] + parts[1]) + (parts[2] + parts[3]);
  if (!(sum < 268435456.0)) {
    DequantizeThen<IdctAvx2>(block, quant, mask, level, out, stride);
    return;
  }
  const __m256d lv = _mm256_set1_pd(level);
  __m256d closest = _mm256_set1_pd(1.0);
  for (int first = 0; first < 8; first += 4) {
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
    for (unsigned rows = present; rows != 0; rows &= rows - 1) {
      const int v = __builtin_ctz(rows);
      const __m256d lo = _mm256_load_pd(across + 8 * v);
      const __m256d hi = _mm256_load_pd(across + 8 * v + 4);
      const double* tv = kCos[v] + first;
      __m256d t = _mm256_set1_pd(tv[0]);
      a0 = _mm256_fmadd_pd(lo, t, a0);
      a1 = _mm256_fmadd_pd(hi, t, a1);
      t = _mm256_set1_pd(tv[1]);
      a2 = _mm256_fmadd_pd(lo, t, a2);
      a3 = _mm256_fmadd_pd(hi, t, a3);
      t = _mm256_set1_pd(tv[2]);
      a4 = _mm256_fmadd_pd(lo, t, a4);
      a5 = _mm256_fmadd_pd(hi, t, a5);
      t = _mm256_set1_pd(tv[3]);
      a6 = _mm256_fmadd_pd(lo, t, a6);
      a7 = _mm256_fmadd_pd(hi, t, a7);
    }
    std::int32_t* const o = out + first * stride;
    StoreBoundedQuarter(a0, lv, closest, o);
    StoreBoundedQuarter(a1, lv, closest, o + 4);
    StoreBoundedQuarter(a2, lv, closest, o + stride);
    StoreBoundedQuarter(a3, lv, closest, o + stride + 4);
    StoreBoundedQuarter(a4, lv, closest, o + 2 * stride);
    StoreBoundedQuarter(a5, lv, closest, o + 2 * stride + 4);
    StoreBoundedQuarter(a6, lv, closest, o + 3 * stride);
    StoreBoundedQuarter(a7, lv, closest, o + 3 * stride + 4);
  }
  const __m256d bound = _mm256_set1_pd((sum + 4096.0) * 0x1p-40);
  if (_mm256_movemask_pd(_mm256_cmp_pd(closest, bound, _CMP_GT_OQ)) != 0xF)
    DequantizeThen<IdctAvx2>(block, quant, mask, level, out, stride);
}

void IdctBoundedAvx2(const std::int32_t* block, std::uint64_t mask, double level, std::int32_t* out) {
  IdctDequantBoundedAvx2(block, kUnitQuant.q, MakeUnitScales().q, mask, level, out, 8);
}
#endif

IdctKernel ChooseIdctKernel() {
#if defined(__x86_64__)
  static const IdctKernel chosen = __builtin_cpu_supports("avx512f") ? IdctAvx512
                                   : __builtin_cpu_supports("avx2")  ? IdctAvx2
                                                                     : IdctScalar;
  return chosen;
#else
  return IdctScalar;
#endif
}

BoundedIdctKernel ChooseBoundedIdctKernel() {
#if defined(__x86_64__)
  static const BoundedIdctKernel chosen =
      BoundedIdctRuns() ? IdctDequantBoundedAvx512
      : (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) ? IdctDequantBoundedAvx2
                                                                          : nullptr;
  return chosen;
#else
  return nullptr;
#endif
}

IdctDequantKernel ChooseIdctDequantKernel() {
#if defined(__x86_64__)
  static const IdctDequantKernel chosen = __builtin_cpu_supports("avx512f") ? IdctDequantAvx512
                                          : __builtin_cpu_supports("avx2")  ? DequantizeThen<IdctAvx2>
                                                                            : DequantizeThen<IdctScalar>;
  return chosen;
#else
  return DequantizeThen<IdctScalar>;
#endif
}

// Converts n samples of one unit row into red, green and blue bytes:
// R = Y + 1.402 (Cr - 128), G = Y - 0.3441 (Cb - 128) - 0.7139 (Cr - 128),
// B = Y + 1.7718 (Cb - 128) in double precision, clamped to 0..255 and
// truncated.  The vector forms perform the same operations in the same
// order on each lane, so every variant gives the same bytes.
void ConvertColourRowScalar(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                            std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::int64_t n) {
  for (std::int64_t j = 0; j < n; ++j) {
    const double yv = y[j];
    const double cbv = static_cast<double>(cb[j]) - 128.0;
    const double crv = static_cast<double>(cr[j]) - 128.0;
    r[j] = ClampToByte(yv + 1.402 * crv);
    g[j] = ClampToByte(yv - 0.3441 * cbv - 0.7139 * crv);
    b[j] = ClampToByte(yv + 1.7718 * cbv);
  }
}

// With Cb = Cr = 128 every product is 0.0 and R = G = B = Y exactly.
void ConvertGreyRow(const std::int32_t* y, const std::int32_t*, const std::int32_t*, std::uint8_t* r,
                    std::uint8_t* g, std::uint8_t* b, std::int64_t n) {
  for (std::int64_t j = 0; j < n; ++j) {
    const std::int32_t v = y[j] < 0 ? 0 : y[j] > 255 ? 255 : y[j];
    r[j] = g[j] = b[j] = static_cast<std::uint8_t>(v);
  }
}

#if defined(__x86_64__)
KAOCG_AVX2 inline __m256d LoadAsDouble(const std::int32_t* p) {
  return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

KAOCG_AVX2 inline __m128i ClampTruncate(__m256d v) {
  return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0)));
}

KAOCG_AVX2 inline void StoreBytes(std::uint8_t* p, __m128i lo, __m128i hi) {
  const __m128i w = _mm_packs_epi32(lo, hi);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(w, w));
}

KAOCG_AVX2 void ConvertColourRowAvx2(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                                     std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::int64_t n) {
  const __m256d k128 = _mm256_set1_pd(128.0);
  const __m256d kR = _mm256_set1_pd(1.402);
  const __m256d kGb = _mm256_set1_pd(0.3441);
  const __m256d kGr = _mm256_set1_pd(0.7139);
  const __m256d kB = _mm256_set1_pd(1.7718);
  std::int64_t j = 0;
  for (; j + 8 <= n; j += 8) {
    __m128i ri[2], gi[2], bi[2];
    for (int half = 0; half < 2; ++half) {
      const __m256d yv = LoadAsDouble(y + j + 4 * half);
      const __m256d cbv = _mm256_sub_pd(LoadAsDouble(cb + j + 4 * half), k128);
      const __m256d crv = _mm256_sub_pd(LoadAsDouble(cr + j + 4 * half), k128);
      ri[half] = ClampTruncate(_mm256_add_pd(yv, _mm256_mul_pd(kR, crv)));
      gi[half] = ClampTruncate(_mm256_sub_pd(_mm256_sub_pd(yv, _mm256_mul_pd(kGb, cbv)), _mm256_mul_pd(kGr, crv)));
      bi[half] = ClampTruncate(_mm256_add_pd(yv, _mm256_mul_pd(kB, cbv)));
    }
    StoreBytes(r + j, ri[0], ri[1]);
    StoreBytes(g + j, gi[0], gi[1]);
    StoreBytes(b + j, bi[0], bi[1]);
  }
  ConvertColourRowScalar(y + j, cb + j, cr + j, r + j, g + j, b + j, n - j);
}
#endif

#if defined(__x86_64__)
KAOCG_AVX512 inline __m512d LoadAsDouble8(const std::int32_t* p) {
  return _mm512_maskz_cvtepi32_pd(0xFF, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// Masked forms with every lane selected: see IdctAvx512.
KAOCG_AVX512 inline void ClampTruncateStore8(std::uint8_t* p, __m512d v) {
  const __mmask8 all = 0xFF;
  const __m512d zero = _mm512_setzero_pd();
  const __m512d top = _mm512_set1_pd(255.0);
  const __m512d c = _mm512_mask_min_pd(top, all, _mm512_mask_max_pd(zero, all, v, zero), top);
  const __m256i i = _mm512_mask_cvttpd_epi32(_mm256_setzero_si256(), all, c);
  const __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(w, w));
}

KAOCG_AVX512 void ConvertColourRowAvx512(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                                         std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::int64_t n) {
  const __m512d k128 = _mm512_set1_pd(128.0);
  const __m512d kR = _mm512_set1_pd(1.402);
  const __m512d kGb = _mm512_set1_pd(0.3441);
  const __m512d kGr = _mm512_set1_pd(0.7139);
  const __m512d kB = _mm512_set1_pd(1.7718);
  std::int64_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m512d yv = LoadAsDouble8(y + j);
    const __m512d cbv = _mm512_sub_pd(LoadAsDouble8(cb + j), k128);
    const __m512d crv = _mm512_sub_pd(LoadAsDouble8(cr + j), k128);
    ClampTruncateStore8(r + j, _mm512_add_pd(yv, _mm512_mul_pd(kR, crv)));
    ClampTruncateStore8(g + j, _mm512_sub_pd(_mm512_sub_pd(yv, _mm512_mul_pd(kGb, cbv)), _mm512_mul_pd(kGr, crv)));
    ClampTruncateStore8(b + j, _mm512_add_pd(yv, _mm512_mul_pd(kB, cbv)));
  }
  ConvertColourRowScalar(y + j, cb + j, cr + j, r + j, g + j, b + j, n - j);
}
#endif

// Converting the replicated chroma sample by sample repeats the products
// of each Cb and Cr for both pixels it covers; they are formed once here.
// Every pixel still sees exactly the operations of the plain conversion.
void ConvertHalfChromaRowScalar(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                                std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::int64_t n) {
  for (std::int64_t j = 0; j < n; j += 2) {
    const double cbv = static_cast<double>(cb[j >> 1]) - 128.0;
    const double crv = static_cast<double>(cr[j >> 1]) - 128.0;
    const double pr = 1.402 * crv, pgb = 0.3441 * cbv, pgr = 0.7139 * crv, pb = 1.7718 * cbv;
    for (std::int64_t k = j; k < j + 2 && k < n; ++k) {
      const double yv = y[k];
      r[k] = ClampToByte(yv + pr);
      g[k] = ClampToByte(yv - pgb - pgr);
      b[k] = ClampToByte(yv + pb);
    }
  }
}

#if defined(__x86_64__)
// Lanes of v picked by index (the masked form with every lane selected: see
// IdctAvx512).
KAOCG_AVX512 inline __m512d Spread(__m512i pick, __m512d v) {
  return _mm512_mask_permutexvar_pd(v, 0xFF, pick, v);
}

// Sixteen values to bytes as ClampToByte does: the values above 255 are
// cut in double precision, the truncated ones below 0 (a value below
// -2^31 truncates to INT_MIN) in 32-bit integers, all sixteen at once.
KAOCG_AVX512 inline void ClampTruncateStore16(std::uint8_t* p, __m512d lo, __m512d hi) {
  const __mmask8 all = 0xFF;
  const __m512d top = _mm512_set1_pd(255.0);
  const __m256i a = _mm512_mask_cvttpd_epi32(_mm256_setzero_si256(), all, _mm512_mask_min_pd(top, all, lo, top));
  const __m256i b = _mm512_mask_cvttpd_epi32(_mm256_setzero_si256(), all, _mm512_mask_min_pd(top, all, hi, top));
  // Masked forms with every lane selected, as in IdctAvx512.
  const __mmask16 every = 0xFFFF;
  const __m512i zero = _mm512_setzero_si512();
  const __m512i low = _mm512_mask_inserti64x4(zero, 0xFF, zero, a, 0);
  const __m512i both = _mm512_mask_inserti64x4(low, 0xFF, low, b, 1);
  const __m512i w = _mm512_mask_max_epi32(zero, every, both, zero);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_mask_cvtepi32_epi8(_mm_setzero_si128(), every, w));
}

KAOCG_AVX512 void ConvertHalfChromaRowAvx512(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                                             std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::int64_t n) {
  const __m512d k128 = _mm512_set1_pd(128.0);
  const __m512d kR = _mm512_set1_pd(1.402);
  const __m512d kGb = _mm512_set1_pd(0.3441);
  const __m512d kGr = _mm512_set1_pd(0.7139);
  const __m512d kB = _mm512_set1_pd(1.7718);
  const __m512i lowPairs = _mm512_set_epi64(3, 3, 2, 2, 1, 1, 0, 0);
  const __m512i highPairs = _mm512_set_epi64(7, 7, 6, 6, 5, 5, 4, 4);
  std::int64_t j = 0;
  for (; j + 16 <= n; j += 16) {
    const __m512d cbv = _mm512_sub_pd(LoadAsDouble8(cb + j / 2), k128);
    const __m512d crv = _mm512_sub_pd(LoadAsDouble8(cr + j / 2), k128);
    const __m512d pr = _mm512_mul_pd(kR, crv);
    const __m512d pgb = _mm512_mul_pd(kGb, cbv);
    const __m512d pgr = _mm512_mul_pd(kGr, crv);
    const __m512d pb = _mm512_mul_pd(kB, cbv);
    const __m512d y0 = LoadAsDouble8(y + j);
    const __m512d y1 = LoadAsDouble8(y + j + 8);
    ClampTruncateStore16(r + j, _mm512_add_pd(y0, Spread(lowPairs, pr)), _mm512_add_pd(y1, Spread(highPairs, pr)));
    ClampTruncateStore16(g + j, _mm512_sub_pd(_mm512_sub_pd(y0, Spread(lowPairs, pgb)), Spread(lowPairs, pgr)),
                         _mm512_sub_pd(_mm512_sub_pd(y1, Spread(highPairs, pgb)), Spread(highPairs, pgr)));
    ClampTruncateStore16(b + j, _mm512_add_pd(y0, Spread(lowPairs, pb)), _mm512_add_pd(y1, Spread(highPairs, pb)));
  }
  ConvertHalfChromaRowScalar(y + j, cb + j / 2, cr + j / 2, r + j, g + j, b + j, n - j);
}
#endif

#if defined(__x86_64__)
// Four pixels' red, green or blue from their Y and the two chroma products
// that cover them, each product taken for two pixels.
KAOCG_AVX2 void ConvertHalfChromaRowAvx2(const std::int32_t* y, const std::int32_t* cb, const std::int32_t* cr,
                                         std::uint8_t* r, std::uint8_t* g, std::uint8_t* b, std::int64_t n) {
  const __m256d k128 = _mm256_set1_pd(128.0);
  const __m256d kR = _mm256_set1_pd(1.402);
  const __m256d kGb = _mm256_set1_pd(0.3441);
  const __m256d kGr = _mm256_set1_pd(0.7139);
  const __m256d kB = _mm256_set1_pd(1.7718);
  std::int64_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256d cbv = _mm256_sub_pd(LoadAsDouble(cb + j / 2), k128);
    const __m256d crv = _mm256_sub_pd(LoadAsDouble(cr + j / 2), k128);
    const __m256d products[4] = {_mm256_mul_pd(kR, crv), _mm256_mul_pd(kGb, cbv), _mm256_mul_pd(kGr, crv),
                                 _mm256_mul_pd(kB, cbv)};
    // [half][product]: the products of chroma samples 0, 0, 1, 1 and 2, 2, 3, 3.
    __m256d spread[2][4];
    for (int k = 0; k < 4; ++k) {
      spread[0][k] = _mm256_permute4x64_pd(products[k], 0x50);
      spread[1][k] = _mm256_permute4x64_pd(products[k], 0xFA);
    }
    __m128i ri[2], gi[2], bi[2];
    for (int half = 0; half < 2; ++half) {
      const __m256d yv = LoadAsDouble(y + j + 4 * half);
      ri[half] = ClampTruncate(_mm256_add_pd(yv, spread[half][0]));
      gi[half] = ClampTruncate(_mm256_sub_pd(_mm256_sub_pd(yv, spread[half][1]), spread[half][2]));
      bi[half] = ClampTruncate(_mm256_add_pd(yv, spread[half][3]));
    }
    StoreBytes(r + j, ri[0], ri[1]);
    StoreBytes(g + j, gi[0], gi[1]);
    StoreBytes(b + j, bi[0], bi[1]);
  }
  ConvertHalfChromaRowScalar(y + j, cb + j / 2, cr + j / 2, r + j, g + j, b + j, n - j);
}
#endif

RowConverter HalfChromaRowConverter() {
#if defined(__x86_64__)
  static const RowConverter chosen = __builtin_cpu_supports("avx512f") ? ConvertHalfChromaRowAvx512
                                     : __builtin_cpu_supports("avx2")  ? ConvertHalfChromaRowAvx2
                                                                       : ConvertHalfChromaRowScalar;
  return chosen;
#else
  return ConvertHalfChromaRowScalar;
#endif
}

RowConverter ColourRowConverter() {
#if defined(__x86_64__)
  static const RowConverter chosen = __builtin_cpu_supports("avx512f") ? ConvertColourRowAvx512
                                     : __builtin_cpu_supports("avx2")  ? ConvertColourRowAvx2
                                                                       : ConvertColourRowScalar;
  return chosen;
#else
  return ConvertColourRowScalar;
#endif
}

// Huffman decoding of one MCU row (DecodeMcuRowIn below) in the fastest form
// this machine runs.
using RowDecoder = void (*)(CJpegDecoder& d, std::int64_t columns, std::int32_t* coefs, std::uint64_t* masks,
                            std::int32_t& restartCounter);
RowDecoder ChooseRowDecoder();

// Throws the failure of an entropy-coded read that met a marker (or the
// end) before the bits it needed.
[[noreturn]] void ThrowMarkerInData(const CJpegStream& r) {
  throw EDataFormatError{r.Position(), "DecodeHuffman:Error Marker"};
}

// The value of magnitude bits v of category t (T.81 F.2.2.1 EXTEND).
inline std::int32_t Extend(std::int32_t v, int t) {
  return (v & (std::int32_t{1} << (t - 1))) != 0 ? v : v + 1 - (std::int32_t{1} << t);
}

// Magnitude bits of a DC difference or AC coefficient of category t (1..30),
// sign-extended as T.81 F.2.2.1 EXTEND does.
std::int32_t ReceiveExtend(CJpegStream& r, int t) {
  std::int64_t v;
  if (t <= 16) {
    const std::int32_t bits = r.GetBits(t);
    if (bits < 0) ThrowMarkerInData(r);
    v = bits;
  } else {
    const std::int32_t high = r.GetBits(t - 16);
    if (high < 0) ThrowMarkerInData(r);
    const std::int32_t low = r.GetBits(16);
    if (low < 0) ThrowMarkerInData(r);
    v = (std::int64_t{high} << 16) | low;
  }
  if ((v & (std::int64_t{1} << (t - 1))) == 0) v += 1 - (std::int64_t{1} << t);
  return static_cast<std::int32_t>(v);
}

// Frees the MCU units when Decode leaves, whichever way.
struct UnitRelease {
  CJpegDecoder& d;
  ~UnitRelease() {
    for (auto& u : d.unit) u.reset();
  }
};

// A working array of n elements, or EMemoryError naming it.
template <class T>
std::unique_ptr<T[]> Allocate(std::size_t n, const char* name) {
  std::unique_ptr<T[]> p(new (std::nothrow) T[n]);
  if (!p) throw EMemoryError{static_cast<std::uint32_t>(std::min<std::size_t>(n, 0xFFFFFFFFu)), name};
  return p;
}

// The quantised coefficients of the blocks of MCU rows, as the Huffman
// decoding leaves them: per block its mask and 64 entries, of which only
// the first and the masked ones are meaningful (nothing clears the rest).
struct CoefficientStore {
  std::int64_t blocksPerRow = 0;
  std::unique_ptr<std::uint64_t[]> masks;
  std::unique_ptr<std::int32_t[]> coefs;

  CoefficientStore(std::int64_t blocksPerRowIn, std::int64_t slots) : blocksPerRow(blocksPerRowIn) {
    const auto blocks = static_cast<std::size_t>(blocksPerRow * slots);
    masks = Allocate<std::uint64_t>(blocks, "Decode:coefficients");
    coefs = Allocate<std::int32_t>(blocks * 64, "Decode:coefficients");
  }
  std::uint64_t* Masks(std::int64_t slot) { return masks.get() + slot * blocksPerRow; }
  std::int32_t* Coefs(std::int64_t slot) { return coefs.get() + slot * blocksPerRow * 64; }
};

// Turns the coefficients of one MCU row into picture rows: dequantisation,
// inverse DCT, replication of each component to the MCU grid and colour
// conversion, handing rows to the target as they are done.  Where every
// component's factors divide the largest ones, a component sample at
// (row, column) of its own band covers exactly the pixels (row * vs ..,
// column * hs ..), so the blocks are written at their own resolution and
// replicated one picture row at a time.  Other factors leave parts of an
// MCU uncovered, holding the units' initial values; those are rebuilt MCU
// by MCU as Decode's units are.
class McuRowFinisher {
 public:
  McuRowFinisher(const CJpegDecoder& d, const CJpegDecoder::McuGrid& grid, JpegRowTarget& target)
      : target_(target), nf_(d.Nf), hmax_(d.Hmax), vmax_(d.Vmax), columns_(grid.columns), width_(d.X),
        level_(d.P == 8 ? 128.0 : 2048.0), idct_(ChooseIdctDequantKernel()), bounded_(ChooseBoundedIdctKernel()),
        convert_(d.Nf == 1 ? ConvertGreyRow : ColourRowConverter()) {
    direct_ = true;
    for (int c = 0; c < nf_; ++c)
      direct_ = direct_ && hmax_ % d.frame[c].H == 0 && vmax_ % d.frame[c].V == 0;
    for (int c = 0; c < nf_; ++c) {
      Component& k = comp_[c];
      k.H = d.frame[c].H;
      k.V = d.frame[c].V;
      k.hs = direct_ ? hmax_ / k.H : 1;
      k.vs = direct_ ? vmax_ / k.V : 1;
      k.quant = d.quant[d.frame[c].Tq & 3];
      for (int n = 0; n < 64; ++n) k.scaledQuant[n] = static_cast<double>(k.quant[n]) * ScaleOf(n);
      k.stride = direct_ ? columns_ * k.H * 8 : columns_ * hmax_ * 8;
      const std::int64_t rows = direct_ ? k.V * 8 : vmax_ * 8;
      k.band = Allocate<std::int32_t>(static_cast<std::size_t>(k.stride * rows), kUnitNames[c]);
    }
    // The usual 4:2:0 and 4:2:2: chroma at half the rate across, converted
    // without replicating it first.
    halfChroma_ = nf_ == 3 && comp_[0].hs == 1 && comp_[1].hs == 2 && comp_[2].hs == 2;
    if (halfChroma_) convert_ = HalfChromaRowConverter();
    for (int c = 0; c < nf_; ++c)
      if (comp_[c].hs > 1 && !halfChroma_)
        comp_[c].wide = Allocate<std::int32_t>(static_cast<std::size_t>(width_), kUnitNames[c]);
    if (!direct_) {
      const auto unitElements = static_cast<std::size_t>(hmax_) * vmax_ * 64;
      for (int c = 0; c < nf_; ++c) {
        comp_[c].unit = Allocate<std::int32_t>(unitElements, kUnitNames[c]);
        std::fill_n(comp_[c].unit.get(), unitElements, c == 0 ? 0 : 128);
      }
    }
  }

  void Finish(std::int64_t row, std::int32_t* coefs, const std::uint64_t* masks) noexcept {
    std::int32_t samples[64];
    std::int64_t b = 0;
    for (std::int64_t column = 0; column < columns_; ++column) {
      for (int c = 0; c < nf_; ++c) {
        Component& k = comp_[c];
        for (int v = 0; v < k.V; ++v) {
          for (int h = 0; h < k.H; ++h, ++b) {
            std::int32_t* const coef = coefs + 64 * b;
            const std::uint64_t mask = masks[b];
            // The Huffman decoding wrote the store on the other core, a few
            // scattered lines a block, which the hardware does not foresee.
            for (int line = 0; line < 4; ++line) __builtin_prefetch(coef + 4 * 64 + 16 * line);
            const bool flat = (mask & ~std::uint64_t{1}) == 0;
            if (flat) {
              // Only the DC term: every sum is C0^2 * F(0,0) * 1.0 * 1.0.
              const std::int32_t dc = SaturateToInt32(std::int64_t{coef[0]} * k.quant[0]);
              samples[0] = TruncateToInt32(level_ + 0.25 * (C0Squared() * static_cast<double>(dc)));
              if (direct_)
                PlaceFlatBlock(k.band.get() + std::int64_t{v} * 8 * k.stride + (column * k.H + h) * 8, k.stride,
                               samples[0]);
              else
                PlaceInUnit(k, v, h, true, samples);
            } else if (direct_) {
              // Straight into the band.
              std::int32_t* const at = k.band.get() + std::int64_t{v} * 8 * k.stride + (column * k.H + h) * 8;
              if (bounded_ != nullptr)
                bounded_(coef, k.quant, k.scaledQuant, mask, level_, at, k.stride);
              else
                idct_(coef, k.quant, mask, level_, at, k.stride);
            } else {
              if (bounded_ != nullptr)
                bounded_(coef, k.quant, k.scaledQuant, mask, level_, samples, 8);
              else
                idct_(coef, k.quant, mask, level_, samples, 8);
              PlaceInUnit(k, v, h, false, samples);
            }
          }
        }
        if (!direct_) {
          const std::int64_t unitWidth = hmax_ * 8;
          for (std::int64_t i = 0; i < vmax_ * 8; ++i)
            std::memcpy(k.band.get() + i * k.stride + column * unitWidth, k.unit.get() + i * unitWidth,
                        static_cast<std::size_t>(unitWidth) * sizeof(std::int32_t));
        }
      }
    }
    const std::int32_t* rowOf[3] = {};
    for (std::int64_t i = 0; i < vmax_ * 8; ++i) {
      for (int c = 0; c < nf_; ++c) {
        const Component& k = comp_[c];
        const std::int32_t* src = k.band.get() + (i / k.vs) * k.stride;
        if (k.hs > 1 && !halfChroma_) {
          Replicate(src, k.hs, k.wide.get(), width_);
          src = k.wide.get();
        }
        rowOf[c] = src;
      }
      if (nf_ == 1) rowOf[1] = rowOf[2] = rowOf[0];
      const auto y = static_cast<std::int32_t>(row * vmax_ * 8 + i);
      const JpegRowTarget::Row out = target_.Place(y);
      convert_(rowOf[0], rowOf[1], rowOf[2], out.red, out.green, out.blue, width_);
      target_.Written(y);
    }
  }

 private:
  struct Component {
    int H = 1, V = 1, hs = 1, vs = 1;
    const std::int32_t* quant = nullptr;
    double scaledQuant[64] = {};
    std::int64_t stride = 0;  // elements per band row
    std::unique_ptr<std::int32_t[]> band;
    std::unique_ptr<std::int32_t[]> wide;  // one band row replicated across
    std::unique_ptr<std::int32_t[]> unit;  // only for factors that do not divide
  };

  static void PlaceFlatBlock(std::int32_t* at, std::int64_t stride, std::int32_t sample) {
    for (int y = 0; y < 8; ++y, at += stride) std::fill_n(at, 8, sample);
  }

  // DecodeMCU's placement into the unit.
  void PlaceInUnit(Component& k, int v, int h, bool flat, const std::int32_t* samples) const {
    const int unitWidth = hmax_ * 8;
    const int vs = vmax_ / k.V;
    const int hs = hmax_ / k.H;
    std::int32_t* const base = k.unit.get() + (v * vs * 8) * unitWidth + h * hs * 8;
    for (int y = 0; y < vs * 8; ++y)
      for (int x = 0; x < hs * 8; ++x)
        base[y * unitWidth + x] = flat ? samples[0] : samples[(y / vs) * 8 + x / hs];
  }

  static void Replicate(const std::int32_t* src, int hs, std::int32_t* out, std::int64_t n) {
    if (hs == 2) {
      std::int64_t j = 0;
      for (; j + 2 <= n; j += 2) out[j] = out[j + 1] = src[j >> 1];
      if (j < n) out[j] = src[j >> 1];
      return;
    }
    for (std::int64_t j = 0; j < n; ++j) out[j] = src[j / hs];
  }

  JpegRowTarget& target_;
  int nf_;
  int hmax_, vmax_;
  std::int64_t columns_;
  std::int64_t width_;
  double level_;
  IdctDequantKernel idct_;
  BoundedIdctKernel bounded_;  // null where the machine lacks it
  RowConverter convert_;
  bool direct_ = true;
  bool halfChroma_ = false;
  Component comp_[3];
};

// The planes of Decode as a row target.
struct PlaneTarget final : JpegRowTarget {
  CJpegDecoder& d;
  explicit PlaneTarget(CJpegDecoder& decoder) : d(decoder) {}
  Row Place(std::int32_t y) noexcept override {
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(d.X);
    return {d.mRgbP[0].get() + at, d.mRgbP[1].get() + at, d.mRgbP[2].get() + at};
  }
};

}  // namespace

std::vector<jpegkernels::Variant<IdctKernel>> jpegkernels::IdctVariants() {
  std::vector<Variant<IdctKernel>> v{{"plain", IdctScalar}};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) v.push_back({"avx2", IdctAvx2});
  if (__builtin_cpu_supports("avx512f")) v.push_back({"avx512", IdctAvx512});
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) v.push_back({"avx2-bounded", IdctBoundedAvx2});
  if (BoundedIdctRuns()) v.push_back({"avx512-bounded", IdctBoundedAvx512});
#endif
  return v;
}

std::vector<jpegkernels::Variant<RowConverter>> jpegkernels::HalfChromaRowVariants() {
  std::vector<Variant<RowConverter>> v{{"plain", ConvertHalfChromaRowScalar}};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) v.push_back({"avx2", ConvertHalfChromaRowAvx2});
  if (__builtin_cpu_supports("avx512f")) v.push_back({"avx512", ConvertHalfChromaRowAvx512});
#endif
  return v;
}

std::vector<jpegkernels::Variant<RowConverter>> jpegkernels::ColourRowVariants() {
  std::vector<Variant<RowConverter>> v{{"plain", ConvertColourRowScalar}};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) v.push_back({"avx2", ConvertColourRowAvx2});
  if (__builtin_cpu_supports("avx512f")) v.push_back({"avx512", ConvertColourRowAvx512});
#endif
  return v;
}

void HuffmanTable::Release() {
  count = 0;
  sizes.reset();
  codes.reset();
  values.reset();
  maxLength = 0;
  std::fill(std::begin(minCode), std::end(minCode), 0);
  std::fill(std::begin(maxCode), std::end(maxCode), -1);
  std::fill(std::begin(valueOffset), std::end(valueOffset), 0);
  std::fill(std::begin(fast), std::end(fast), 0);
  std::fill(std::begin(acLookup), std::end(acLookup), kRunNone);
}

void HuffmanTable::BuildLookup() {
  maxLength = 0;
  std::fill(std::begin(minCode), std::end(minCode), 0);
  std::fill(std::begin(maxCode), std::end(maxCode), -1);
  std::fill(std::begin(valueOffset), std::end(valueOffset), 0);
  std::fill(std::begin(fast), std::end(fast), 0);
  std::fill(std::begin(acLookup), std::end(acLookup), kRunNone);
  for (int k = 0; k < count;) {
    const int len = sizes[k];
    const int first = k;
    while (k < count && sizes[k] == len) ++k;
    maxLength = len;
    // Codes of one length are consecutive; Annex C generation can run past
    // the length's range, and such codes can never match.
    const std::int64_t firstCode = codes[first];
    const std::int64_t lastFit = std::min<std::int64_t>(firstCode + (k - first) - 1, (std::int64_t{1} << len) - 1);
    if (firstCode > lastFit) continue;
    minCode[len] = static_cast<std::int32_t>(firstCode);
    maxCode[len] = static_cast<std::int32_t>(lastFit);
    valueOffset[len] = static_cast<std::int32_t>(first - firstCode);
    if (len <= kFastBits) {
      for (std::int64_t code = firstCode; code <= lastFit; ++code) {
        const int shift = kFastBits - len;
        const std::uint16_t entry =
            static_cast<std::uint16_t>((len << 8) | (values[first + (code - firstCode)] & 0xFF));
        for (std::int64_t i = code << shift; i < (code + 1) << shift; ++i) fast[i] = entry;
      }
    }
    if (len <= kRunBits) {
      for (std::int64_t code = firstCode; code <= lastFit; ++code) {
        const int rs = values[first + (code - firstCode)] & 0xFF;
        const int r = rs >> 4;
        const int s = rs & 15;
        // Symbols the decoder refuses stay out and meet their failure the
        // general way.
        if (s == 0 && rs != 0 && r != 15) continue;
        if (len + s > kRunBits) continue;
        const int spare = kRunBits - len - s;
        for (std::int64_t m = 0; m < (std::int64_t{1} << s); ++m) {
          std::uint64_t entry = static_cast<std::uint64_t>(len + s);
          if (rs == 0) {
            entry |= kRunEndOfBlock;
          } else {
            entry |= static_cast<std::uint64_t>(r) << 8;
            if (s != 0) {
              const std::int64_t value =
                  (m & (std::int64_t{1} << (s - 1))) != 0 ? m : m + 1 - (std::int64_t{1} << s);
              entry |= kRunStores | (static_cast<std::uint64_t>(value & 0xFFFF) << 16);
            }
          }
          const std::int64_t at = ((code << s) | m) << spare;
          std::fill_n(acLookup + at, std::int64_t{1} << spare, entry);
        }
      }
    }
  }
  // Pairs: behind a first symbol that stores a coefficient, the bits left
  // over may hold a whole second one that does too, or EOB.  The single-symbol
  // entry of those bits (shifted up, zeros after them) is that symbol when
  // its bits fit in the ones left over.
  std::uint64_t single[1 << kRunBits];
  std::copy(std::begin(acLookup), std::end(acLookup), std::begin(single));
  for (std::uint32_t i = 0; i < (1u << kRunBits); ++i) {
    const std::uint64_t e = single[i];
    const int first = static_cast<int>(e & 0x7F);
    if (e == kRunNone || (e & kRunStores) == 0 || first >= kRunBits) continue;
    const std::uint64_t e2 = single[(i << first) & ((1u << kRunBits) - 1)];
    const int second = static_cast<int>(e2 & 0x7F);
    if (e2 == kRunNone || (e2 & (kRunStores | kRunEndOfBlock)) == 0 || first + second > kRunBits) continue;
    acLookup[i] = (e & ~std::uint64_t{0x7F}) | static_cast<std::uint64_t>(first + second) | kRunSecond |
                  (static_cast<std::uint64_t>(first) << 32) | (((e2 >> 8) & 15) << 40) | ((e2 >> 16) << 48) |
                  ((e2 & kRunEndOfBlock) != 0 ? kRunSecondEnds : 0);
  }
}

int CJpegDecoder::AnalysisHeader(const std::uint8_t* data, std::size_t size) {
  try {
    // Offsets in error values are 32-bit.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw EDataFormatError{0, "AnalysisHeader:file size"};
    reader.reset(new (std::nothrow) CJpegStream(data, size));
    if (!reader) throw EMemoryError{1, "AnalysisHeader:reader"};
    state = 0;
    while (NextMarker() != 0xD8) {
    }
    state = 1;
    while ((flags & kFlagSOS) == 0) {
      flags |= AnalysisSegment();
      if (state == 0) break;
    }
    return 0;
  } catch (const EMemoryError&) {
    return -1;
  } catch (const EBufferError&) {
    return -2;
  } catch (const EDataFormatError&) {
    return -2;
  } catch (const EIndexError&) {
    return -2;
  } catch (const ENotSupported&) {
    return -2;
  }
}

int CJpegDecoder::NextMarker() {
  for (;;) {
    if (reader->GetByte() != 0xFF) continue;
    const std::uint8_t b = reader->GetByte();
    if (b == 0x00) continue;
    return (b >= 0x03 && b <= 0xBF) ? 0xFF : b;
  }
}

std::uint32_t CJpegDecoder::AnalysisSegment() {
  const int marker = NextMarker();
  switch (marker) {
    case 0xC0:
      reader->GetWord();
      AnalysisSOF();
      return 0;
    case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
    case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
    case 0xDE: case 0xDF:
      throw ENotSupported{marker, reader->Position()};
    case 0xC4:
      AnalysisDHT(static_cast<std::int32_t>(reader->GetWord()) - 2);
      return kFlagDHT;
    case 0xDB:
      AnalysisDQT(static_cast<std::int32_t>(reader->GetWord()) - 2);
      return kFlagDQT;
    case 0xDA:
      reader->GetWord();
      AnalysisScan();
      return kFlagSOS;
    case 0xD9:
      state = 0;
      return 0;
    case 0xDC:
      reader->GetWord();
      Y = reader->GetWord();
      return 0;
    case 0xDD:
      reader->GetWord();
      restartInterval = reader->GetWord();
      return 0;
    case 0xE0:
      AnalysisAPP0();
      return 0;
    case 0xFE: {
      const std::int32_t n = static_cast<std::int32_t>(reader->GetWord()) - 2;
      if (n < 0) throw EBufferError{"CopyByte"};
      std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<std::size_t>(n) + 1]);
      if (!text) throw EMemoryError{static_cast<std::uint32_t>(n) + 1, "AnalysisSegment:COM"};
      reader->CopyByte(text.get(), n);
      text[n] = '\0';
      comment = std::move(text);
      return kFlagCOM;
    }
    default:
      if (marker >= 0xE1 && marker <= 0xEF) {
        reader->SkipByte(static_cast<std::int32_t>(reader->GetWord()) - 2);
        return 0;
      }
      throw EDataFormatError{reader->Position() - 1, "Marker error"};
  }
}

void CJpegDecoder::AnalysisAPP0() {
  const std::int32_t n = static_cast<std::int32_t>(reader->GetWord()) - 2;
  if (n < 5) {
    reader->SkipByte(n);
    return;
  }
  char id[5];
  reader->CopyByte(id, 5);
  id[4] = '\0';
  // The skips below are relative to what was read, so a segment shorter
  // than its fields moves back to the segment's own end.
  if (std::strcmp(id, "JFIF") == 0) {
    jfifKind = 1;
    AnalysisJFIF();
    reader->SkipByte(n - 14);
  } else if (std::strcmp(id, "JFXX") == 0) {
    jfifKind = 2;
    jfxxExtension = reader->GetByte();
    reader->SkipByte(n - 6);
  } else {
    reader->SkipByte(n - 5);
  }
}

void CJpegDecoder::AnalysisJFIF() {
  jfifVersionMajor = reader->GetByte();
  jfifVersionMinor = reader->GetByte();
  jfifUnits = reader->GetByte();
  jfifXDensity = reader->GetWord();
  jfifYDensity = reader->GetWord();
  jfifThumbWidth = reader->GetByte();
  jfifThumbHeight = reader->GetByte();
  flags |= kFlagJFIF;
}

void CJpegDecoder::AnalysisSOF() {
  P = reader->GetByte();
  Y = reader->GetWord();
  X = reader->GetWord();
  Nf = reader->GetByte();
  if (Nf != 1 && Nf != 3) throw ENotSupported{0xC0, reader->Position()};
  Hmax = 0;
  Vmax = 0;
  for (int c = 0; c < Nf; ++c) {
    frame[c].id = reader->GetByte();
    const std::uint8_t hv = reader->GetByte();
    frame[c].H = hv >> 4;
    frame[c].V = hv & 15;
    frame[c].Tq = reader->GetByte();
    Hmax = std::max<std::int8_t>(Hmax, static_cast<std::int8_t>(frame[c].H));
    Vmax = std::max<std::int8_t>(Vmax, static_cast<std::int8_t>(frame[c].V));
  }
}

void CJpegDecoder::AnalysisDHT(std::int32_t length) {
  if (!reader->More()) throw EDataFormatError{0, "AnalysisDHT:DHT Length"};
  const std::int64_t end = std::int64_t{reader->Position()} + length;
  while (reader->Position() < end) {
    const std::uint8_t tcth = reader->GetByte();
    const int Tc = tcth >> 4;
    const int Th = tcth & 15;
    if (Tc > 1) throw EDataFormatError{reader->Position() - 1, "AnalysisDHT:Tc"};
    if (Th > 3) throw EDataFormatError{reader->Position() - 1, "AnalysisDHT:Th"};
    int BITS[17] = {};
    std::int32_t count = 0;
    for (int len = 1; len <= 16; ++len) {
      BITS[len] = reader->GetByte();
      count += BITS[len];
    }
    HuffmanTable& t = huffman[Tc][Th];
    t.Release();
    const std::size_t n = static_cast<std::size_t>(count);
    std::unique_ptr<std::int32_t[]> sizes(new (std::nothrow) std::int32_t[n]());
    if (!sizes) throw EMemoryError{static_cast<std::uint32_t>(count), "AnalysisDHT:Huffman Size-T"};
    std::unique_ptr<std::int32_t[]> codes(new (std::nothrow) std::int32_t[n]());
    if (!codes) throw EMemoryError{static_cast<std::uint32_t>(count), "AnalysisDHT:Huffman Code-T"};
    std::unique_ptr<std::int32_t[]> values(new (std::nothrow) std::int32_t[n]());
    if (!values) throw EMemoryError{static_cast<std::uint32_t>(count), "AnalysisDHT:Huffman Value-T"};

    std::int32_t index = 0;
    for (int len = 1; len <= 16; ++len) {
      for (int i = 0; i < BITS[len]; ++i) {
        if (index >= count) throw EIndexError{count, index, "AnalysisDHT:Size Table Index over"};
        sizes[index++] = len;
      }
    }
    // Canonical codes, T.81 Annex C.2.
    if (count > 0) {
      std::int32_t code = 0;
      std::int32_t si = sizes[0];
      std::int32_t k = 0;
      while (k < count) {
        while (k < count && sizes[k] == si) {
          codes[k++] = code;
          ++code;
        }
        if (k >= count) break;
        do {
          code <<= 1;
          ++si;
        } while (si < sizes[k]);
      }
    }
    for (std::int32_t i = 0; i < count; ++i) values[i] = reader->GetByte();

    // The table is defined only once it is whole.
    t.sizes = std::move(sizes);
    t.codes = std::move(codes);
    t.values = std::move(values);
    t.count = count;
    t.BuildLookup();
  }
}

void CJpegDecoder::AnalysisDQT(std::int32_t length) {
  const std::int64_t end = std::int64_t{reader->Position()} + length;
  do {
    const std::uint8_t pqtq = reader->GetByte();
    std::int32_t* table = quant[pqtq & 3];
    if ((pqtq >> 4) == 0) {
      for (int i = 0; i < 64; ++i) table[kZigzag[i]] = reader->GetByte();
    } else {
      for (int i = 0; i < 64; ++i) table[kZigzag[i]] = reader->GetWord();
    }
  } while (reader->Position() < end);
}

void CJpegDecoder::AnalysisScan() {
  Ns = reader->GetByte();
  // Only three scan components have room; more cannot belong to a frame of
  // at most three.
  if (Ns > 3) throw EIndexError{3, Ns, "AnalysisScan:Ns Over"};
  for (int i = 0; i < Ns; ++i) {
    scan[i].selector = reader->GetByte();
    const std::uint8_t tdta = reader->GetByte();
    const int Td = tdta >> 4;
    const int Ta = tdta & 15;
    if (Td > 2) throw EIndexError{2, Td, "AnalysisScan:Td Over"};
    if (Ta > 2) throw EIndexError{2, Ta, "AnalysisScan:Ta Over"};
    scan[i].Td = static_cast<std::uint8_t>(Td);
    scan[i].Ta = static_cast<std::uint8_t>(Ta);
  }
  Ss = reader->GetByte();
  Se = reader->GetByte();
  const std::uint8_t ahal = reader->GetByte();
  Ah = ahal >> 4;
  Al = ahal & 15;
}

int CJpegDecoder::Decode() {
  if ((flags & (kFlagDHT | kFlagDQT | kFlagSOS)) == 0) return -2;
  UnitRelease releaseUnits{*this};
  int result = -1;
  try {
    CheckFrameAndScan();
    const McuGrid grid = MeasureMcuGrid();
    AllocatePlanes(grid);
    PlaneTarget planes{*this};
    DecodeScan(grid, planes);
    ClearPastMcuGrid(grid);
    return 0;
  } catch (const EMemoryError&) {
    result = -1;
  } catch (const EIndexError&) {
    result = -1;
  } catch (const EBufferError&) {
    result = -1;
  } catch (const EDataFormatError&) {
    result = -2;
  } catch (const ENotSupported&) {
    result = -2;
  }
  // The one way out of a failed decode: no half-made picture is left.
  ReleasePlanes();
  return result;
}

int CJpegDecoder::DecodeRows(JpegRowTarget& target) {
  if ((flags & (kFlagDHT | kFlagDQT | kFlagSOS)) == 0) return -2;
  UnitRelease releaseUnits{*this};
  try {
    CheckFrameAndScan();
    const McuGrid grid = MeasureMcuGrid();
    // The same picture size limit as with planes, so that both ways accept
    // the same files.
    if (3 * grid.planeBytes > kMaxPlaneBytes)
      throw EMemoryError{static_cast<std::uint32_t>(std::min<std::int64_t>(grid.planeBytes, 0xFFFFFFFF)),
                         kPlaneNames[0]};
    DecodeScan(grid, target);
    return 0;
  } catch (const EMemoryError&) {
    return -1;
  } catch (const EIndexError&) {
    return -1;
  } catch (const EBufferError&) {
    return -1;
  } catch (const EDataFormatError&) {
    return -2;
  } catch (const ENotSupported&) {
    return -2;
  }
}

void CJpegDecoder::CheckFrameAndScan() {
  // Checks of values that would otherwise lead outside the records.
  if (!reader) throw EDataFormatError{0, "Decode:no data"};
  if ((flags & kFlagSOS) == 0) throw EDataFormatError{reader->Position(), "Decode:no scan"};
  if (Nf != 1 && Nf != 3) throw EDataFormatError{0, "Decode:no frame"};
  if (X <= 0 || Y <= 0) throw EDataFormatError{0, "Decode:picture size"};
  // Only the first scan is decoded, and its components are taken as the
  // frame's: a first scan that codes fewer of them (a non-interleaved
  // file) would come out as a wrong picture, so it is refused.
  if (Ns != Nf) throw EDataFormatError{reader->Position(), "Decode:scan components"};
  if (Nf == 1) {
    // A single component is always coded one block per MCU (T.81
    // A.2.2), whatever sampling factors the frame names.
    frame[0].H = 1;
    frame[0].V = 1;
    Hmax = 1;
    Vmax = 1;
  }
  for (int c = 0; c < Nf; ++c) {
    if (frame[c].H == 0 || frame[c].V == 0) throw EDataFormatError{0, "Decode:sampling factor"};
    if (frame[c].Tq > 3) throw EIndexError{3, frame[c].Tq, "Decode:Tq Over"};
  }
}

CJpegDecoder::McuGrid CJpegDecoder::MeasureMcuGrid() const {
  McuGrid grid;
  const std::int64_t blocksAcross = (std::int64_t{X} + 7) / 8;
  const std::int64_t blocksDown = (std::int64_t{Y} + 7) / 8;
  grid.columns = (blocksAcross + Hmax - 1) / Hmax;
  grid.rows = (blocksDown + Vmax - 1) / Vmax;
  grid.planeBytes = std::int64_t{Vmax} * Hmax * grid.rows * grid.columns * 64;
  return grid;
}

void CJpegDecoder::AllocatePlanes(const McuGrid& grid) {
  const std::uint32_t reportedBytes =
      static_cast<std::uint32_t>(std::min<std::int64_t>(grid.planeBytes, std::numeric_limits<std::uint32_t>::max()));
  if (3 * grid.planeBytes > kMaxPlaneBytes) throw EMemoryError{reportedBytes, kPlaneNames[0]};
  for (int i = 0; i < 3; ++i) {
    const auto bytes = static_cast<std::size_t>(grid.planeBytes);
    mRgbP[i] = {largeblock::Allocate(bytes), largeblock::Deleter{bytes}};
    if (!mRgbP[i]) throw EMemoryError{reportedBytes, kPlaneNames[i]};
  }
  planeSize = static_cast<std::size_t>(grid.planeBytes);
}

void CJpegDecoder::AllocateUnits() {
  const std::size_t unitElements = static_cast<std::size_t>(Hmax) * Vmax * 64;
  for (int i = 0; i < 3; ++i) {
    unit[i].reset(new (std::nothrow) std::int32_t[unitElements]);
    if (!unit[i]) throw EMemoryError{static_cast<std::uint32_t>(unitElements), kUnitNames[i]};
    std::fill_n(unit[i].get(), unitElements, i == 0 ? 0 : 128);
  }
}

void CJpegDecoder::DecodeScan(const McuGrid& grid, JpegRowTarget& target) {
  std::int64_t blocksPerMcu = 0;
  for (int c = 0; c < Nf; ++c) blocksPerMcu += std::int64_t{frame[c].H} * frame[c].V;
  const std::int64_t blocksPerRow = grid.columns * blocksPerMcu;
  McuRowFinisher finisher(*this, grid, target);
  // Sampling factors far beyond what encoders write (up to 15 x 15 for
  // each component) make an MCU row of a wide picture hundreds of
  // thousands of blocks; such a picture keeps to one row in hand and to
  // one thread.
  constexpr std::int64_t kMaxThreadedStoreBytes = std::int64_t{64} << 20;
  const std::int64_t rowStoreBytes = blocksPerRow * (64 * std::int64_t{sizeof(std::int32_t)} + 8);
  // Rows in hand besides the one being decoded let either side run on
  // while the other meets a slow row; the finishing thread, once it has
  // caught up, sleeps until kBatch rows are waiting.
  constexpr std::int64_t kSlots = 3;
  constexpr std::int64_t kBatch = 2;
  const bool threaded = grid.rows >= 3 && X * grid.rows * Vmax * 8 >= threadFromPixels &&
                        kSlots * rowStoreBytes <= kMaxThreadedStoreBytes;
  const std::int64_t slots = threaded ? kSlots : 1;
  CoefficientStore store(blocksPerRow, slots);
  JpegRowQueue queue(slots, kBatch);
  std::thread worker;
  if (threaded) {
    try {
      worker = std::thread([&] {
        for (std::int64_t row; (row = queue.Next()) >= 0; queue.Finished())
          finisher.Finish(row, store.Coefs(row % slots), store.Masks(row % slots));
      });
    } catch (const std::system_error&) {
      // No second thread to be had: the rows are finished here instead.
    }
  }
  // Whichever way this function is left, the worker is gone before the
  // store, the finisher and the caller's target are.
  struct Join {
    JpegRowQueue& queue;
    std::thread& worker;
    bool complete = false;  // every row published; otherwise the rest is dropped
    ~Join() {
      if (!worker.joinable()) return;
      if (complete)
        queue.Close();
      else
        queue.Abort();
      worker.join();
    }
  } join{queue, worker};

  std::fill(std::begin(dcPredictor), std::end(dcPredictor), 0);
  std::int32_t restartCounter = 0;
  const RowDecoder decodeRow = ChooseRowDecoder();
  for (std::int64_t row = 0; row < grid.rows; ++row) {
    const std::int64_t slot = row % slots;
    if (worker.joinable()) queue.WaitForSlot(row);
    std::uint64_t* masks = store.Masks(slot);
    std::int32_t* coefs = store.Coefs(slot);
    decodeRow(*this, grid.columns, coefs, masks, restartCounter);
    if (worker.joinable())
      queue.Publish(row);
    else
      finisher.Finish(row, coefs, masks);
  }
  join.complete = true;
}

void CJpegDecoder::ClearPastMcuGrid(const McuGrid& grid) {
  // Disconvert wrote every row of the MCU grid; what lies past it in the
  // allocation is never part of the picture.
  const std::size_t written = static_cast<std::size_t>(X) * static_cast<std::size_t>(grid.rows * Vmax * 8);
  for (auto& plane : mRgbP) std::fill(plane.get() + written, plane.get() + planeSize, 0);
}

void CJpegDecoder::ReleasePlanes() {
  for (auto& plane : mRgbP) plane.reset();
  planeSize = 0;
}

void CJpegDecoder::DecodeMCU() {
  const int unitWidth = Hmax * 8;
  for (int c = 0; c < Nf; ++c) {
    const int H = frame[c].H;
    const int V = frame[c].V;
    const int vs = Vmax / V;
    const int hs = Hmax / H;
    std::int32_t* const u = unit[c].get();
    for (int v = 0; v < V; ++v) {
      for (int h = 0; h < H; ++h) {
        DecodeHuffman(c);
        DequantizeNonZero(c);
        const bool flat = InverseDctNonZero();
        // Each block covers hs x vs times its own size in the unit, so the
        // next block of the component starts that much further on.
        std::int32_t* const base = u + (v * vs * 8) * unitWidth + h * hs * 8;
        if (flat) {
          for (int y = 0; y < vs * 8; ++y) std::fill_n(base + y * unitWidth, hs * 8, samples[0]);
        } else if (hs == 1 && vs == 1) {
          for (int y = 0; y < 8; ++y) std::memcpy(base + y * unitWidth, samples + 8 * y, 8 * sizeof(std::int32_t));
        } else {
          for (int y8 = 0; y8 < 8; ++y8) {
            std::int32_t* const first = base + y8 * vs * unitWidth;
            for (int x8 = 0; x8 < 8; ++x8) std::fill_n(first + x8 * hs, hs, samples[8 * y8 + x8]);
            for (int k = 1; k < vs; ++k)
              std::memcpy(first + k * unitWidth, first, static_cast<std::size_t>(hs) * 8 * sizeof(std::int32_t));
          }
        }
      }
    }
  }
}

std::int32_t CJpegDecoder::Decode1HuffmanCode(int c, int tableClass) {
  const HuffmanTable& t = huffman[tableClass][tableClass == 0 ? scan[c].Td : scan[c].Ta];
  CJpegStream& r = *reader;
  if (t.count == 0) throw EDataFormatError{r.Position(), "Decode1HuffmanCode:length over"};
  r.FillBits();
  const std::uint32_t look = r.Peek16();
  const int available = r.CachedBits();
  int length = 0;
  std::int32_t symbol = 0;
  const std::uint16_t entry = t.fast[look >> (16 - HuffmanTable::kFastBits)];
  if (entry != 0) {
    length = entry >> 8;
    symbol = entry & 0xFF;
  } else {
    for (int len = HuffmanTable::kFastBits + 1; len <= t.maxLength; ++len) {
      const std::int32_t code = static_cast<std::int32_t>(look >> (16 - len));
      if (code <= t.maxCode[len] && code >= t.minCode[len]) {
        length = len;
        symbol = t.values[t.valueOffset[len] + code];
        break;
      }
    }
  }
  // Read one bit at a time, the code would have run into the marker (or
  // the end) before it matched or before every length was tried.
  if ((length == 0 ? t.maxLength : length) > available) {
    r.SkipBits(available);
    return r.GetBits(1);
  }
  if (length == 0) throw EDataFormatError{r.Position(), "Decode1HuffmanCode:length over"};
  r.SkipBits(length);
  return symbol;
}

void CJpegDecoder::DecodeHuffman(int c) {
  std::fill(std::begin(block), std::end(block), 0);
  blockMask = DecodeBlock(c, block);
}

namespace {

// DecodeBlock's work, made once for every machine and once more with the
// bit-manipulation instructions whose shifts take one cycle: the table
// lookups of a block form one long chain of shifts and loads.
[[gnu::always_inline]] inline std::uint64_t DecodeBlockIn(CJpegDecoder& d, int c, std::int32_t* coefOut,
                                                          CJpegStream::Cache& cache) {
  // coef never overlaps the reader or the decoder (it is block or a
  // coefficient store); the bit cache lives in locals, handed back to the
  // reader before anything else reads it.
  std::int32_t* __restrict const coef = coefOut;
  CJpegStream& r = *d.reader;
  const HuffmanTable& dcTable = d.huffman[0][d.scan[c].Td];
  const HuffmanTable& acTable = d.huffman[1][d.scan[c].Ta];
  constexpr int kShift = 64 - HuffmanTable::kFastBits;
  constexpr int kRunShift = 64 - HuffmanTable::kRunBits;

  // Where the code and its magnitude bits are all in the cache, both come
  // from one look at the next bits; otherwise the code is decoded the
  // general way, which also handles markers and the end of the data.
  if (cache.count < 32) r.Fill(cache);
  std::int32_t t;
  std::int32_t diff = 0;
  // An undefined table's lookup is all zeros, which sends it the general way.
  const std::uint16_t entry = dcTable.fast[cache.bits >> kShift];
  if (entry != 0 && (entry & 0xFF) <= 16 && (entry >> 8) + (entry & 0xFF) <= cache.count) {
    const int length = entry >> 8;
    t = entry & 0xFF;
    if (t > 0) diff = Extend(static_cast<std::int32_t>((cache.bits << length) >> (64 - t)), t);
    cache.bits <<= length + t;
    cache.count -= length + t;
  } else {
    r.Store(cache, false);
    t = d.Decode1HuffmanCode(c, 0);
    if (t < 0) ThrowMarkerInData(r);
    if (t > 0) {
      if (t > 30) throw EDataFormatError{r.Position(), "DecodeHuffman:wrong Huffman value"};
      diff = ReceiveExtend(r, t);
    }
    cache = r.Load();
  }
  // A hostile stream can push the predictor past 32 bits; it wraps.
  d.dcPredictor[c] = static_cast<std::int32_t>(static_cast<std::uint32_t>(d.dcPredictor[c]) +
                                             static_cast<std::uint32_t>(diff));
  coef[0] = d.dcPredictor[c];
  std::uint64_t mask = coef[0] != 0 ? 1 : 0;

  const std::uint64_t* lookup = acTable.acLookup;
  // One register for the table's address: formed from the decoder's
  // address and the table number, it would cost every lookup an addition.
  asm("" : "+r"(lookup));
  for (int k = 1; k <= 63;) {
    if (cache.count < 16) r.Fill(cache);
    const std::uint64_t e = lookup[cache.bits >> kRunShift];
    const int length = static_cast<int>(e & 0x7F);
    if (length <= cache.count) {
      // One or two whole symbols with their magnitude bits.  The shift
      // takes the entry's low six bits, which are the length here; on
      // x86-64 that is the shift instruction's own masking, so the next
      // lookup waits only for the load and the shift.
      const CJpegStream::Cache before = cache;
      cache.bits <<= (e & 63);
      cache.count -= length;
      if ((e & HuffmanTable::kRunEndOfBlock) != 0) break;
      const int run = static_cast<int>((e >> 8) & 15);
      if (k + run > 63) {
        r.Store(cache, true);
        throw EDataFormatError{r.Position(), "DecodeHuffman:wrong Run length"};
      }
      k += run;
      // Stored whether the symbol stores or not: a run of sixteen zeros
      // carries the value 0, and only the mask says which entries count.
      // Branches here would follow the data and be mispredicted often.
      const int n = kZigzag[k];
      coef[n] = static_cast<std::int16_t>(e >> 16);
      mask |= ((e >> 12) & 1) << n;
      ++k;
      const std::uint64_t second = (e >> 7) & 1;
      if (k > 63) {
        if (second != 0) {
          // The block is full after the first: the second symbol's bits
          // belong to the next block.
          const int firstLength = static_cast<int>((e >> 32) & 63);
          cache.bits = before.bits << firstLength;
          cache.count = before.count - firstLength;
        }
        break;
      }
      if ((e & HuffmanTable::kRunSecondEnds) != 0) break;
      // The second symbol, stored the same way: an entry without one has
      // run and value 0, which writes 0 into the next entry, masked out,
      // and leaves k where it is.
      const int run2 = static_cast<int>((e >> 40) & 15);
      if (k + run2 > 63) {
        r.Store(cache, true);
        throw EDataFormatError{r.Position(), "DecodeHuffman:wrong Run length"};
      }
      k += run2;
      const int n2 = kZigzag[k];
      coef[n2] = static_cast<std::int16_t>(e >> 48);
      mask |= second << n2;
      k += static_cast<int>(second);
      continue;
    }
    // A short code with more magnitude bits: both from the cache.
    std::int32_t rs = -1;
    std::int32_t value = 0;
    const std::uint16_t f = acTable.fast[cache.bits >> kShift];
    if (f != 0) {
      const int codeLength = f >> 8;
      const int s = f & 15;
      if (codeLength + s > cache.count) r.Fill(cache);
      if (codeLength + s <= cache.count) {
        rs = f & 0xFF;
        if (s != 0) value = Extend(static_cast<std::int32_t>((cache.bits << codeLength) >> (64 - s)), s);
        cache.bits <<= codeLength + s;
        cache.count -= codeLength + s;
      }
    }
    r.Store(cache, rs >= 0);
    // Anything else: a long code, a marker or the end, one symbol the
    // general way.
    const bool general = rs < 0;
    if (general) rs = d.Decode1HuffmanCode(c, 1);
    if (rs == 0) {
      cache = r.Load();
      break;
    }
    if (rs < 0) ThrowMarkerInData(r);
    const int run = rs >> 4;
    const int s = rs & 15;
    if (s == 0 && run != 15) throw EDataFormatError{r.Position(), "DecodeHuffman:wrong Huffman value"};
    if (k + run > 63) throw EDataFormatError{r.Position(), "DecodeHuffman:wrong Run length"};
    k += run;
    if (s != 0) {
      coef[kZigzag[k]] = general ? ReceiveExtend(r, s) : value;
      mask |= std::uint64_t{1} << kZigzag[k];
    }
    ++k;
    cache = r.Load();
  }
  return mask;
}

// One MCU row: the blocks of every MCU in order, each block's coefficients
// and mask into the next place of coefs and masks, and the restart markers
// between intervals.  The bit cache stays in registers for the whole row.
[[gnu::always_inline]] inline void DecodeMcuRowIn(CJpegDecoder& d, std::int64_t columns, std::int32_t* coefs,
                                                  std::uint64_t* masks, std::int32_t& restartCounter) {
  CJpegStream& r = *d.reader;
  CJpegStream::Cache cache = r.Load();
  std::int64_t b = 0;
  for (std::int64_t column = 0; column < columns; ++column) {
    for (int c = 0; c < d.Nf; ++c) {
      const int blocks = d.frame[c].H * d.frame[c].V;
      for (int k = 0; k < blocks; ++k, ++b) masks[b] = DecodeBlockIn(d, c, coefs + 64 * b, cache);
    }
    if (d.restartInterval != 0 && ++restartCounter == d.restartInterval) {
      restartCounter = 0;
      r.Store(cache, true);
      const int marker = d.NextMarker();
      if (marker >= 0xD0 && marker <= 0xD7) std::fill(std::begin(d.dcPredictor), std::end(d.dcPredictor), 0);
      cache = r.Load();
    }
  }
  r.Store(cache, true);
}

void DecodeMcuRowPlain(CJpegDecoder& d, std::int64_t columns, std::int32_t* coefs, std::uint64_t* masks,
                       std::int32_t& restartCounter) {
  DecodeMcuRowIn(d, columns, coefs, masks, restartCounter);
}

#if defined(__x86_64__)
__attribute__((target("bmi,bmi2"))) void DecodeMcuRowBmi2(CJpegDecoder& d, std::int64_t columns,
                                                          std::int32_t* coefs, std::uint64_t* masks,
                                                          std::int32_t& restartCounter) {
  DecodeMcuRowIn(d, columns, coefs, masks, restartCounter);
}
#endif

RowDecoder ChooseRowDecoder() {
#if defined(__x86_64__)
  static const RowDecoder chosen = __builtin_cpu_supports("bmi2") ? DecodeMcuRowBmi2 : DecodeMcuRowPlain;
  return chosen;
#else
  return DecodeMcuRowPlain;
#endif
}

}  // namespace

std::uint64_t CJpegDecoder::DecodeBlock(int c, std::int32_t* coef) {
  CJpegStream::Cache cache = reader->Load();
  const std::uint64_t mask = DecodeBlockIn(*this, c, coef, cache);
  reader->Store(cache, true);
  return mask;
}

void CJpegDecoder::Dequantize(int c) {
  blockMask = NonZeroMask(block);
  DequantizeNonZero(c);
}

void CJpegDecoder::DequantizeNonZero(int c) {
  const std::int32_t* table = quant[frame[c].Tq & 3];
  for (std::uint64_t m = blockMask; m != 0; m &= m - 1) {
    const int n = __builtin_ctzll(m);
    block[n] = SaturateToInt32(std::int64_t{block[n]} * table[n]);
  }
}

void CJpegDecoder::InverseDCT() {
  blockMask = NonZeroMask(block);
  InverseDctNonZero();
}

bool CJpegDecoder::InverseDctNonZero() {
  const double level = P == 8 ? 128.0 : 2048.0;
  if ((blockMask & ~std::uint64_t{1}) == 0) {
    // Only the DC term: every sum is C0^2 * F(0,0) * 1.0 * 1.0.
    const std::int32_t s = TruncateToInt32(level + 0.25 * (C0Squared() * static_cast<double>(block[0])));
    std::fill(std::begin(samples), std::end(samples), s);
    return true;
  }
  ChooseIdctKernel()(block, blockMask, level, samples);
  return false;
}

void CJpegDecoder::Disconvert(std::int32_t column, std::int32_t row) {
  const std::int64_t unitWidth = Hmax * 8;
  const std::int64_t unitHeight = Vmax * 8;
  const std::int64_t x0 = column * unitWidth;
  const std::int64_t y0 = row * unitHeight;
  const std::int64_t width = std::min<std::int64_t>(unitWidth, X - x0);
  if (width <= 0) return;
  const RowConverter convert = Nf == 1 ? ConvertGreyRow : ColourRowConverter();
  for (std::int64_t i = 0; i < unitHeight; ++i) {
    const std::size_t out = static_cast<std::size_t>((y0 + i) * X + x0);
    const std::int64_t k = i * unitWidth;
    convert(unit[0].get() + k, unit[1].get() + k, unit[2].get() + k, mRgbP[0].get() + out, mRgbP[1].get() + out,
            mRgbP[2].get() + out, width);
  }
}

void CJpegDecoder::ReleaseTables() {
  for (auto& byClass : huffman)
    for (auto& t : byClass) t.Release();
  comment.reset();
  reader.reset();
}
