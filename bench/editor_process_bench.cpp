// The editor's second start as a whole process, as a user meets it: the
// program S13KaoCgEdit started with --exit-when-filled on a full demo
// installation of the expansion edition (offscreen), from exec to exit, with
// the filled list shown. Its reference in the same run is a bare Qt Widgets
// program that shows one window and ends: the part no work of ours removes.
// Each iteration starts the reference and the editor once; the figures are
// the best and the median of each, their ratio, and the editor's peak
// resident size.
//
// KAOCG_BENCH_EDITOR names another editor program to time in the same way,
// for a before-and-after comparison of two builds on the same machine.
//
// This program stays small and without Qt on purpose: a child's peak
// resident size as the kernel reports it at its exit also counts the
// memory of the process it was spawned from.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Demo {
  fs::path root;
  bool ok = false;

  Demo() {
    root = fs::temp_directory_path() / ("kaocg-start-bench-" + std::to_string(::getpid()));
    const std::string tool = std::string(KAOCG_BINARY_DIR) + "/tools/kaocgtool";
    const std::string cmd =
        tool + " demo-install '" + root.string() + "' --edition expansion --quiet >/dev/null";
    ok = std::system(cmd.c_str()) == 0;
    std::error_code ec;
    fs::create_directories(root / "run", ec);
    fs::permissions(root / "run", fs::perms::owner_all, ec);
    // The children inherit the demo's environment.
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "home" / ".config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  ~Demo() {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
};

Demo& TheDemo() {
  static Demo demo;
  return demo;
}

struct Run {
  bool ok = false;
  double wallMs = 0;
  double cpuMs = 0;    // user and system time of the child
  double peakMb = 0;   // its peak resident size
};

double Ms(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

Run Start(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Run run;
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return run;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  const auto t1 = std::chrono::steady_clock::now();
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
  run.cpuMs = Ms(usage.ru_utime) + Ms(usage.ru_stime);
  run.peakMb = usage.ru_maxrss / 1024.0;
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}
double Best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

void BM_SecondStartProcess(benchmark::State& state) {
  if (!TheDemo().ok) return state.SkipWithError("demo-install failed");
  const char* other = std::getenv("KAOCG_BENCH_EDITOR");
  const std::string editor = other && *other ? other : std::string(KAOCG_BINARY_DIR) + "/app/S13KaoCgEdit";
  const std::string reference = std::string(KAOCG_BINARY_DIR) + "/bench/qt_window_reference";
  // The first start makes the editable copies; every start after it is a
  // second start.
  if (!Start({editor, "--exit-when-filled"}).ok) return state.SkipWithError("the editor's first start failed");

  std::vector<double> refWall, refCpu, edWall, edCpu;
  double peak = 0, refPeak = 0;
  for (auto _ : state) {
    const Run ref = Start({reference});
    const Run ed = Start({editor, "--exit-when-filled"});
    if (!ref.ok || !ed.ok) {
      state.SkipWithError(ref.ok ? "the editor did not fill its list" : "the reference did not run");
      break;
    }
    state.SetIterationTime(ed.wallMs / 1e3);
    refWall.push_back(ref.wallMs);
    refCpu.push_back(ref.cpuMs);
    edWall.push_back(ed.wallMs);
    edCpu.push_back(ed.cpuMs);
    peak = std::max(peak, ed.peakMb);
    refPeak = std::max(refPeak, ref.peakMb);
  }
  if (edWall.empty()) return;
  state.counters["editor_best_ms"] = Best(edWall);
  state.counters["editor_median_ms"] = Median(edWall);
  state.counters["ref_best_ms"] = Best(refWall);
  state.counters["ref_median_ms"] = Median(refWall);
  state.counters["ratio_best"] = Best(edWall) / Best(refWall);
  state.counters["ratio_median"] = Median(edWall) / Median(refWall);
  state.counters["editor_cpu_ms"] = Best(edCpu);
  state.counters["ref_cpu_ms"] = Best(refCpu);
  state.counters["editor_peak_rss_MB"] = peak;
  state.counters["ref_peak_rss_MB"] = refPeak;
}
BENCHMARK(BM_SecondStartProcess)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

}  // namespace
