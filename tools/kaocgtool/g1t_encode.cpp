// kaocgtool g1t encode IN OUT.g1t [--format CODE] [--platform P]: a picture
// becomes a one-texture G1T through the editor's sequence for a new face.
#include <bit>
#include <cstdio>

#include "tools/kaocgtool/Command.h"
#include "tools/kaocgtool/PictureFile.h"
#include "tools/kaocgtool/g1t_common.h"
#include "zfx/BinaryStream.h"
#include "zfx/G1TFile.h"
#include "zfx/Image.h"
#include "zfx/PixelFormat.h"

namespace kaocgtool {
namespace {

int G1tEncode(const Args& args) {
  std::vector<std::string> files;
  // Defaults used when the options are absent: RGBA8 and platform 0. A repeated option keeps its
  // last value.
  int format = zfx::TQR_PIXEL_FORMAT_RGBA8, platform = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Both options take the next argument as their value, so options and file names may come in
    // any order.
    if (args[i] == "--format" || args[i] == "--platform") {
      const bool isFormat = args[i] == "--format";
      if (i + 1 >= args.size()) return UsageError("g1t encode: " + res::FormatString(res::IDS_TOOL_NEEDS_VALUE, {args[i]}));
      // Format codes must lie in 0 to 63 and platforms in 0 to 4, both inclusive; for example
      // "--format 64" or "--platform -1" is refused.
      if (!ParseInt(args[i + 1], 0, isFormat ? 63 : 4, isFormat ? format : platform))
        return UsageError("g1t encode: " + res::FormatString(res::IDS_TOOL_BAD_VALUE_FOR, {args[i], args[i + 1]}));
      // Skips the value just read so that it is not taken as a file name.
      ++i;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return UsageError("g1t encode: " + res::FormatString(res::IDS_TOOL_UNKNOWN_OPTION, {args[i]}));
    } else {
      files.push_back(args[i]);
    }
  }
  // The first plain argument is the input picture and the second is the output file.
  if (files.size() != 2) return UsageError("g1t encode: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"IN OUT.g1t"}));

  pngfile::RgbaImage picture;
  std::string error;
  if (!ReadPictureRgba(files[0], picture, error)) return Fail("g1t encode: " + error);
  const std::uint32_t w = picture.width, h = picture.height;
  // has_single_bit rejects zero as well as any other non-power of two: 256 x 128 passes, while 240
  // x 240 is refused.
  if (!std::has_single_bit(w) || !std::has_single_bit(h))
    return Fail("g1t encode: " + res::FormatString(res::IDS_TOOL_SIDES_NOT_POWERS_OF_TWO, {files[0], w, h}));
  zfx::CImage image;
  // A failure of either Create or ImportBytes is reported with the same too-large message.
  if (!image.Create(w, h, zfx::kImageDirect) || !image.ImportBytes(picture.pixels, zfx::kChannelAll))
    return Fail("g1t encode: " + res::FormatString(res::IDS_TOOL_PICTURE_TOO_LARGE, {files[0]}));

  zfx::CG1TFileImpl file;
  // Platform and pixel format are set on the empty file before the texture is added, following the
  // editor's sequence for a new face.
  file.SetPlatform(platform);
  if (!file.SetPixelFormat(format)) return Fail("g1t encode: " + res::FormatString(res::IDS_TOOL_FORMAT_REFUSED, {format}));
  if (!file.AddTexture()) return Fail("g1t encode: " + res::FormatString(res::IDS_TOOL_CANNOT_ADD_TEXTURE));
  zfx::CG1TTexture& texture = file.GetTexture(0);
  if (!file.SetImage(texture, image)) return Fail("g1t encode: " + res::FormatString(res::IDS_TOOL_NOT_A_TEXTURE, {files[0]}));
  // For a non-indexed format, an initialized texture gets the requested format again with
  // TQR_PIXEL_FORMAT_NONE as its second format. Indexed formats keep the formats that SetImage
  // gave them.
  if (texture.IsInitialized() && !zfx::IsIndexedFormat(format)) texture.SetFormats(format, zfx::TQR_PIXEL_FORMAT_NONE);
  // Validate may replace the stored format with one the platform keeps. Its reported codes go to
  // standard error whether it passes or not, and only then does a failure end the command.
  const bool valid = file.Validate();
  for (std::int32_t code : file.GetReportedCodes())
    std::fprintf(stderr, "kaocgtool: g1t encode: %s\n", ToolkitMessage(code).c_str());
  if (!valid) return Fail("g1t encode: " + res::FormatString(res::IDS_TOOL_VALIDATION_FAILED, {files[0]}));

  // The file is written twice: a counting pass finds the size, then a second pass writes into a
  // buffer of exactly that size. A zero size, or a second pass that writes a different count,
  // means nothing is saved.
  zfx::CBinaryWriterForUpdateSize counter;
  const std::uint32_t size = file.Write(counter);
  std::vector<std::uint8_t> out(size);
  zfx::CBinaryWriterToMemory writer(out.data(), size);
  if (size == 0 || file.Write(writer) != size) return Fail("g1t encode: " + res::FormatString(res::IDS_TOOL_G1T_NOT_WRITTEN));
  if (!WriteWholeFile(files[1], out)) return Fail("g1t encode: " + res::FormatString(res::IDS_TOOL_CANNOT_WRITE, {files[1]}));
  return kExitOk;
}

}  // namespace

const Command kG1tEncodeCommand{
    "g1t encode", "encode a picture (PNG, BMP, JPEG, GIF, WebP, ...) as a one-texture G1T",
    "usage: kaocgtool g1t encode IN OUT.g1t [--format CODE] [--platform P]\n\n"
    "Reads a picture (any the editor's import reads) whose sides are powers of two and writes it\n"
    "as a G1T file of one texture, the way the editor stores a new face: platform\n"
    "P (0 to 4, default 0), pixel format CODE (0 to 63, default 0 = RGBA8), then\n"
    "validation, which may store another format that the platform keeps (RGBA8\n"
    "becomes BGRA8 on platform 0). The messages of validation go to standard\n"
    "error. A PNG keeps its transparency; other pictures are read as the\n"
    "editor's import reads them (BMP and JPEG widths rounded up to a multiple\n"
    "of 4, transparent parts on black) and are opaque.\n",
    &G1tEncode};

}  // namespace kaocgtool
