// Decoding speed of the JPEG decoder on a 4000 x 3000 4:2:0 picture beside
// libjpeg-turbo's `djpeg -dct float -nosmooth` on the same file, run in
// turn with it: every iteration runs djpeg once (writing to /dev/null) and
// then ours once, and the counters are medians over the iterations.  The
// picture is generated (gradients, shapes, fine texture and noise, a
// natural-looking picture as a camera gives it) and encoded by cjpeg at
// quality 90 once, at start.  "cpu_ratio" is the median of ours / djpeg in
// CPU time (ours: the process's CPU time over one decode, both threads of
// the decoder counted; djpeg's: the child's user and system time), the
// measure that holds on a shared machine; "wall_ratio" is the same for the
// wall clock.  Three benchmarks: Decode into the three planes; DecodeRows
// into a target that keeps one row, the counterpart of djpeg writing to
// /dev/null ("huffman_cpu_ms" is the part of its CPU time spent on the
// calling thread); and the import dialog's JPEG reader from the file's
// bytes to the 24-bit bottom-up work picture, the whole path of a chosen
// file, also beside `djpeg -bmp` (same options), which lays out BGR rows
// bottom-up too.  A picture's memory freed by one turn is kept for the
// next, as for the next picture of an import; the reader is timed once
// more with none kept ("Fresh"), as the first picture of an import is.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "import/DIB.h"
#include "import/JpegDecoder.h"
#include "import/LargePages.h"
#include "import/PictureReader.h"

extern char** environ;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

struct Fixture {
  std::string dir;
  std::string jpegPath;
  std::vector<std::uint8_t> jpeg;
  bool ok = false;
  ~Fixture() {
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
};

void WritePicture(const std::string& path) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
  std::mt19937 rng(42);
  std::normal_distribution<double> noise(0.0, 8.0);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double fx = static_cast<double>(x) / kWidth, fy = static_cast<double>(y) / kHeight;
      const double texture = 20 * std::sin(x * 0.37 + std::sin(y * 0.05) * 3) * std::cos(y * 0.23);
      double r = 70 + 120 * fx + 40 * std::sin(fy * 17) + texture;
      double g = 110 + 80 * std::sin(fx * 9 + fy * 4) + 0.5 * texture;
      double b = 190 - 140 * fy + 30 * std::cos(fx * 23);
      for (int k = 0; k < 9; ++k) {
        const double cx = 0.1 + 0.1 * k, cy = 0.2 + 0.07 * k, rad = 0.03 + 0.012 * k;
        if ((fx - cx) * (fx - cx) + (fy - cy) * (fy - cy) < rad * rad) {
          r = 230 - 20 * k;
          g = 30 * k;
          b = 80 + 10 * k;
        }
      }
      if ((x / 53 + y / 41) % 13 == 0) r = g = b = 240;
      const double n = noise(rng);
      std::uint8_t* px = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
      px[0] = static_cast<std::uint8_t>(std::clamp(r + n, 0.0, 255.0));
      px[1] = static_cast<std::uint8_t>(std::clamp(g + 0.8 * n, 0.0, 255.0));
      px[2] = static_cast<std::uint8_t>(std::clamp(b + 1.1 * n, 0.0, 255.0));
    }
  }
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << kWidth << " " << kHeight << "\n255\n";
  f.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// One shell command line; built by appending, which keeps GCC's -Wrestrict
// quiet about operator+ chains.
std::string Command(std::initializer_list<const char*> parts) {
  std::string s;
  for (const char* p : parts) s += p;
  return s;
}

struct Times {
  double cpu = 0;
  double wall = 0;
};

// One run of `djpeg -dct float -nosmooth [-bmp] FILE` writing to /dev/null;
// false when it could not run or failed.
bool RunDjpeg(const std::string& file, bool bmp, Times& t) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<const char*> args = {"djpeg", "-dct", "float", "-nosmooth"};
  if (bmp) args.push_back("-bmp");
  args.push_back(file.c_str());
  args.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "djpeg", &actions, nullptr, const_cast<char**>(args.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  auto sec = [](const timeval& v) { return static_cast<double>(v.tv_sec) + v.tv_usec * 1e-6; };
  t.cpu = sec(ru.ru_utime) + sec(ru.ru_stime);
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Medians of our times, djpeg's and the ratios of each turn.
struct InTurn {
  std::vector<double> cpu, wall, djpegCpu, djpegWall, cpuRatio, wallRatio;
  void Add(const Times& ours, const Times& djpeg) {
    cpu.push_back(ours.cpu);
    wall.push_back(ours.wall);
    djpegCpu.push_back(djpeg.cpu);
    djpegWall.push_back(djpeg.wall);
    cpuRatio.push_back(ours.cpu / djpeg.cpu);
    wallRatio.push_back(ours.wall / djpeg.wall);
  }
  void Report(benchmark::State& state, const std::string& suffix = "") const {
    if (suffix.empty()) {
      state.counters["cpu_ms"] = Median(cpu) * 1e3;
      state.counters["wall_ms"] = Median(wall) * 1e3;
    }
    state.counters["djpeg" + suffix + "_cpu_ms"] = Median(djpegCpu) * 1e3;
    state.counters["djpeg" + suffix + "_wall_ms"] = Median(djpegWall) * 1e3;
    state.counters["cpu_ratio" + suffix] = Median(cpuRatio);
    state.counters["wall_ratio" + suffix] = Median(wallRatio);
  }
};

// Times one call of decode, on the process's CPU clock and the wall clock.
template <class F>
bool TimeOurs(F&& decode, Times& t) {
  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = ProcessCpuSeconds();
  if (!decode()) return false;
  t.cpu = ProcessCpuSeconds() - c0;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return true;
}

const Fixture& GetFixture() {
  static Fixture fx = [] {
    Fixture f;
    char tmpl[] = "/tmp/kaocg_jpeg_bench_XXXXXX";
    if (!mkdtemp(tmpl)) return f;
    f.dir = tmpl;
    const std::string ppm = f.dir + "/in.ppm";
    f.jpegPath = f.dir + "/in.jpg";
    WritePicture(ppm);
    if (std::system(Command({"cjpeg -quality 90 -sample 2x2 -outfile '", f.jpegPath.c_str(), "' '", ppm.c_str(), "'"})
                        .c_str()) != 0)
      return f;
    std::remove(ppm.c_str());
    std::ifstream in(f.jpegPath, std::ios::binary);
    f.jpeg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    Times probe;
    if (!RunDjpeg(f.jpegPath, false, probe)) return f;
    f.ok = true;
    return f;
  }();
  return fx;
}

// Turns of djpeg and ours per benchmark.
constexpr int kTurns = 11;

void BM_JpegDecode4000x3000(benchmark::State& state) {
  const Fixture& f = GetFixture();
  if (!f.ok) {
    state.SkipWithError("cjpeg/djpeg (libjpeg-turbo-progs) not available");
    return;
  }
  InTurn turns;
  for (auto _ : state) {
    Times djpeg, ours;
    if (!RunDjpeg(f.jpegPath, false, djpeg)) {
      state.SkipWithError("djpeg failed");
      return;
    }
    const bool decoded = TimeOurs(
        [&] {
          CJpegDecoder d;
          if (d.AnalysisHeader(f.jpeg.data(), f.jpeg.size()) != 0 || d.Decode() != 0) return false;
          benchmark::DoNotOptimize(d.mRgbP[0].get());
          d.ReleaseTables();
          return true;
        },
        ours);
    if (!decoded) {
      state.SkipWithError("decoding failed");
      return;
    }
    turns.Add(ours, djpeg);
  }
  {
    // Held together, as the decoder holds them, so that none reuses
    // another's freshly touched pages.
    const std::size_t bytes = static_cast<std::size_t>(4000) * 3008;
    const double c0 = ProcessCpuSeconds();
    std::unique_ptr<std::uint8_t[]> planes[3];
    for (int i = 0; i < 3; ++i) {
      planes[i].reset(new std::uint8_t[bytes]);
      std::memset(planes[i].get(), i + 1, bytes);
      benchmark::DoNotOptimize(planes[i].get());
    }
    for (auto& p : planes) p.reset();
    state.counters["planes_touch_ms"] = (ProcessCpuSeconds() - c0) * 1e3;
  }
  state.counters["file_bytes"] = static_cast<double>(f.jpeg.size());
  turns.Report(state);
}
BENCHMARK(BM_JpegDecode4000x3000)->Unit(benchmark::kMillisecond)->Iterations(kTurns);

// Keeps nothing but one row.
struct DiscardRows final : JpegRowTarget {
  std::vector<std::uint8_t> row;
  explicit DiscardRows(std::size_t width) : row(3 * width) {}
  Row Place(std::int32_t) noexcept override {
    const std::size_t w = row.size() / 3;
    return {row.data(), row.data() + w, row.data() + 2 * w};
  }
};

void BM_JpegDecodeRows4000x3000(benchmark::State& state) {
  const Fixture& f = GetFixture();
  if (!f.ok) {
    state.SkipWithError("cjpeg/djpeg (libjpeg-turbo-progs) not available");
    return;
  }
  InTurn turns;
  std::vector<double> calling;
  for (auto _ : state) {
    Times djpeg, ours;
    if (!RunDjpeg(f.jpegPath, false, djpeg)) {
      state.SkipWithError("djpeg failed");
      return;
    }
    const double t0Cpu = ThreadCpuSeconds();
    const bool decoded = TimeOurs(
        [&] {
          CJpegDecoder d;
          DiscardRows target(kWidth);
          if (d.AnalysisHeader(f.jpeg.data(), f.jpeg.size()) != 0 || d.DecodeRows(target) != 0) return false;
          benchmark::DoNotOptimize(target.row.data());
          d.ReleaseTables();
          return true;
        },
        ours);
    if (!decoded) {
      state.SkipWithError("decoding failed");
      return;
    }
    calling.push_back(ThreadCpuSeconds() - t0Cpu);
    turns.Add(ours, djpeg);
  }
  state.counters["huffman_cpu_ms"] = Median(calling) * 1e3;
  turns.Report(state);
}
BENCHMARK(BM_JpegDecodeRows4000x3000)->Unit(benchmark::kMillisecond)->Iterations(kTurns);

// fresh: every turn starts with no freed picture memory kept, as the first
// picture of an import does, and pays the system's clearing of its pages.
void ReadWorkPicture(benchmark::State& state, bool fresh) {
  const Fixture& f = GetFixture();
  if (!f.ok) {
    state.SkipWithError("cjpeg/djpeg (libjpeg-turbo-progs) not available");
    return;
  }
  InTurn turns, bmpTurns;
  for (auto _ : state) {
    Times djpeg, djpegBmp, ours;
    if (!RunDjpeg(f.jpegPath, false, djpeg) || !RunDjpeg(f.jpegPath, true, djpegBmp)) {
      state.SkipWithError("djpeg failed");
      return;
    }
    if (fresh) largeblock::DropKept();
    const bool read = TimeOurs(
        [&] {
          CDIB work;
          std::string message;
          if (!ReadJpegFile(f.jpeg.data(), f.jpeg.size(), "in.jpg", work, message)) return false;
          benchmark::DoNotOptimize(work.GetBits());
          return true;
        },
        ours);
    if (!read) {
      state.SkipWithError("reading failed");
      return;
    }
    turns.Add(ours, djpeg);
    bmpTurns.Add(ours, djpegBmp);
  }
  turns.Report(state);
  bmpTurns.Report(state, "_bmp");
}

void BM_JpegReadWorkPicture4000x3000(benchmark::State& state) { ReadWorkPicture(state, false); }
BENCHMARK(BM_JpegReadWorkPicture4000x3000)->Unit(benchmark::kMillisecond)->Iterations(kTurns);

void BM_JpegReadWorkPictureFresh4000x3000(benchmark::State& state) { ReadWorkPicture(state, true); }
BENCHMARK(BM_JpegReadWorkPictureFresh4000x3000)->Unit(benchmark::kMillisecond)->Iterations(kTurns);

}  // namespace
