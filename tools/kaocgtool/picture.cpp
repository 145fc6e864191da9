// kaocgtool picture IN OUT.png [--cut LEFT TOP WIDTH HEIGHT --size W H]:
// a picture file read the way the import dialog reads it, written as a
// PNG: the whole work picture, or the face that the range selection's 決定
// makes from a given selection.
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "import/BMPCutModel.h"
#include "import/DIB.h"
#include "import/PictureReader.h"
#include "tools/kaocgtool/Command.h"
#include "tools/kaocgtool/PictureFile.h"
#include "tools/kaocgtool/g1t_common.h"

namespace kaocgtool {
namespace {

// Far above the 240 x 240 of the largest face, yet a face of this size stays
// a few dozen megabytes.
constexpr int kMaxFaceSide = 4096;

// A selection in work-picture pixels, given by its top-left corner and size, together with the
// size of the face to produce.
struct CutRequest {
  int left = 0, top = 0, width = 0, height = 0;
  int faceWidth = 0, faceHeight = 0;
};

// One expected number: the name used in messages, an inclusive range, and where the parsed value
// goes.
struct NumberArg {
  const char* name;
  int low;
  int high;
  int* value;
};

// Reads the values of one option from args[at + 1 ...]; the failure text in
// error when they are missing or out of range.
bool ReadNumbers(const Args& args, std::size_t at, std::initializer_list<NumberArg> numbers, std::string& error) {
  const std::string& option = args[at];
  // args.size() - at - 1 counts the arguments after the option; at is always a valid index, so
  // this cannot wrap. For example, "--size 60" at the end leaves 1 < 2, and the error names "W H".
  if (args.size() - at - 1 < numbers.size()) {
    std::string names;
    for (const NumberArg& n : numbers) names += (names.empty() ? "" : " ") + std::string(n.name);
    error = res::FormatString(res::IDS_TOOL_OPTION_NEEDS, {option, names});
    return false;
  }
  std::size_t i = at + 1;
  for (const NumberArg& n : numbers) {
    // Values are parsed in order, and the first bad one stops the loop.
    if (!ParseInt(args[i], n.low, n.high, *n.value)) {
      error = res::FormatString(res::IDS_TOOL_BAD_NUMBER_FOR, {n.name, option, args[i], n.low, n.high});
      return false;
    }
    ++i;
  }
  return true;
}

int Picture(const Args& args) {
  std::vector<std::string> files;
  bool haveCut = false, haveSize = false;
  CutRequest cut;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string error;
    if (a == "--cut") {
      if (haveCut) return UsageError("picture: " + res::FormatString(res::IDS_TOOL_OPTION_TWICE, {"--cut"}));
      // LEFT and TOP may be 0; WIDTH and HEIGHT must be at least 1.
      if (!ReadNumbers(args, i,
                       {{"LEFT", 0, INT_MAX, &cut.left},
                        {"TOP", 0, INT_MAX, &cut.top},
                        {"WIDTH", 1, INT_MAX, &cut.width},
                        {"HEIGHT", 1, INT_MAX, &cut.height}},
                       error))
        return UsageError("picture: " + error);
      haveCut = true;
      // Skips the four values just read.
      i += 4;
    } else if (a == "--size") {
      if (haveSize) return UsageError("picture: " + res::FormatString(res::IDS_TOOL_OPTION_TWICE, {"--size"}));
      if (!ReadNumbers(args, i, {{"W", 1, kMaxFaceSide, &cut.faceWidth}, {"H", 1, kMaxFaceSide, &cut.faceHeight}},
                       error))
        return UsageError("picture: " + error);
      haveSize = true;
      i += 2;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("picture: " + res::FormatString(res::IDS_TOOL_UNKNOWN_OPTION, {a}));
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) return UsageError("picture: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"IN OUT.png"}));
  // --cut and --size must come together: either one alone is a usage error.
  if (haveCut != haveSize) return UsageError("picture: " + res::FormatString(res::IDS_TOOL_CUT_AND_SIZE));

  CDIB work;
  std::string message;
  // Three outcomes: read, not opened, or refused with the import's own message.
  switch (ReadPictureFile(files[0], work, message)) {
    case PictureReadResult::kRead: break;
    case PictureReadResult::kNotOpened: return Fail("picture: " + res::FormatString(res::IDS_TOOL_CANNOT_OPEN, {files[0]}));
    case PictureReadResult::kRefused: return Fail(message);  // the import dialog's own text
  }

  std::string error;
  // Without --cut, the whole work picture is written as it was read.
  if (!haveCut) {
    if (!WritePngFile(work, files[1], error)) return Fail("picture: " + error);
    return kExitOk;
  }

  const int pw = work.GetWidth(), ph = work.GetHeight();
  // Differences instead of sums, so that no value near INT_MAX overflows.
  if (cut.left >= pw || cut.width > pw - cut.left || cut.top >= ph || cut.height > ph - cut.top)
    return Fail("picture: " + res::FormatString(res::IDS_TOOL_SELECTION_OUTSIDE,
                                                {cut.left, cut.top, cut.width, cut.height, pw, ph, files[0]}));
  // The face rectangle starts at (0, 0) with the requested size; the model is also given the work
  // picture's size.
  CBMPCutModel model({0, 0, cut.faceWidth, cut.faceHeight}, pw, ph);
  // The selection is passed as corner coordinates: cut 10 20 30 40 becomes {10, 20, 40, 60}.
  model.SetSelection({cut.left, cut.top, cut.left + cut.width, cut.top + cut.height});
  CDIB face;
  // Cut scales the selected range of work into face at the size given to the model.
  if (!model.Cut(work, face)) return Fail("picture: " + res::FormatString(res::IDS_TOOL_FACE_NOT_MADE));
  if (!WritePngFile(face, files[1], error)) return Fail("picture: " + error);
  return kExitOk;
}

}  // namespace

const Command kPictureCommand{
    "picture", "read a picture as the import dialog does, write it or a cut face as PNG",
    "usage: kaocgtool picture IN OUT.png [--cut LEFT TOP WIDTH HEIGHT --size W H]\n\n"
    "Reads IN the way the editor's picture import does (BMP, JPEG, PNG, GIF,\n"
    "WebP, HEIC or AVIF, told by the file's content) and writes the 24-bit work\n"
    "picture as an RGB PNG, at its full width: the width rounded up to a\n"
    "multiple of 4 for 15- to 32-bit BMP and JPEG files, the whole padded file\n"
    "row for 1-, 4- and 8-bit BMP files, the picture's own width for the other\n"
    "formats with transparent parts on black. JPEG and WebP pictures are turned\n"
    "as their EXIF orientation says, HEIC and AVIF as their container says.\n\n"
    "With --cut and --size, writes instead the W x H face that the range\n"
    "selection makes of the selection whose top-left corner is (LEFT, TOP) and\n"
    "whose size is WIDTH x HEIGHT, in pixels of the work picture counted from\n"
    "its top row: a selection larger than the face (either way) is shrunk by\n"
    "area averaging, any other stretched by nearest pixel, the selection's corner\n"
    "pixels becoming the face's. The selection must lie inside the work picture;\n"
    "W and H are 1 to 4096 (the editor's faces are 240 x 240, 96 x 120 and\n"
    "60 x 60).\n\n"
    "A file the import refuses prints the import's message on standard error.\n",
    &Picture};

}  // namespace kaocgtool
