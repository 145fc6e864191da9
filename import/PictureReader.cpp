#include "import/PictureReader.h"

#include <fstream>
#include <memory>
#include <new>

#include "import/PngFile.h"
#include "res/strings.h"

std::string FileMessage(std::string_view fileName, int stringId) {
  std::string text(fileName);
  text += '\n';
  text += res::LoadString(stringId);
  return text;
}

std::string BitCountMessage(int bitCount, std::uint32_t clrUsed) {
  // The colours-used field is shown as the signed number it always was.
  return std::string(res::LoadString(res::IDS_BMP_BAD_COLOR_COUNT)) + "\nBitCount [" + std::to_string(bitCount) +
         "] ClrUsed [" + std::to_string(static_cast<std::int32_t>(clrUsed)) + "]";
}

bool ReadPngFile(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                 std::string& message) {
  if (pngfile::DecodeToDib(data, size, work)) return true;
  message = FileMessage(fileName, res::IDS_PNG_READ_FAILED);
  return false;
}

PictureReadResult ReadPictureBytes(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                                   std::string& message) {
  message.clear();
  const bool bmp = size >= 2 && data[0] == 'B' && data[1] == 'M';
  const bool png = pngfile::HasSignature(data, size);
  const bool ok = bmp   ? ReadBmpFile(data, size, fileName, work, message)
                  : png ? ReadPngFile(data, size, fileName, work, message)
                        : ReadJpegFile(data, size, fileName, work, message);
  return ok ? PictureReadResult::kRead : PictureReadResult::kRefused;
}

PictureReadResult ReadPictureFile(const std::filesystem::path& path, CDIB& work, std::string& message) {
  message.clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) return PictureReadResult::kNotOpened;
  const std::string name = path.filename().string();
  std::error_code ec;
  const std::uintmax_t length = std::filesystem::file_size(path, ec);
  if (ec) return PictureReadResult::kNotOpened;

  std::uint8_t magic[sizeof pngfile::kSignature] = {};
  file.read(reinterpret_cast<char*>(magic), sizeof magic);
  const std::size_t magicBytes = static_cast<std::size_t>(file.gcount());
  const bool bmp = magicBytes >= 2 && magic[0] == 'B' && magic[1] == 'M';
  const bool png = pngfile::HasSignature(magic, magicBytes);
  file.clear();
  file.seekg(0);
  const int refusal = bmp ? res::IDS_BMP_UNSUPPORTED_FORMAT
                      : png ? res::IDS_PNG_READ_FAILED
                            : res::IDS_JPEG_HEADER_FAILED;
  if (length > kMaxPictureFileBytes) {
    message = FileMessage(name, refusal);
    return PictureReadResult::kRefused;
  }
  const std::size_t size = static_cast<std::size_t>(length);
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[size ? size : 1]);
  if (!bytes) {
    message = FileMessage(name, refusal);
    return PictureReadResult::kRefused;
  }
  file.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(size));
  // A file that shrank while it was read is read as far as it goes.
  const std::size_t got = static_cast<std::size_t>(file.gcount());
  return ReadPictureBytes(bytes.get(), got, name, work, message);
}
