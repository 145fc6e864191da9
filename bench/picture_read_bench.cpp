// The import's read of a chosen file against the reader of its format
// called directly, on the same bytes in the same run: the format is told by
// its content before the reader runs, and that telling must cost nothing
// measurable for the formats the editor always read (BMP, PNG, baseline
// JPEG). Compare each Through/ time with its Direct/ twin.
// The JPEG is made by cjpeg at start (skipped without it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "import/PictureReader.h"
#include "import/PngFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kWidth = 2000, kHeight = 1500;

Bytes Pixels() {
  Bytes rgb(std::size_t{kWidth} * kHeight * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>((i * 7) ^ (i / 6001));
  return rgb;
}

Bytes Bmp() {
  const std::uint32_t stride = (kWidth * 3 + 3) & ~3u;
  Bytes b(54 + std::size_t{stride} * kHeight);
  b[0] = 'B', b[1] = 'M';
  dib::PutLe32(&b[2], static_cast<std::uint32_t>(b.size()));
  dib::PutLe32(&b[10], 54);
  dib::PutLe32(&b[14], 40);
  dib::PutLe32(&b[18], kWidth);
  dib::PutLe32(&b[22], kHeight);
  dib::PutLe16(&b[26], 1);
  dib::PutLe16(&b[28], 24);
  const Bytes rgb = Pixels();
  std::copy(rgb.begin(), rgb.end(), b.begin() + 54);
  return b;
}

Bytes Png() {
  Bytes out;
  const Bytes rgb = Pixels();
  pngfile::Encode(rgb.data(), kWidth, kHeight, pngfile::Layout::kRgb, out);
  return out;
}

Bytes Jpeg() {
  const std::string ppm = "/tmp/kaocg-picture-read-bench.ppm", jpg = "/tmp/kaocg-picture-read-bench.jpg";
  {
    std::ofstream f(ppm, std::ios::binary);
    f << "P6\n" << kWidth << " " << kHeight << "\n255\n";
    const Bytes rgb = Pixels();
    f.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  }
  Bytes out;
  if (std::system(("cjpeg -quality 85 " + ppm + " > " + jpg + " 2>/dev/null").c_str()) == 0) {
    std::ifstream f(jpg, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(f), {});
  }
  std::remove(ppm.c_str());
  std::remove(jpg.c_str());
  return out;
}

using Reader = bool (*)(const std::uint8_t*, std::size_t, std::string_view, CDIB&, std::string&);

void Direct(benchmark::State& state, const Bytes& file, Reader read) {
  if (file.empty()) return state.SkipWithError("no file");
  for (auto _ : state) {
    CDIB work;
    std::string message;
    benchmark::DoNotOptimize(read(file.data(), file.size(), "f", work, message));
  }
}

void Through(benchmark::State& state, const Bytes& file) {
  if (file.empty()) return state.SkipWithError("no file");
  for (auto _ : state) {
    CDIB work;
    std::string message;
    benchmark::DoNotOptimize(ReadPictureBytes(file.data(), file.size(), "f", work, message));
  }
}

const Bytes& BmpFile() {
  static const Bytes b = Bmp();
  return b;
}
const Bytes& PngFile() {
  static const Bytes b = Png();
  return b;
}
const Bytes& JpegFile() {
  static const Bytes b = Jpeg();
  return b;
}

void BM_Direct_Bmp(benchmark::State& s) { Direct(s, BmpFile(), ReadBmpFile); }
void BM_Through_Bmp(benchmark::State& s) { Through(s, BmpFile()); }
void BM_Direct_Png(benchmark::State& s) { Direct(s, PngFile(), ReadPngFile); }
void BM_Through_Png(benchmark::State& s) { Through(s, PngFile()); }
void BM_Direct_BaselineJpeg(benchmark::State& s) { Direct(s, JpegFile(), ReadJpegFile); }
void BM_Through_BaselineJpeg(benchmark::State& s) { Through(s, JpegFile()); }

// Interleaved so that a change in the machine's load touches both twins.
BENCHMARK(BM_Direct_Bmp)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Through_Bmp)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Direct_Png)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Through_Png)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Direct_BaselineJpeg)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Through_BaselineJpeg)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
