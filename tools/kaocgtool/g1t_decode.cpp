// kaocgtool g1t decode FILE OUT.png: level 0 of texture 0 as the editor
// decodes a stored face (into a float image, exported as RGBA bytes).
#include "tools/kaocgtool/Command.h"
#include "tools/kaocgtool/PictureFile.h"
#include "tools/kaocgtool/g1t_common.h"
#include "zfx/BinaryStream.h"
#include "zfx/G1TFile.h"
#include "zfx/Image.h"

namespace kaocgtool {
namespace {

int G1tDecode(const Args& args) {
  // Exactly two arguments, the G1T file and then the PNG path; any other count is a usage error
  // before anything is read.
  if (args.size() != 2) return UsageError("g1t decode: " + res::FormatString(res::IDS_TOOL_EXPECTED, {"FILE OUT.png"}));
  zfx::CG1TFileImpl file;
  if (!ReadG1tFile("g1t decode", args[0], file)) return kExitFailure;
  zfx::CImage image;
  pngfile::RgbaImage picture;
  // GetImage decodes the stored data of texture 0 into a float CImage, and ExportBytes turns every
  // channel into RGBA bytes in picture.pixels; a failure of either step gets the same message.
  if (!file.GetImage(file.GetTexture(0), image) || !image.ExportBytes(picture.pixels, zfx::kChannelAll))
    return Fail("g1t decode: " + res::FormatString(res::IDS_TOOL_TEXTURE_NOT_DECODED, {args[0]}));
  // The PNG takes its size from the decoded image, not from the G1T header fields.
  picture.width = image.GetWidth();
  picture.height = image.GetHeight();
  std::string error;
  if (!WritePngFile(picture, args[1], error)) return Fail("g1t decode: " + error);
  return kExitOk;
}

}  // namespace

const Command kG1tDecodeCommand{"g1t decode", "decode texture 0 of a G1T file to PNG",
                                "usage: kaocgtool g1t decode FILE OUT.png\n\n"
                                "Decodes level 0 of the first face of texture 0 exactly as the editor decodes\n"
                                "a stored face and writes it as an RGBA PNG picture.\n",
                                &G1tDecode};

}  // namespace kaocgtool
