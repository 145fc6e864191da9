/*
 * Turns one picture file, or a buffer holding its bytes, into the work picture. ReadPictureFile
 * loads the whole file and hands the bytes to ReadPictureBytes, which tells the format from the
 * content and passes the bytes to that format's reader. JPEG files go either to the own decoder or
 * to libjpeg-turbo, and then through the EXIF orientation. A refusal fills message with the file
 * name and a string-table text, built by FileMessage or, for a format this build does not read, by
 * UnreadFormatMessage.
 */
#include "import/PictureReader.h"

#include <fstream>
#include <memory>
#include <new>

#include "import/JpegDecoder.h"
#include "import/JpegTurbo.h"
#include "import/Orientation.h"
#include "import/PngFile.h"
#include "import/heif/HeifReader.h"
#include "res/strings.h"

std::string FileMessage(std::string_view fileName, int stringId) {
  std::string text(fileName);
  text += '\n';
  text += res::LoadString(stringId);
  return text;
}

// Builds the colour-count message with both header values; because of the cast, a colours-used
// value of 0xFFFFFFFF prints as -1.
std::string BitCountMessage(int bitCount, std::uint32_t clrUsed) {
  // The colours-used field is shown as the signed number it always was.
  return std::string(res::LoadString(res::IDS_BMP_BAD_COLOR_COUNT)) + "\nBitCount [" + std::to_string(bitCount) +
         "] ClrUsed [" + std::to_string(static_cast<std::int32_t>(clrUsed)) + "]";
}

std::string UnreadFormatMessage(std::string_view fileName, PictureFormat format) {
  const PictureFormatInfo& info = InfoOf(format);
  // kUnknown has no name to show, so it gets the file name and the unknown-format text instead.
  if (format == PictureFormat::kUnknown) return FileMessage(fileName, res::IDS_PICTURE_FORMAT_UNKNOWN);
  std::string text = res::LoadString(res::IDS_PICTURE_FORMAT_UNSUPPORTED);
  const std::size_t at = text.find("%s");
  // Only the first %s is replaced with the format's table name; a text without one is shown as it
  // stands.
  if (at != std::string::npos) text.replace(at, 2, info.name);
  return std::string(fileName) + '\n' + text;
}

bool ReadJpegPicture(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                     std::string& message) {
  CDIB picture;
  int width = 0, height = 0;
  bool own = true;
  if (jpegturbo::FrameIsForLibrary(data, size)) {
    // The library takes a file only when the own decoder refuses its
    // headers too, so that nothing the own decoder reads ever changes hands.
    const std::unique_ptr<CJpegDecoder> probe(new (std::nothrow) CJpegDecoder);
    // A probe that could not be allocated also keeps the file with the own decoder, whose own
    // refusal then gives the message; only a negative header result hands the file to the library.
    own = !probe || probe->AnalysisHeader(data, size) >= 0;
    if (probe) probe->ReleaseTables();
  }
  if (own) {
    if (!ReadJpegFile(data, size, fileName, picture, message)) return false;
  } else {
    // The library reports the frame's width and height here, which the orientation step below
    // needs.
    switch (jpegturbo::Decode(data, size, picture, width, height)) {
      case jpegturbo::Result::kRead: break;
      case jpegturbo::Result::kHeaderFailed: message = FileMessage(fileName, res::IDS_JPEG_HEADER_FAILED); return false;
      case jpegturbo::Result::kDecodeFailed: message = FileMessage(fileName, res::IDS_JPEG_DECODE_FAILED); return false;
    }
  }
  // The turn is read from the JPEG data itself, whichever decoder produced the picture.
  const int turn = orientation::FromJpeg(data, size);
  if (turn != orientation::kAsStored) {
    if (own) {
      // The picture's width is rounded; the turn takes the frame's own.
      const std::unique_ptr<CJpegDecoder> header(new (std::nothrow) CJpegDecoder);
      const bool read = header && header->AnalysisHeader(data, size) >= 0;
      if (header) {
        width = header->X;
        height = header->Y;
        header->ReleaseTables();
      }
      // The decoder read these headers a moment ago; should it refuse them
      // now, the file is refused as undecodable.
      if (!read) width = 0;
    }
    // A width of 0 or less, or an Apply that fails, refuses the file with the decoding message.
    if (width <= 0 || !orientation::Apply(picture, width, height, turn, true)) {
      message = FileMessage(fileName, res::IDS_JPEG_DECODE_FAILED);
      return false;
    }
  }
  // Work is replaced only here, after every step has succeeded, so every refusal above leaves it
  // as it was.
  work.TakeOver(picture);
  return true;
}

bool ReadHeifFile(const std::uint8_t* data, std::size_t size, PictureFormat format, std::string_view fileName,
                  CDIB& work, std::string& message) {
  // Without libheif the file is refused by its format's name, as a format this build never reads
  // would be.
  if (!heifreader::Available()) {
    message = UnreadFormatMessage(fileName, format);
    return false;
  }
  if (heifreader::Decode(data, size, work)) return true;
  // The damaged-file message comes from the format table, so HEIC and AVIF each get their own.
  message = FileMessage(fileName, InfoOf(format).damagedMessage);
  return false;
}

bool ReadPngFile(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                 std::string& message) {
  if (pngfile::DecodeToDib(data, size, work)) return true;
  message = FileMessage(fileName, res::IDS_PNG_READ_FAILED);
  return false;
}

PictureReadResult ReadPictureBytes(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                                   std::string& message) {
  // Message is emptied first, so a successful read returns no text left over from an earlier call.
  message.clear();
  const PictureFormat format = DetectPictureFormat(data, size);
  bool ok = false;
  // Any format without a reader here, kUnknown included, falls to the default and is refused by
  // its name.
  switch (format) {
    case PictureFormat::kBmp: ok = ReadBmpFile(data, size, fileName, work, message); break;
    case PictureFormat::kPng: ok = ReadPngFile(data, size, fileName, work, message); break;
    case PictureFormat::kJpeg: ok = ReadJpegPicture(data, size, fileName, work, message); break;
    case PictureFormat::kGif: ok = ReadGifFile(data, size, fileName, work, message); break;
    case PictureFormat::kWebp: ok = ReadWebpFile(data, size, fileName, work, message); break;
    case PictureFormat::kHeic:
    case PictureFormat::kAvif: ok = ReadHeifFile(data, size, format, fileName, work, message); break;
    default: message = UnreadFormatMessage(fileName, format); break;
  }
  return ok ? PictureReadResult::kRead : PictureReadResult::kRefused;
}

PictureReadResult ReadPictureFile(const std::filesystem::path& path, CDIB& work, std::string& message) {
  message.clear();
  std::ifstream file(path, std::ios::binary);
  // An open failure and an unreadable size both return kNotOpened with message left empty.
  if (!file) return PictureReadResult::kNotOpened;
  const std::string name = path.filename().string();
  std::error_code ec;
  const std::uintmax_t length = std::filesystem::file_size(path, ec);
  if (ec) return PictureReadResult::kNotOpened;

  // Only the first kFormatProbeBytes bytes are read here, so that a file refused for its size or
  // for lack of memory still gets its own format's message; a shorter file yields fewer bytes,
  // which gcount reports.
  std::uint8_t magic[kFormatProbeBytes] = {};
  file.read(reinterpret_cast<char*>(magic), sizeof magic);
  const PictureFormat format = DetectPictureFormat(magic, static_cast<std::size_t>(file.gcount()));
  // On a file shorter than the probe, the read sets eof and fail, and these must be cleared before
  // seekg can rewind to the start.
  file.clear();
  file.seekg(0);
  const auto refuse = [&] {
    // For a format this build reads, a refusal reads as a damaged file of that format; any other
    // format gets the unread-format message.
    message = PictureFormatReadable(format) ? FileMessage(name, InfoOf(format).damagedMessage)
                                            : UnreadFormatMessage(name, format);
    return PictureReadResult::kRefused;
  };
  if (length > kMaxPictureFileBytes) return refuse();
  const std::size_t size = static_cast<std::size_t>(length);
  // A zero-length file still gets a one-byte buffer and is then read with a size of 0.
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[size ? size : 1]);
  if (!bytes) return refuse();
  file.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(size));
  // A file that shrank while it was read is read as far as it goes.
  const std::size_t got = static_cast<std::size_t>(file.gcount());
  // ReadPictureBytes tells the format again, this time from the full bytes.
  return ReadPictureBytes(bytes.get(), got, name, work, message);
}
