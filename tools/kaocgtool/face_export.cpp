// kaocgtool face export: one stored picture as a PNG.
#include <charconv>
#include <string>

#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGArchive.h"
#include "facedata/KaoCGImageArchive.h"
#include "import/DIB.h"
#include "tools/kaocgtool/Command.h"
#include "tools/kaocgtool/FaceTool.h"
#include "tools/kaocgtool/PictureFile.h"
#include "tools/kaocgtool/ToolEnvironment.h"

namespace kaocgtool {
namespace {

// Works on a copy of the arguments so that TakeEnvironmentOptions can remove the environment
// options. Exactly IMAGE_NUMBER and OUT.png must remain.
int FaceExport(const Args& input) {
  Args args = input;
  EnvironmentOptions options;
  if (int status = TakeEnvironmentOptions(args, &options)) return status;
  if (args.size() != 2) return UsageError("face export: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"IMAGE_NUMBER OUT.png"}));
  int n = 0;
  const char* end = args[0].data() + args[0].size();
  // from_chars must consume the whole argument: "12a" stops at 'a' so p != end, and "+5" fails to
  // parse. An empty argument is refused explicitly.
  if (const auto [p, ec] = std::from_chars(args[0].data(), end, n); ec != std::errc() || p != end || args[0].empty())
    return UsageError("face export: " + res::FormatString(res::IDS_TOOL_NOT_IMAGE_NUMBER, {args[0]}));

  ToolEnvironment inst;
  if (int status = LocateEnvironment(options, &inst)) return status;
  // The edition decides which shipped ranges FindImagePlace accepts; the ranges listed in the
  // error message differ between editions in the same way.
  const bool expansion = kaocg::IsExpansion(inst.edition);
  const std::optional<kaocg_func::ImagePlace> place = kaocg_func::FindImagePlace(n, expansion);
  if (!place) {
    return Fail(res::FormatString(expansion ? res::IDS_TOOL_NO_IMAGE_EXPANSION : res::IDS_TOOL_NO_IMAGE_BASE,
                                  {args[0], "1-1100, 1102-2201, 2203-3302, " +
                                                std::string(expansion ? "3304-4901, 4903-6500, 6502-8099"
                                                                      : "3304-4759, 4761-6216, 6218-7673")}));
  }
  // PrepareUserArchives is called only for an image in an editable archive; a shipped image is
  // read without it.
  if (kaocg_func::IsEditableImageArchive(place->archiveType)) {
    if (int status = PrepareUserArchives(inst)) return status;
  }
  CDIB picture;
  // On a read failure the message names the archive path, or "?" when BuildArchivePath gives none.
  if (!kaocg_func::TransferFaceImage(inst, n, &picture, kaocg_func::kModeRead, true)) {
    return Fail(res::FormatString(
        res::IDS_TOOL_CANNOT_READ_IMAGE,
        {args[0], kaocg_func::BuildArchivePath(place->archiveType, inst.userFolder, inst.dataFolder).value_or("?")}));
  }
  std::string error;
  // WritePngFile puts its own reason in error, and that reason is reported unchanged.
  if (!WritePngFile(picture, args[1], error)) return Fail(error);
  return kExitOk;
}

// Built once at static initialisation, so the pointer kUsage.c_str() passed to the Command below
// stays valid while the program runs.
const std::string kUsage = std::string(
    "usage: kaocgtool face export IMAGE_NUMBER OUT.png [options]\n"
    "\n"
    "Reads the picture of IMAGE_NUMBER from the face archives of the installed\n"
    "edition and writes it as a 32-bit RGBA PNG at its stored size (256 x 256,\n"
    "128 x 128 or 64 x 64, alpha from the face's mask).\n"
    "Image numbers: 1-1100, 1102-2201, 2203-3302 the user's large, medium and\n"
    "small faces; base game 3304-4759, 4761-6216, 6218-7673 and expansion\n"
    "3304-4901, 4903-6500, 6502-8099 the shipped large, medium and small faces.\n"
    "\noptions:\n") + kEnvironmentOptions;

}  // namespace

const Command kFaceExportCommand{"face export", "write the picture of an image number as a PNG", kUsage.c_str(),
                                 &FaceExport};

}  // namespace kaocgtool
