// The range selection dialog on a 4000 x 3000 photo, on Qt's offscreen
// platform. The photo is generated (gradients, shapes and light noise),
// written as PPM and encoded by cjpeg at quality 90 once, at start.
//
// BM_DragRepaintAtFit: one step of dragging the selection at the fit zoom,
// a mouse move sent to the dialog (the model moves the selection and the
// preview is cut by nearest pixel) and the repaint of the whole dialog.
// The budget is 8 ms a step.
//
// BM_ChosenFileToFirstPaint: from a chosen JPEG file to the first painted
// range selection: ReadPictureFile, constructing the dialog (display copy
// at the fit zoom, preview), showing it and running the event loop until
// its first paint has ended. Beside it, in the same run, `djpeg -outfile
// /dev/null` decodes the same file as a separate process (best of several
// runs, the process start included). The machine is often shared, so the
// ratio "ratio_to_djpeg" is formed from CPU times (ours: the process's CPU
// time, both threads of the JPEG decoder counting; djpeg's: the child's
// user and system time), with the wall-clock ratio beside it. The budget is
// 1.5. BM_ReadPictureFile is the read alone, the share of the decoder, and
// BM_DisplayCopyAtFit the making of the display copy at the fit zoom.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "import/DIB.h"
#include "import/PictureReader.h"
#include "ui/BMPCutDlg.h"
#include "ui/DialogTemplate.h"
#include "ui/FaceBitmap.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 4000, kHeight = 3000;

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double ChildrenCpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_CHILDREN, &ru);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return s(ru.ru_utime) + s(ru.ru_stime);
}

QApplication& TheQt() {
  static int argc = 1;
  static char name[] = "cut_dialog_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* qt = [] {
    auto* a = new QApplication(argc, argv);
    kaocg_ui::InstallFontSubstitutions();
    return a;
  }();
  return *qt;
}

struct Photo {
  QTemporaryDir dir;
  std::string jpeg;
  bool ok = false;
  double djpegSeconds = 0;
  double djpegCpuSeconds = 0;

  Photo() {
    const std::string ppm = dir.path().toStdString() + "/photo.ppm";
    jpeg = dir.path().toStdString() + "/photo.jpg";
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
    std::mt19937 rng(13);
    std::uniform_int_distribution<int> noise(-6, 6);
    std::string row(static_cast<std::size_t>(kWidth) * 3, '\0');
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int dx = x - 2000, dy = y - 1300;
        const bool face = dx * dx + dy * dy < 900 * 900;
        int r = face ? 210 - y / 40 : x * 255 / kWidth;
        int g = face ? 170 - x / 80 : y * 255 / kHeight;
        int b = face ? 140 : ((x / 97 + y / 83) % 2 ? 200 : 60);
        auto clip = [](int v) { return static_cast<char>(std::clamp(v, 0, 255)); };
        row[static_cast<std::size_t>(x) * 3] = clip(r + noise(rng));
        row[static_cast<std::size_t>(x) * 3 + 1] = clip(g + noise(rng));
        row[static_cast<std::size_t>(x) * 3 + 2] = clip(b + noise(rng));
      }
      out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
    out.close();
    ok = std::system(("cjpeg -quality 90 -outfile '" + jpeg + "' '" + ppm + "'").c_str()) == 0;
    std::filesystem::remove(ppm);
    if (!ok) return;
    djpegSeconds = djpegCpuSeconds = 1e9;
    for (int i = 0; i < 9; ++i) {
      const auto t0 = Clock::now();
      const double c0 = ChildrenCpuSeconds();
      if (std::system(("djpeg -outfile /dev/null '" + jpeg + "'").c_str()) != 0) {
        ok = false;
        return;
      }
      djpegCpuSeconds = std::min(djpegCpuSeconds, ChildrenCpuSeconds() - c0);
      djpegSeconds = std::min(djpegSeconds, std::chrono::duration<double>(Clock::now() - t0).count());
    }
  }
};

Photo& ThePhoto() {
  static Photo photo;
  return photo;
}

// Runs the event loop until the dialog's next paint has ended.
class PaintWatch : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painted = true;
    return false;
  }
};

void WaitForPaint(PaintWatch& watch) {
  while (!watch.painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void SendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}

void BM_DragRepaintAtFit(benchmark::State& state) {
  TheQt();
  Photo& photo = ThePhoto();
  if (!photo.ok) {
    state.SkipWithError("cjpeg or djpeg is missing");
    return;
  }
  CDIB work, face;
  std::string message;
  if (ReadPictureFile(photo.jpeg, work, message) != PictureReadResult::kRead) {
    state.SkipWithError("the photo cannot be read");
    return;
  }
  CBMPCutDlg dlg({0, 0, 240, 240}, work, face);
  PaintWatch watch;
  dlg.installEventFilter(&watch);
  dlg.show();
  WaitForPaint(watch);
  const QPoint start(234, 150);  // inside the centred selection at the fit
  SendMouse(dlg, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  int step = 0;
  double bestCpu = 1e9;
  for (auto _ : state) {
    const double c0 = ProcessCpuSeconds();
    const QPoint to = start + QPoint((step++ % 2) ? 20 : -20, 0);
    SendMouse(dlg, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    dlg.repaint();
    bestCpu = std::min(bestCpu, ProcessCpuSeconds() - c0);
  }
  state.counters["best_cpu_ms"] = bestCpu * 1e3;
  SendMouse(dlg, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
  state.counters["zoom_percent"] = dlg.Model().ZoomPercent();
  dlg.close();
}
BENCHMARK(BM_DragRepaintAtFit)->Unit(benchmark::kMillisecond);

void BM_ChosenFileToFirstPaint(benchmark::State& state) {
  TheQt();
  Photo& photo = ThePhoto();
  if (!photo.ok) {
    state.SkipWithError("cjpeg or djpeg is missing");
    return;
  }
  double best = 1e9, bestCpu = 1e9;
  std::vector<double> walls;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const double c0 = ProcessCpuSeconds();
    CDIB work, face;
    std::string message;
    if (ReadPictureFile(photo.jpeg, work, message) != PictureReadResult::kRead) {
      state.SkipWithError("the photo cannot be read");
      return;
    }
    CBMPCutDlg dlg({0, 0, 240, 240}, work, face);
    // Shown and painted once, up to the end of that paint: what the dialog
    // does after it (the exact preview, queued behind the paint) is not
    // waited for.
    dlg.show();
    dlg.repaint();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    bestCpu = std::min(bestCpu, ProcessCpuSeconds() - c0);
    state.SetIterationTime(seconds);
    walls.push_back(seconds);
    best = std::min(best, seconds);
    dlg.close();
  }
  state.counters["djpeg_ms"] = photo.djpegSeconds * 1e3;
  state.counters["djpeg_cpu_ms"] = photo.djpegCpuSeconds * 1e3;
  state.counters["best_ms"] = best * 1e3;
  state.counters["best_cpu_ms"] = bestCpu * 1e3;
  state.counters["ratio_to_djpeg"] = bestCpu / photo.djpegCpuSeconds;
  state.counters["wall_ratio_to_djpeg"] = best / photo.djpegSeconds;
  std::sort(walls.begin(), walls.end());
  if (!walls.empty()) state.counters["median_wall_ratio_to_djpeg"] = walls[walls.size() / 2] / photo.djpegSeconds;
}
BENCHMARK(BM_ChosenFileToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_ReadPictureFile(benchmark::State& state) {
  Photo& photo = ThePhoto();
  if (!photo.ok) {
    state.SkipWithError("cjpeg or djpeg is missing");
    return;
  }
  double bestCpu = 1e9;
  for (auto _ : state) {
    const double c0 = ProcessCpuSeconds();
    CDIB work;
    std::string message;
    benchmark::DoNotOptimize(ReadPictureFile(photo.jpeg, work, message));
    bestCpu = std::min(bestCpu, ProcessCpuSeconds() - c0);
  }
  state.counters["best_cpu_ms"] = bestCpu * 1e3;
  state.counters["ratio_to_djpeg"] = bestCpu / photo.djpegCpuSeconds;
}
BENCHMARK(BM_ReadPictureFile)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_DisplayCopyAtFit(benchmark::State& state) {
  Photo& photo = ThePhoto();
  CDIB work;
  std::string message;
  if (!photo.ok || ReadPictureFile(photo.jpeg, work, message) != PictureReadResult::kRead) {
    state.SkipWithError("the photo cannot be made or read");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(kaocg_ui::DibToScaledQImage(work, 468, 351));
}
BENCHMARK(BM_DisplayCopyAtFit)->Unit(benchmark::kMillisecond);

}  // namespace
