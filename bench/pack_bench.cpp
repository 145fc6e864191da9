// Face packs of 1000 faces: the export from archives holding 1000 registered
// faces, and the import into empty archives (the pack's pictures read and
// checked, the registered faces looked up, all 1000 registered as one unit
// through the journal), each beside the reference of the same run:
// registering the same 1000 faces one by one, as 1000 imports would. Each
// runs once (a thousand faces is the unit); ratio_to_one_by_one is the
// benchmark's wall time over the reference's. Run on the disk of the build
// folder, where flushes cost what they cost on the user's disk.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "facedata/Bushou.h"
#include "facedata/FacePack.h"
#include "facedata/FacePackTransfer.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGImageArchive.h"
#include "facedata/LinkArchive.h"
#include "import/DIB.h"

namespace {

namespace fs = std::filesystem;
using namespace kaocg_func;
using Clock = std::chrono::steady_clock;

constexpr int kFaces = 1000;

// The reference's wall time, for the ratios of the benchmarks after it.
double g_oneByOneSeconds = 0;

fs::path Root() { return fs::path(KAOCG_BINARY_DIR) / ("kaocg-pack-bench-" + std::to_string(::getpid())); }

// Empty editable archives (sparse) in a user folder of their own.
kaocg::Installation MakeInstallation(const std::string& name) {
  const std::string user = (Root() / name).string() + "/";
  fs::create_directories(fs::path(user) / "GRP");
  for (int t = kArchiveEditableLarge; t <= kArchiveEditableSmall; ++t) {
    const ArchiveConstants& c = kArchiveConstants[1][static_cast<std::size_t>(t)];
    const fs::path path = fs::path(user) / "GRP" / ArchiveFileName(t);
    const std::vector<uint8_t> prefix = BuildLinkPrefix(c);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
    fs::resize_file(path, ArchiveFileLength(c));
  }
  return {kaocg::kEditionExpansion, (Root() / "grp").string() + "/", user};
}

// The canvases of face i: a picture of its own, with detail, so that PNG
// and the comparisons have real work.
bool Canvases(std::size_t i, CDIB (&canvases)[kFaceSizeCount]) {
  for (int s = kFaceSmall; s <= kFaceLarge; ++s) {
    const int side = kFaceGeometry[static_cast<std::size_t>(s)].textureSide;
    if (!canvases[s].Create(side, side, nullptr, 24)) return false;
    for (int y = 0; y < side; ++y) {
      std::uint8_t* row = canvases[s].GetPixelAddress(0, y);
      for (int x = 0; x < side; ++x) {
        row[3 * x] = static_cast<std::uint8_t>(x * 3 + i);
        row[3 * x + 1] = static_cast<std::uint8_t>(y * 5 + i * 7);
        row[3 * x + 2] = static_cast<std::uint8_t>((x ^ y) + (i >> 8) * 40);
      }
    }
  }
  return true;
}

void RemoveRoot() {
  std::error_code ec;
  for (auto& e : fs::recursive_directory_iterator(Root(), ec))
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(Root(), ec);
}

void BM_RegisterOneByOne(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    RemoveRoot();
    const kaocg::Installation inst = MakeInstallation("one-by-one");
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kFaces; ++i) {
      CDIB c[kFaceSizeCount];
      if (!Canvases(static_cast<std::size_t>(i), c) ||
          !RegisterImportedFace(inst, kFirstUserFace + i, &c[kFaceLarge], &c[kFaceMedium], &c[kFaceSmall]).All()) {
        state.SkipWithError("registration failed");
        return;
      }
    }
    g_oneByOneSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
}
BENCHMARK(BM_RegisterOneByOne)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ExportPack(benchmark::State& state) {
  // The archives the reference filled.
  const kaocg::Installation inst{kaocg::kEditionExpansion, (Root() / "grp").string() + "/",
                                 (Root() / "one-by-one").string() + "/"};
  bushou_manager roster;
  roster.Init(inst.edition);
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    PackExportResult result;
    std::string reason;
    if (!ExportFacePack(inst, roster, {}, &result, &reason) || result.faces != kFaces) {
      state.SkipWithError(("export failed: " + reason).c_str());
      return;
    }
    std::ofstream(Root() / "faces.kaopack", std::ios::binary)
        .write(reinterpret_cast<const char*>(result.bytes.data()), static_cast<std::streamsize>(result.bytes.size()));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["pack_mb"] = static_cast<double>(result.bytes.size()) / 1e6;
    if (g_oneByOneSeconds > 0) state.counters["ratio_to_one_by_one"] = seconds / g_oneByOneSeconds;
  }
}
BENCHMARK(BM_ExportPack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_ImportPack(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const kaocg::Installation inst = MakeInstallation("import");
    bushou_manager roster;
    roster.Init(inst.edition);
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    std::vector<std::uint8_t> bytes;
    std::string reason;
    FacePackReader reader;
    PackImportPlan plan;
    if (!ReadFacePackFile((Root() / "faces.kaopack").string(), &bytes, &reason) ||
        !reader.Open(bytes.data(), bytes.size(), &reason) || !PlanFacePackImport(inst, roster, reader, &plan, &reason) ||
        plan.newFaces.size() != static_cast<std::size_t>(kFaces)) {
      state.SkipWithError(("import failed: " + reason).c_str());
      return;
    }
    const RegistrationResult r = RegisterPackFaces(inst, reader, plan);
    if (!r.All()) {
      state.SkipWithError(("registration failed: " + r.file + " " + r.reason).c_str());
      return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (g_oneByOneSeconds > 0) state.counters["ratio_to_one_by_one"] = seconds / g_oneByOneSeconds;
  }
  RemoveRoot();
}
BENCHMARK(BM_ImportPack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
