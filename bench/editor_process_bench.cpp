// The editor's second start as a whole process, as a user meets it, on a
// full demo installation of the expansion edition (offscreen), from exec to
// exit, in two measures: S13KaoCgEdit --exit-when-filled ends once the list
// is painted with the faces of its visible rows (what the user waits for),
// --exit-when-all-decoded once every thumbnail is decoded as well. Their
// reference in the same run is a bare Qt Widgets program that shows one
// window and ends: the part no work of ours removes. Each iteration starts
// every program once, in turn; the figures are the medians of wall time,
// CPU time (user and system, from wait4) and the peak resident size of
// each, and the ratios of wall and CPU time to the reference's.
//
// KAOCG_BENCH_BEFORE_EDITOR names another build's editor, timed in the same
// turns with --exit-when-filled (or the options in
// KAOCG_BENCH_BEFORE_OPTION): a before-and-after comparison on the same
// machine under the same load. Its time is "before"; the all-decoded start
// is also given as a ratio to it.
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

struct Contender {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> wall, cpu;
  double peakMb = 0;
};

void BM_SecondStartProcess(benchmark::State& state) {
  if (!TheDemo().ok) return state.SkipWithError("demo-install failed");
  const std::string editor = std::string(KAOCG_BINARY_DIR) + "/app/S13KaoCgEdit";
  std::vector<Contender> runs = {
      {"ref", {std::string(KAOCG_BINARY_DIR) + "/bench/qt_window_reference"}, {}, {}, 0},
      {"text_ref", {std::string(KAOCG_BINARY_DIR) + "/bench/qt_text_reference"}, {}, {}, 0},
      {"first_paint", {editor, "--exit-when-filled"}, {}, {}, 0},
      {"all_decoded", {editor, "--exit-when-all-decoded"}, {}, {}, 0},
  };
  if (const char* before = std::getenv("KAOCG_BENCH_BEFORE_EDITOR"); before && *before) {
    const char* option = std::getenv("KAOCG_BENCH_BEFORE_OPTION");
    runs.push_back({"before", {before, option && *option ? option : "--exit-when-filled"}, {}, {}, 0});
  }
  // The first start makes the editable copies; every start after it is a
  // second start.
  const std::size_t firstPaint = 2, allDecoded = 3, before = 4;
  if (!Start(runs[firstPaint].argv).ok) return state.SkipWithError("the editor's first start failed");

  for (auto _ : state) {
    double editorWall = 0;
    for (Contender& c : runs) {
      const Run r = Start(c.argv);
      if (!r.ok) return state.SkipWithError((c.name + " did not end by itself with status 0").c_str());
      c.wall.push_back(r.wallMs);
      c.cpu.push_back(r.cpuMs);
      c.peakMb = std::max(c.peakMb, r.peakMb);
      if (c.name == "first_paint") editorWall = r.wallMs;
    }
    state.SetIterationTime(editorWall / 1e3);
  }
  const Contender& ref = runs[0];
  for (const Contender& c : runs) {
    state.counters[c.name + "_wall_ms"] = Median(c.wall);
    state.counters[c.name + "_cpu_ms"] = Median(c.cpu);
    state.counters[c.name + "_peak_MB"] = c.peakMb;
    if (&c == &ref) continue;
    state.counters[c.name + "_wall_ratio"] = Median(c.wall) / Median(ref.wall);
    state.counters[c.name + "_cpu_ratio"] = Median(c.cpu) / Median(ref.cpu);
  }
  // The editor's first paint beside the window that only shows its texts.
  state.counters["first_paint_to_text_ref_wall"] = Median(runs[firstPaint].wall) / Median(runs[1].wall);
  state.counters["first_paint_to_text_ref_cpu"] = Median(runs[firstPaint].cpu) / Median(runs[1].cpu);
  if (runs.size() > before) {
    state.counters["all_decoded_to_before_wall"] = Median(runs[allDecoded].wall) / Median(runs[before].wall);
    state.counters["all_decoded_to_before_cpu"] = Median(runs[allDecoded].cpu) / Median(runs[before].cpu);
  }
}
BENCHMARK(BM_SecondStartProcess)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();

}  // namespace
