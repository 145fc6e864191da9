#include "import/FaceCut.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "import/DIB.h"

namespace kaocg_import {
namespace {

// One face pixel's share of a picture row or column.
struct Share {
  int index;            // picture column or row, inside the cut
  std::uint64_t weight; // overlap in units of 1 / (face side) picture pixels
};

// For each of n face pixels along a side, the picture pixels of the cut's
// span (length picture pixels) it covers and by how much. Measured in units
// of 1/n picture pixels, face pixel i covers [i·length, (i+1)·length) and
// picture pixel k covers [k·n, (k+1)·n); the weights of one face pixel add
// up to length.
std::vector<std::vector<Share>> Shares(int length, int n) {
  std::vector<std::vector<Share>> shares(static_cast<std::size_t>(n));
  const std::int64_t L = length, N = n;
  for (std::int64_t i = 0; i < N; ++i) {
    const std::int64_t from = i * L, to = (i + 1) * L;
    for (std::int64_t k = from / N; k < L && k * N < to; ++k) {
      const std::int64_t overlap = std::min(to, (k + 1) * N) - std::max(from, k * N);
      if (overlap > 0) shares[static_cast<std::size_t>(i)].push_back({static_cast<int>(k), static_cast<std::uint64_t>(overlap)});
    }
  }
  return shares;
}

}  // namespace

CutRect CentredCut(int width, int height, int aspectWidth, int aspectHeight) {
  if (width <= 0 || height <= 0 || aspectWidth <= 0 || aspectHeight <= 0) return {};
  const int g = std::gcd(aspectWidth, aspectHeight);
  const int aw = aspectWidth / g, ah = aspectHeight / g;
  const int k = std::min(width / aw, height / ah);
  if (k == 0) return {};
  const int w = k * aw, h = k * ah;
  return {(width - w) / 2, (height - h) / 2, w, h};
}

bool ScaleByAreaAverage(const CDIB& picture, const CutRect& cut, int width, int height, CDIB& face) {
  if (picture.GetBitCount() != 24 || cut.width <= 0 || cut.height <= 0 || width <= 0 || height <= 0 ||
      cut.left < 0 || cut.top < 0 || cut.width > picture.GetWidth() - cut.left ||
      cut.height > picture.GetHeight() - cut.top)
    return false;
  const std::vector<std::vector<Share>> columns = Shares(cut.width, width);
  const std::vector<std::vector<Share>> rows = Shares(cut.height, height);

  CDIB result;
  if (!result.Create(width, height, nullptr, 24)) return false;
  const std::uint64_t area = static_cast<std::uint64_t>(cut.width) * static_cast<std::uint64_t>(cut.height);
  const std::size_t rowValues = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint64_t> rowSums(rowValues), totals(rowValues);
  for (int y = 0; y < height; ++y) {
    std::fill(totals.begin(), totals.end(), 0);
    for (const Share& r : rows[static_cast<std::size_t>(y)]) {
      // The picture row's weighted sums for every face column, then weighted
      // by the row's share.
      std::fill(rowSums.begin(), rowSums.end(), 0);
      const std::uint8_t* row = picture.GetPixelAddress(cut.left, cut.top + r.index);
      for (int x = 0; x < width; ++x) {
        std::uint64_t* sum = &rowSums[static_cast<std::size_t>(x) * 3];
        for (const Share& s : columns[static_cast<std::size_t>(x)]) {
          const std::uint8_t* p = row + static_cast<std::size_t>(s.index) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += s.weight * p[c];
        }
      }
      for (std::size_t i = 0; i < rowValues; ++i) totals[i] += r.weight * rowSums[i];
    }
    std::uint8_t* out = result.GetPixelAddress(0, y);
    for (std::size_t i = 0; i < rowValues; ++i) out[i] = static_cast<std::uint8_t>((totals[i] + area / 2) / area);
  }
  return face.Copy(result);
}

}  // namespace kaocg_import
