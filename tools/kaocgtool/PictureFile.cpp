/*
 * Reads picture files into the two in-memory forms the commands use, and writes PNG files.
 * ReadIfPng opens the file and sniffs the PNG signature: PNG bytes are decoded by the PNG module,
 * while any other format is passed by path to the import reader. ReadPictureRgba turns the
 * import's 24-bit BGR rows into opaque RGBA. Both writers encode into memory first and call
 * WriteWholeFile only after encoding succeeded, and every failure sets error to one formatted line
 * naming the path.
 */
#include "tools/kaocgtool/PictureFile.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "import/DIB.h"
#include "import/PictureReader.h"
#include "res/Format.h"
#include "res/strings.h"
#include "tools/kaocgtool/g1t_common.h"

namespace kaocgtool {
namespace {

// kUnreadable means error is already set; kOther means the file opened but does not begin with the
// PNG signature.
enum class Kind { kUnreadable, kPng, kOther };

// Reads the file when it is a PNG; every other format is left to the
// import's reader, which reads it itself.
Kind ReadIfPng(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::uint8_t magic[sizeof pngfile::kSignature] = {};
  std::ifstream file(path, std::ios::binary);
  std::error_code ec;
  // An open failure and a path that is not a regular file give the same cannot-open message.
  if (!file || !std::filesystem::is_regular_file(path, ec)) {
    error = res::FormatString(res::IDS_TOOL_CANNOT_OPEN, {path});
    return Kind::kUnreadable;
  }
  file.read(reinterpret_cast<char*>(magic), sizeof magic);
  // Only the bytes actually read are passed, so a file shorter than the signature is treated as
  // kOther and goes to the import reader.
  if (!pngfile::HasSignature(magic, static_cast<std::size_t>(file.gcount()))) return Kind::kOther;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // The size limit is checked before the whole file is read, so an oversized PNG is refused
  // without loading it; a failed size query is reported the same way.
  if (ec || size > kMaxPictureFileBytes) {
    error = res::FormatString(res::IDS_TOOL_PICTURE_FILE_TOO_LARGE, {path});
    return Kind::kUnreadable;
  }
  if (!ReadWholeFile(path, bytes)) {
    error = res::FormatString(res::IDS_TOOL_CANNOT_READ, {path});
    return Kind::kUnreadable;
  }
  return Kind::kPng;
}

// The import's message on one line, without the file name it begins with.
std::string OneLine(std::string message, const std::string& fileName) {
  // rfind at position 0 is a prefix test: with fileName "a.bmp", "a.bmp\nbad header\nend" becomes
  // "bad header end".
  if (message.rfind(fileName + "\n", 0) == 0) message.erase(0, fileName.size() + 1);
  for (char& c : message)
    if (c == '\n') c = ' ';
  return message;
}

bool ReadWithImportReader(const std::string& path, CDIB& picture, std::string& error) {
  std::string message;
  // Only kRefused carries the reader's own message; kNotOpened maps to the generic cannot-open
  // line.
  switch (ReadPictureFile(path, picture, message)) {
    case PictureReadResult::kRead: return true;
    case PictureReadResult::kNotOpened: error = res::FormatString(res::IDS_TOOL_CANNOT_OPEN, {path}); return false;
    case PictureReadResult::kRefused: break;
  }
  // The reader's message begins with the bare file name rather than the full path, so filename()
  // is what gets stripped.
  error = res::FormatString(res::IDS_TOOL_CANNOT_READ_PICTURE,
                            {path, OneLine(message, std::filesystem::path(path).filename().string())});
  return false;
}

bool WriteEncoded(const std::vector<std::uint8_t>& png, bool encoded, const std::string& why,
                  const std::string& path, std::string& error) {
  // why comes from the encoder and is used only when encoding failed; nothing is written in that
  // case.
  if (!encoded) {
    error = res::FormatString(res::IDS_TOOL_CANNOT_WRITE_BECAUSE, {path, why});
    return false;
  }
  if (!WriteWholeFile(path, png)) {
    error = res::FormatString(res::IDS_TOOL_CANNOT_WRITE, {path});
    return false;
  }
  return true;
}

}  // namespace

bool ReadPicture24(const std::string& path, CDIB& picture, std::string& error) {
  std::vector<std::uint8_t> bytes;
  switch (ReadIfPng(path, bytes, error)) {
    case Kind::kUnreadable: return false;
    case Kind::kOther: return ReadWithImportReader(path, picture, error);
    case Kind::kPng: break;
  }
  std::string why;
  if (pngfile::DecodeToDib(bytes.data(), bytes.size(), picture, &why)) return true;
  error = res::FormatString(res::IDS_TOOL_CANNOT_READ_PICTURE, {path, why});
  return false;
}

bool ReadPictureRgba(const std::string& path, pngfile::RgbaImage& image, std::string& error) {
  std::vector<std::uint8_t> bytes;
  switch (ReadIfPng(path, bytes, error)) {
    case Kind::kUnreadable: return false;
    case Kind::kPng: {
      std::string why;
      if (pngfile::Decode(bytes.data(), bytes.size(), image, &why)) return true;
      error = res::FormatString(res::IDS_TOOL_CANNOT_READ_PICTURE, {path, why});
      return false;
    }
    case Kind::kOther: break;
  }
  // Formats other than PNG arrive as a 24-bit CDIB, so they carry no alpha.
  CDIB work;
  if (!ReadWithImportReader(path, work, error)) return false;
  const auto width = static_cast<std::uint32_t>(work.GetWidth());
  const auto height = static_cast<std::uint32_t>(work.GetHeight());
  image.width = width;
  image.height = height;
  // Filling with 0xFF makes every alpha byte opaque; the loop then overwrites only the three
  // colour bytes of each pixel, e.g. a 2x1 picture gives 8 bytes.
  image.pixels.assign(std::size_t{width} * height * 4, 0xFF);
  std::uint8_t* out = image.pixels.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    // Each row is fetched by its own address instead of stepping on from the previous row, so any
    // padding at a DIB row's end is skipped.
    const std::uint8_t* bgr = work.GetPixelAddress(0, static_cast<int>(y));
    for (std::uint32_t x = 0; x < width; ++x, bgr += 3, out += 4) {
      // DIB pixels are stored blue, green, red, so the first and third bytes swap places to give
      // RGBA order.
      out[0] = bgr[2];
      out[1] = bgr[1];
      out[2] = bgr[0];
    }
  }
  return true;
}

bool WritePngFile(const CDIB& picture, const std::string& path, std::string& error) {
  std::vector<std::uint8_t> png;
  std::string why;
  const bool encoded = pngfile::EncodeDib(picture, png, &why);
  return WriteEncoded(png, encoded, why, path, error);
}

bool WritePngFile(const pngfile::RgbaImage& image, const std::string& path, std::string& error) {
  std::vector<std::uint8_t> png;
  std::string why;
  // A pixel buffer whose size is not width*height*4 is refused before encoding; a 3x2 image needs
  // exactly 24 bytes.
  const bool encoded = image.pixels.size() == std::size_t{image.width} * image.height * 4 &&
                       pngfile::Encode(image.pixels.data(), image.width, image.height, pngfile::Layout::kRgba, png, &why);
  return WriteEncoded(png, encoded, why, path, error);
}

}  // namespace kaocgtool
