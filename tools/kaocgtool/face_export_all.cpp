// kaocgtool face export-all: every stored face of the installation as PNG
// files, for modders who work on the pictures outside the editor.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGArchive.h"
#include "facedata/KaoCGImageArchive.h"
#include "import/DIB.h"
#include "platform/File.h"
#include "platform/Services.h"
#include "tools/kaocgtool/Command.h"
#include "tools/kaocgtool/DemoInstall.h"
#include "tools/kaocgtool/FaceTool.h"
#include "tools/kaocgtool/PictureFile.h"
#include "tools/kaocgtool/ToolEnvironment.h"

namespace kaocgtool {
namespace {

using namespace kaocg_func;


// One output file: the image number to read, and the face number and size used for its name.
struct Picture {
  int face;         // the face number the file is named by; -1 when none leads to it
  int size;         // face size
  // The number TransferFaceImage reads: the archive's first image number plus the slot.
  int imageNumber;
};

// The pictures one archive holds: every entry of a shipped archive, the
// used slots of an editable one.
struct ArchiveJob {
  int archiveType;
  // From BuildArchivePath; empty when no path is given for the type.
  std::string path;
  std::vector<Picture> pictures;
};

// The used-slot bitmap of an editable archive; empty when it cannot be read.
std::vector<bool> UsedSlots(const std::string& path, const ArchiveConstants& c) {
  // Reads kUsedSlotBitmapBytes bytes at UsedSlotBitmapOffset. A failure to open, seek or read the
  // full block returns an empty vector, which the caller treats as unreadable.
  std::unique_ptr<platform::File> file = platform::Current().files->Open(path, platform::kModeRead);
  std::uint8_t bits[kUsedSlotBitmapBytes] = {};
  if (!file || !file->Seek(UsedSlotBitmapOffset(c)) || file->Read(bits, sizeof bits) != sizeof bits) return {};
  std::vector<bool> used(kUserSlotCount);
  // Bits are read least significant first within each byte: slot 10 is bit 2 of byte 1.
  for (std::uint32_t slot = 0; slot < kUserSlotCount; ++slot) used[slot] = (bits[slot / 8] >> (slot % 8)) & 1;
  return used;
}

std::string FileName(const Picture& p) {
  char name[64];
  if (p.face >= 0) {
    // The face number is padded to four digits: face 12 at large size gives "0012-large.png".
    std::snprintf(name, sizeof name, "%04d-%s.png", p.face, kFaceSizeNames[p.size]);
  } else {
    // Without a face number the name uses the "image" prefix and the image number, for example
    // "image3304-large.png", so it cannot clash with a face-numbered name.
    std::snprintf(name, sizeof name, "image%04d-%s.png", p.imageNumber, kFaceSizeNames[p.size]);
  }
  return name;
}

std::string Describe(const Picture& p) {
  if (p.face < 0) return res::FormatString(res::IDS_TOOL_NO_FACE_PICTURE, {FaceSizeWord(p.size), p.imageNumber});
  return res::FormatString(res::IDS_TOOL_FACE_PICTURE, {p.face, FaceSizeWord(p.size), p.imageNumber});
}

// Works in two passes. The first lists the pictures of every archive type, filtered by --size; the
// second reads and writes them one by one. A failed picture is reported and counted without
// stopping the run.
int FaceExportAll(const Args& input) {
  Args args = input;
  EnvironmentOptions options;
  if (int status = TakeEnvironmentOptions(args, &options)) return status;
  std::string dir;
  // -1 means all sizes; -2 is used only while parsing, to mark a value that matched no size.
  int onlySize = -1;  // all
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--size") {
      if (i + 1 >= args.size()) return UsageError("face export-all: " + res::FormatString(res::IDS_TOOL_NEEDS_VALUE, {"--size"}));
      const std::string& v = args[++i];
      // For example, "--size medium" sets onlySize to that size's index, "--size all" restores -1,
      // and "--size huge" leaves -2 and is refused. A later --size overrides an earlier one.
      onlySize = -2;
      for (int s = 0; s < kFaceSizeCount; ++s)
        if (v == kFaceSizeNames[s]) onlySize = s;
      if (v == "all") onlySize = -1;
      if (onlySize == -2) return UsageError("face export-all: " + res::FormatString(res::IDS_TOOL_BAD_SIZE, {v}));
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return UsageError("face export-all: " + res::FormatString(res::IDS_TOOL_UNKNOWN_OPTION, {args[i]}));
    } else if (dir.empty() && !args[i].empty()) {
      dir = args[i];
    } else {
      return UsageError("face export-all: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"DIR"}));
    }
  }
  if (dir.empty()) return UsageError("face export-all: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"DIR"}));

  ToolEnvironment inst;
  if (int status = LocateEnvironment(options, &inst)) return status;
  if (int status = PrepareUserArchives(inst)) return status;
  std::error_code ec;
  // The error_code overload does not throw. An existing folder is accepted; a path that exists as
  // a file fails the is_directory check.
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) return Fail("face export-all: " + res::FormatString(res::IDS_TOOL_CANNOT_CREATE_FOLDER, {dir}));

  const bool expansion = kaocg::IsExpansion(inst.edition);
  std::vector<ArchiveJob> jobs;
  std::size_t total = 0;
  int failed = 0;
  for (int type = 0; type < kImageArchiveTypeCount; ++type) {
    // The result is dereferenced without a check, so every type below kImageArchiveTypeCount must
    // have constants for both editions.
    const ArchiveConstants& c = *FindArchiveConstants(type, expansion);
    if (onlySize >= 0 && c.faceSize != onlySize) continue;
    ArchiveJob job{type, BuildArchivePath(type, inst.userFolder, inst.dataFolder).value_or(""), {}};
    const int first = FirstImageNumber(type, expansion);
    if (c.editable) {
      const std::vector<bool> used = UsedSlots(job.path, c);
      // An unreadable slot bitmap counts as one failure and skips that archive; the remaining
      // archives are still exported.
      if (used.empty()) {
        Fail("face export-all: " + res::FormatString(res::IDS_TOOL_CANNOT_READ_USED_SLOTS, {job.path}));
        ++failed;
        continue;
      }
      for (std::uint32_t slot = 0; slot < kUserSlotCount; ++slot)
        if (used[slot]) job.pictures.push_back({kFirstUserFace + static_cast<int>(slot), c.faceSize, first + static_cast<int>(slot)});
    } else {
      for (std::uint32_t slot = 0; slot < c.entryCount; ++slot)
        job.pictures.push_back({ShippedSlotFaceNumber(inst.edition, slot), c.faceSize, first + static_cast<int>(slot)});
    }
    // The total is known before any writing, so the progress line can show the position out of the
    // final count.
    total += job.pictures.size();
    jobs.push_back(std::move(job));
  }

  const bool progress = ::isatty(STDERR_FILENO) != 0;
  std::size_t done = 0, written = 0;
  for (const ArchiveJob& job : jobs) {
    for (const Picture& p : job.pictures) {
      // The line is redrawn every 16 pictures and for the last one. With 40 pictures it shows
      // 1/40, 17/40, 33/40 and 40/40.
      if (progress && (done % 16 == 0 || done + 1 == total))
        std::fprintf(stderr, "\rface export-all: %s", res::FormatString(res::IDS_TOOL_PROGRESS, {done + 1, total}).c_str());
      ++done;
      CDIB picture;
      std::string error;
      const std::string out = (std::filesystem::path(dir) / FileName(p)).string();
      // Read and write failures share the report below; a successful write continues past it.
      if (!TransferFaceImage(inst, p.imageNumber, &picture, kModeRead, true)) {
        error = res::FormatString(res::IDS_TOOL_CANNOT_READ_PICTURE_FROM, {job.path});
      } else if (WritePngFile(picture, out, error)) {
        ++written;
        continue;
      }
      // Ends the progress line so the error message starts on a line of its own.
      if (progress) std::fputc('\n', stderr);
      // Fail is called here only to print the message; its status is ignored, and failures are
      // counted in failed instead.
      Fail("face export-all: " + res::FormatString(res::IDS_TOOL_FILE_REASON, {Describe(p), error}));
      ++failed;
    }
  }
  if (progress && total > 0) std::fputc('\n', stderr);
  // The count of written files is printed to standard output even when some pictures failed.
  std::printf("%s\n", res::FormatString(res::IDS_TOOL_PICTURES_WRITTEN, {written, dir}).c_str());
  // One failure or more makes the exit status whatever Fail returns.
  if (failed) return Fail("face export-all: " + res::FormatString(res::IDS_TOOL_PICTURES_FAILED, {failed}));
  return kExitOk;
}

const std::string kUsage = std::string(
    "usage: kaocgtool face export-all DIR [--size large|medium|small|all] [options]\n"
    "\n"
    "Writes every stored face of the installed edition as a PNG file into DIR\n"
    "(made when missing): every picture of the shipped face archives and every\n"
    "user slot whose picture is stored (marked used in its editable archive), in\n"
    "the sizes asked for (default all), each as face export writes it. The files\n"
    "are named by face number and size, for example 0012-large.png or\n"
    "1700-small.png; a picture that two face numbers share is written once, under\n"
    "the lower number. On a terminal a progress line shows on standard error.\n"
    "A picture that cannot be read or written is reported by its face number and\n"
    "the others are still written; the exit status is then 1.\n"
    "\noptions:\n") + kEnvironmentOptions;

}  // namespace

const Command kFaceExportAllCommand{"face export-all", "write every stored face as PNG files", kUsage.c_str(),
                                    &FaceExportAll};

}  // namespace kaocgtool
