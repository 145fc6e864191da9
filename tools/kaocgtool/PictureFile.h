// Picture files for the tool's commands. PNG comes in and goes out through
// the PNG module; every other format comes in through the editor's own import
// readers, so the tool sees them as the editor's import does (BMP and JPEG
// widths rounded up to a multiple of 4). Failures leave one line, naming the file
// and the reason, in error.
#pragma once

#include <string>

#include "import/PngFile.h"

class CDIB;

namespace kaocgtool {

// A picture file as a 24-bit picture; transparent parts are laid on black.
bool ReadPicture24(const std::string& path, CDIB& picture, std::string& error);

// A picture file as 8-bit RGBA; only a PNG keeps its transparency.
bool ReadPictureRgba(const std::string& path, pngfile::RgbaImage& image, std::string& error);

// A 24-bit picture as an RGB PNG, a 32-bit one as RGBA. The file is written
// whole or not at all.
bool WritePngFile(const CDIB& picture, const std::string& path, std::string& error);
bool WritePngFile(const pngfile::RgbaImage& image, const std::string& path, std::string& error);

}  // namespace kaocgtool
