// The picture readers of the import dialog: a BMP, JPEG, PNG, GIF, WebP,
// HEIC or AVIF file becomes the 24-bit bottom-up work picture that the range
// selection cuts the faces from.
// The dialog shows the message text a refused file yields; these functions
// only build it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "import/DIB.h"
#include "import/PictureFormats.h"

// Files larger than this are not read into memory at all; no picture within
// the picture size cap needs more.
inline constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t{3} << 29;  // 1.5 GiB

// Reads a BMP file held in memory. On success replaces work and returns true;
// otherwise returns false with the text to show in message, and work stays
// as it was. fileName is the file's name without its folder.
//
// Width rounding: 1-, 4- and 8-bit files take every pixel of the padded file
// row (the padding shows through the colour table), 15- to 32-bit files are
// widened to a multiple of 4 with black columns. Bit-field files honour
// their three masks. A file that ends inside its pixel rows is refused,
// unless only the padding of its last row is missing.
bool ReadBmpFile(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                 std::string& message);

// Decodes a JPEG file held in memory with the editor's own baseline decoder
// into the work picture, as ReadBmpFile; the width is rounded up to a
// multiple of 4 with black columns.
bool ReadJpegFile(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                  std::string& message);

// Decodes a PNG file held in memory into the work picture, as ReadBmpFile.
// The work picture has the file's own width (no rounding) and its
// transparent parts are laid on black.
bool ReadPngFile(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                 std::string& message);

// Every JPEG the import reads: what the own decoder reads stays with it (its
// results unchanged), files it refuses for their coding process or colour
// model (progressive, arithmetic, extended, CMYK, YCCK) go to libjpeg-turbo;
// either way the width is rounded as ReadJpegFile rounds it, the EXIF
// orientation is applied, and a failure shows the own decoder's two
// messages (header, decoding).
bool ReadJpegPicture(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                     std::string& message);

// The readers of the formats below keep the picture's own width and lay
// transparent parts on black, as ReadPngFile does.

// The first frame of a GIF file, on the file's logical screen.
bool ReadGifFile(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                 std::string& message);

// A still WebP picture or the first frame of an animated one, turned as its
// EXIF chunk says.
bool ReadWebpFile(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                  std::string& message);

// The primary image of a HEIC or AVIF file (format says which, for the
// message); without libheif the file is refused by its format's name.
bool ReadHeifFile(const std::uint8_t* data, std::size_t size, PictureFormat format, std::string_view fileName,
                  CDIB& work, std::string& message);

enum class PictureReadResult {
  kRead,       // work replaced
  kNotOpened,  // the file could not be opened: nothing to tell the user
  kRefused,    // message holds the text to show
};

// The import dialog's read of one chosen file, its format told by its
// content (PictureFormats.h), never by its name. A file of a format this
// build does not read is refused naming the format where it is known; a
// damaged file of a format it reads gets that format's message.
PictureReadResult ReadPictureFile(const std::filesystem::path& path, CDIB& work, std::string& message);

// The same read of a picture already in memory (a pasted or dropped
// picture's bytes); fileName names it in the messages. Never kNotOpened.
PictureReadResult ReadPictureBytes(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                                   std::string& message);

// The message forms of the readers: "file name\ntext",
// "text\nBitCount [n] ClrUsed [n]", and the refusal of a format not read:
// "file name\ntext" naming the format, or the unknown format's text.
std::string FileMessage(std::string_view fileName, int stringId);
std::string UnreadFormatMessage(std::string_view fileName, PictureFormat format);
std::string BitCountMessage(int bitCount, std::uint32_t clrUsed);
