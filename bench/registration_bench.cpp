// The writes that must survive a crash, each beside the plain write of the
// same bytes: registering an imported face (its journal, the three archive
// writes with their flushes, and the read of the small face that replaces
// its thumbnail) against the same three in-place writes with their flushes;
// saving the assignments (one buffered write, flushed and renamed into
// place) against a plain write of the same bytes. Run on the disk of the
// build folder, where flushes cost what they cost on the user's disk, not
// on a memory file system.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGArchive.h"
#include "facedata/KaoCGImageArchive.h"
#include "facedata/LinkArchive.h"
#include "import/DIB.h"
#include "platform/File.h"
#include "platform/Services.h"

namespace {

namespace fs = std::filesystem;
using namespace kaocg_func;

constexpr int kFace = 1700;

class Folder {
 public:
  Folder() {
    root_ = fs::path(KAOCG_BINARY_DIR) / ("kaocg-registration-bench-" + std::to_string(::getpid()));
    user_ = (root_ / "user").string() + "/";
    fs::create_directories(fs::path(user_) / "GRP");
    for (int t = kArchiveEditableLarge; t <= kArchiveEditableSmall; ++t) {
      const ArchiveConstants& c = kArchiveConstants[1][t];
      const fs::path path = fs::path(user_) / "GRP" / ArchiveFileName(t);
      const std::vector<uint8_t> prefix = BuildLinkPrefix(c);
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(prefix.data()),
                                                  static_cast<std::streamsize>(prefix.size()));
      fs::resize_file(path, ArchiveFileLength(c));
    }
    installation_ = {kaocg::kEditionExpansion, (root_ / "grp").string() + "/", user_};
    // Two faces whose every entry byte differs, so that each registration
    // changes (and journals) a whole entry of every size.
    for (int f = 0; f < 2; ++f)
      for (int s = 0; s < kFaceSizeCount; ++s) {
        const int side = kFaceGeometry[static_cast<std::size_t>(s)].textureSide;
        canvas_[f][s].Create(side, side, nullptr, 24);
        canvas_[f][s].Fill(f ? 0x00336699 : 0x00996633);
      }
  }
  ~Folder() {
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(root_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  bool Register(int f) {
    return RegisterImportedFace(installation_, kFace, &canvas_[f][kFaceLarge], &canvas_[f][kFaceMedium],
                                &canvas_[f][kFaceSmall])
        .All();
  }
  const kaocg::Installation& Installation() const { return installation_; }
  const std::string& User() const { return user_; }
  fs::path Archive(int type) const { return fs::path(user_) / "GRP" / ArchiveFileName(type); }

 private:
  fs::path root_;
  std::string user_;
  kaocg::Installation installation_;
  CDIB canvas_[2][kFaceSizeCount];
};

void BM_RegisterImportedFace(benchmark::State& state) {
  Folder folder;
  int f = 0;
  CDIB thumbnail;
  for (auto _ : state) {
    f ^= 1;
    if (!folder.Register(f) ||
        !TransferFaceImage(folder.Installation(), UserSlotImageNumber(kFace - kFirstUserFace, kFaceSmall), &thumbnail,
                           kModeRead, true)) {
      state.SkipWithError("registration failed");
      break;
    }
  }
}
BENCHMARK(BM_RegisterImportedFace)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: an entry's bytes and its bitmap byte written in place into
// each of the three archives, each archive flushed.
void BM_ThreeInPlaceWritesWithFlushes(benchmark::State& state) {
  Folder folder;
  std::vector<uint8_t> entry[2][kFaceSizeCount];
  for (int f = 0; f < 2; ++f)
    for (int s = 0; s < kFaceSizeCount; ++s)
      entry[f][s].assign(kFaceGeometry[static_cast<std::size_t>(s)].entrySize, static_cast<uint8_t>(0x40 + f));
  platform::PosixFiles files;
  int f = 0;
  for (auto _ : state) {
    f ^= 1;
    for (int s = kFaceLarge; s >= kFaceSmall; --s) {
      const int type = EditableArchiveOfSize(s);
      const ArchiveConstants& c = kArchiveConstants[1][static_cast<std::size_t>(type)];
      std::unique_ptr<platform::File> file =
          files.Open(folder.Archive(type).string(), platform::kModeReadWrite | platform::kShareExclusive);
      const uint8_t bit = static_cast<uint8_t>(f);
      if (!file || !file->Seek(ComputedEntryOffset(c, 0)) || !file->Write(entry[f][s].data(), entry[f][s].size()) ||
          !file->Seek(UsedSlotBitmapOffset(c)) || !file->Write(&bit, 1) || !file->Flush()) {
        state.SkipWithError("write failed");
        return;
      }
    }
  }
}
BENCHMARK(BM_ThreeInPlaceWritesWithFlushes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveIdArchive(benchmark::State& state) {
  Folder folder;
  std::vector<int32_t> table(kIdTableSize);
  for (int i = 0; i < kIdTableSize; ++i) table[static_cast<std::size_t>(i)] = 3304 + i;
  for (auto _ : state) {
    ++table[0];
    if (!TransferIdArchive(kaocg::kEditionExpansion, folder.User(), table.data(), kModeWrite)) {
      state.SkipWithError("save failed");
      break;
    }
  }
}
BENCHMARK(BM_SaveIdArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same number of bytes written over the file in one
// write, without a flush or a rename.
void BM_PlainWriteOfIdArchiveBytes(benchmark::State& state) {
  Folder folder;
  const std::vector<uint8_t> bytes(kIdHeaderSize + std::size_t{8} * kIdRecordsExpansion, 0x5A);
  platform::PosixFiles files;
  const std::string path = folder.User() + "plain.s13";
  for (auto _ : state) {
    std::unique_ptr<platform::File> file = files.Open(path, platform::kModeWrite | platform::kModeCreate);
    if (!file || !file->Write(bytes.data(), bytes.size())) {
      state.SkipWithError("write failed");
      break;
    }
  }
}
BENCHMARK(BM_PlainWriteOfIdArchiveBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
