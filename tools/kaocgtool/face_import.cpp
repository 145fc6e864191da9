// kaocgtool face import: registers a user face as the editor's import
// command does, from three pictures of the face sizes or from one picture
// that the three faces are cut from.
#include <climits>
#include <memory>
#include <string>

#include "facedata/Bushou.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGArchive.h"
#include "facedata/KaoCGImageArchive.h"
#include "import/DIB.h"
#include "import/FaceCut.h"
#include "platform/File.h"
#include "platform/Services.h"
#include "tools/kaocgtool/Command.h"
#include "tools/kaocgtool/FaceTool.h"
#include "tools/kaocgtool/PictureFile.h"
#include "tools/kaocgtool/ToolEnvironment.h"
#include "tools/kaocgtool/g1t_common.h"

namespace kaocgtool {
namespace {

using namespace kaocg_func;
using kaocg_import::CentredCut;
using kaocg_import::CutRect;
using kaocg_import::ScaleByAreaAverage;

// Arguments of one import: the target face, the picture paths, and the square given by --cut,
// valid only when haveCut is set.
struct Request {
  int face = 0;
  // Holds one path to cut from, or three paths in descending size, large first.
  std::vector<std::string> pictures;  // one, or large, medium, small
  bool haveCut = false;
  CutRect cut;
};

// --cut takes the next four words, any other word starting with '-' is an unknown option, and the
// remaining words are FACE followed by one or three pictures.
int ParseRequest(const Args& args, Request* request) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cut") {
      // --cut may appear only once.
      if (request->haveCut) return UsageError("face import: " + res::FormatString(res::IDS_TOOL_OPTION_TWICE, {"--cut"}));
      // args.size() - i - 1 counts the words after --cut; i is below args.size(), so the unsigned
      // subtraction cannot wrap.
      if (args.size() - i - 1 < 4) return UsageError("face import: " + res::FormatString(res::IDS_TOOL_OPTION_NEEDS, {"--cut", "LEFT TOP WIDTH HEIGHT"}));
      int* const values[4] = {&request->cut.left, &request->cut.top, &request->cut.width, &request->cut.height};
      for (int k = 0; k < 4; ++k) {
        // LEFT and TOP must be at least 0, and WIDTH and HEIGHT at least 1, all up to INT_MAX. For
        // example, "--cut 10 20 0 0" is refused on the width.
        if (!ParseInt(args[i + 1 + static_cast<std::size_t>(k)], k < 2 ? 0 : 1, INT_MAX, *values[k]))
          return UsageError("face import: " + res::FormatString(res::IDS_TOOL_BAD_VALUE_FOR,
                                                                  {"--cut", args[i + 1 + static_cast<std::size_t>(k)]}));
      }
      // The cut must be square because the large and small faces are cut from it directly.
      if (request->cut.width != request->cut.height)
        return UsageError("face import: " + res::FormatString(res::IDS_TOOL_CUT_NOT_SQUARE));
      request->haveCut = true;
      // Skips the four values; the loop's ++i then moves past the last one.
      i += 4;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return UsageError("face import: " + res::FormatString(res::IDS_TOOL_UNKNOWN_OPTION, {args[i]}));
    } else {
      words.push_back(args[i]);
    }
  }
  // Two words are FACE and one picture; four words are FACE and three pictures.
  if (words.size() != 2 && words.size() != 4)
    return UsageError("face import: " + res::FormatString(res::IDS_TOOL_IMPORT_EXPECTED));
  if (!ParseInt(words[0], kFirstUserFace, kLastRegistrableFace, request->face))
    return UsageError("face import: " + res::FormatString(res::IDS_TOOL_BAD_USER_FACE, {words[0]}));
  // --cut applies only to the single-picture form.
  if (request->haveCut && words.size() != 2) return UsageError("face import: " + res::FormatString(res::IDS_TOOL_CUT_ONE_PICTURE));
  request->pictures.assign(words.begin() + 1, words.end());
  return kExitOk;
}

// Three pictures of exactly the face sizes, read before anything is written.
int ReadThreePictures(const Request& request, CDIB (&faces)[kFaceSizeCount]) {
  // Goes from large down to small with path index kFaceLarge - s, so the first path is the large
  // face and the rest follow in descending size.
  for (int s = kFaceLarge; s >= kFaceSmall; --s) {
    const std::string& path = request.pictures[static_cast<std::size_t>(kFaceLarge - s)];
    std::string error;
    if (!ReadPicture24(path, faces[s], error)) return Fail("face import: " + error);
    const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(s)];
    // Each picture must match its visible size exactly, with no scaling. The first mismatch stops
    // the read and names the expected and actual sizes.
    if (faces[s].GetWidth() != g.visibleWidth || faces[s].GetHeight() != g.visibleHeight) {
      return Fail("face import: " + res::FormatString(res::IDS_TOOL_FACE_PICTURE_SIZE,
                                                      {FaceSizeWord(s), g.visibleWidth, g.visibleHeight, path,
                                                       faces[s].GetWidth(), faces[s].GetHeight()}));
    }
  }
  return kExitOk;
}

// The three faces cut from one picture: large and small from the square
// (the largest centred one unless --cut names it), medium from the largest
// centred cut of its own aspect, each scaled by area averaging.
int CutOnePicture(const Request& request, CDIB (&faces)[kFaceSizeCount]) {
  const std::string& path = request.pictures[0];
  CDIB picture;
  std::string error;
  if (!ReadPicture24(path, picture, error)) return Fail("face import: " + error);
  const int w = picture.GetWidth(), h = picture.GetHeight();
  // --cut replaces only the square; the medium face is always taken from a centred cut.
  const CutRect square = request.haveCut ? request.cut : CentredCut(w, h, 1, 1);
  // Differences instead of sums, so that no value near INT_MAX overflows.
  if (square.left >= w || square.width > w - square.left || square.top >= h || square.height > h - square.top)
    return Fail("face import: " + res::FormatString(res::IDS_TOOL_CUT_OUTSIDE, {square.left, square.top, square.width,
                                                                                square.height, w, h, path}));
  const FaceGeometry& medium = kFaceGeometry[kFaceMedium];
  // The largest centred cut with the medium face's aspect ratio. A width of 0 is taken to mean
  // that no such cut fits in the picture.
  const CutRect tall = CentredCut(w, h, medium.visibleWidth, medium.visibleHeight);
  if (tall.width == 0)
    return Fail("face import: " + res::FormatString(res::IDS_TOOL_TOO_SMALL_FOR_MEDIUM, {w, h, path}));
  for (int s = kFaceSmall; s <= kFaceLarge; ++s) {
    const FaceGeometry& g = kFaceGeometry[static_cast<std::size_t>(s)];
    // The medium face comes from the tall cut, and the large and small faces from the square. A
    // false result from ScaleByAreaAverage is reported as out of memory.
    if (!ScaleByAreaAverage(picture, s == kFaceMedium ? tall : square, g.visibleWidth, g.visibleHeight, faces[s]))
      return Fail("face import: " + res::FormatString(res::IDS_TOOL_OUT_OF_MEMORY_SCALING, {path}));
  }
  return kExitOk;
}

// The header and index of the archive that image number n is written to:
// a damaged archive is refused before any of the three is written.
bool ArchiveHeaderReads(int n, const ToolEnvironment& inst, std::string* path) {
  // The edition chooses the image ranges FindImagePlace uses. When no place is found, path stays
  // as the caller passed it, empty here.
  const bool expansion = kaocg::IsExpansion(inst.edition);
  const std::optional<ImagePlace> place = FindImagePlace(n, expansion);
  if (!place) return false;
  *path = BuildArchivePath(place->archiveType, inst.userFolder, inst.dataFolder).value_or("");
  // Opened for reading only. When the file cannot be opened, false is returned and path is already
  // set for the caller's message.
  std::unique_ptr<platform::File> file = platform::Current().files->Open(*path, platform::kModeRead);
  if (!file) return false;
  // The archive object is attached to the file only for this header read, and is detached before
  // the function returns.
  CKaoCGImageArchive archive(nullptr, n, place->archiveType, expansion);
  archive.Attach(file.get());
  archive.SetMode(kModeRead);
  const bool ok = archive.SerializeHeader();
  archive.Detach();
  return ok;
}

// The steps run in order: parse, locate the installation, read or cut every picture, lock out the
// editor, check that the game is not running, prepare the user archives, check the three target
// archive headers, build the canvases, and register the face.
int FaceImport(const Args& input) {
  Args args = input;
  EnvironmentOptions options;
  if (int status = TakeEnvironmentOptions(args, &options)) return status;
  Request request;
  if (int status = ParseRequest(args, &request)) return status;
  ToolEnvironment inst;
  if (int status = LocateEnvironment(options, &inst)) return status;

  // Every picture is read and cut before anything is written.
  CDIB faces[kFaceSizeCount];
  // One path means cutting a single picture; otherwise three pictures are read.
  const int read = request.pictures.size() == 1 ? CutOnePicture(request, faces) : ReadThreePictures(request, faces);
  if (read != kExitOk) return read;

  // A local, so whatever LockOutEditor stores in it lasts until FaceImport returns.
  platform::MutexHandle editorLock;
  if (int status = LockOutEditor(&editorLock)) return status;
  if (int status = CheckGameNotRunningForTool()) return status;
  if (int status = PrepareUserArchives(inst)) return status;
  for (int s = kFaceLarge; s >= kFaceSmall; --s) {
    std::string path;
    // FaceToImageNumber gives the image number of this face at size s; the path of the first
    // archive that fails is reported.
    if (!ArchiveHeaderReads(FaceToImageNumber(request.face, s, inst.edition), inst, &path))
      return Fail("face import: " + res::FormatString(res::IDS_TOOL_ARCHIVE_UNREADABLE, {path}));
  }

  // Black canvases of the texture sizes with the face at the top-left
  // corner, opaque.
  CDIB canvases[kFaceSizeCount];
  // A failure to build any of the three canvases stops the command before registration.
  for (int s = kFaceSmall; s <= kFaceLarge; ++s)
    if (!MakeFaceCanvas(faces[s], s, &canvases[s])) return Fail("face import: " + res::FormatString(res::IDS_TOOL_OUT_OF_MEMORY));
  // All three canvases go to RegisterImportedFace in one call. When r.All() is false, the message
  // names the face, r.file and r.reason.
  const RegistrationResult r = RegisterImportedFace(inst, request.face, &canvases[kFaceLarge],
                                                    &canvases[kFaceMedium], &canvases[kFaceSmall]);
  if (!r.All())
    return Fail("face import: " + res::FormatString(res::IDS_TOOL_FACE_NOT_REGISTERED, {request.face, r.file, r.reason}));
  return kExitOk;
}

// Built at static initialisation, before the Command below takes its c_str pointer.
const std::string kUsage = std::string(
    "usage: kaocgtool face import FACE PICTURE [--cut LEFT TOP WIDTH HEIGHT] [options]\n"
    "       kaocgtool face import FACE LARGE MEDIUM SMALL [options]\n"
    "\n"
    "Registers a user face in slot FACE - 1700 of the three editable face\n"
    "archives, as the editor's import command does. FACE is a user face number\n"
    "from 1700 to 2699. Pictures are PNG, BMP, JPEG, GIF, WebP, HEIC or AVIF\n"
    "files, read as the editor's import reads them: transparent parts laid on\n"
    "black, the width of BMP and JPEG pictures rounded up to a multiple of 4.\n"
    "\n"
    "With one PICTURE, the large (240 x 240) and small (60 x 60) faces are made of\n"
    "the largest centred square of the picture, or with --cut of the square whose\n"
    "top-left corner is (LEFT, TOP), in pixels from the top row, and whose WIDTH\n"
    "and HEIGHT are equal; the medium face (96 x 120) of the largest centred cut\n"
    "of 4 : 5. Each is scaled by area averaging: every face pixel is the mean of\n"
    "the picture area it covers.\n"
    "\n"
    "With LARGE, MEDIUM and SMALL, the pictures must be exactly 240 x 240,\n"
    "96 x 120 and 60 x 60 pixels.\n"
    "\n"
    "The faces are put on black canvases of 256, 128 and 64 pixels and written\n"
    "as the editor writes them, the three sizes together or not at all (a run\n"
    "cut short is undone by the next face command). Refused while the game or\n"
    "the editor runs, and nothing is written when a picture cannot be read.\n"
    "Editable archives missing from the user folder are first copied from the\n"
    "game, as the editor's first run does.\n"
    "\noptions:\n") + kEnvironmentOptions;

}  // namespace

// Pairs the command name, its one-line summary and its usage text with FaceImport.
const Command kFaceImportCommand{"face import", "register a user face (1700-2699) from one or three pictures",
                                 kUsage.c_str(), &FaceImport};

}  // namespace kaocgtool
