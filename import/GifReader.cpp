// GIF pictures through giflib: the first frame, placed on the file's
// logical screen as a viewer shows it. What the frame leaves uncovered and
// its transparent pixels are black, as a PNG's transparent parts are; the
// screen grows to hold a frame that does not fit it. Later frames are not
// read at all.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <gif_lib.h>

#include "import/DIB.h"
#include "import/PictureReader.h"
#include "import/WorkPicture.h"
#include "res/strings.h"

namespace {

struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
};

int ReadFromSource(GifFileType* gif, GifByteType* out, int n) {
  auto* source = static_cast<Source*>(gif->UserData);
  if (n <= 0) return 0;
  const std::size_t left = source->size - source->at;
  const std::size_t count = static_cast<std::size_t>(n) < left ? static_cast<std::size_t>(n) : left;
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// The rows of an interlaced frame come in four passes: every 8th row from
// row 0, every 8th from 4, every 4th from 2, every 2nd from 1.
int InterlacedRow(int index, int height) {
  constexpr int kStart[4] = {0, 4, 2, 1};
  constexpr int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rows = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (index < rows) return kStart[pass] + index * kStep[pass];
    index -= rows;
  }
  return -1;
}

bool DecodeFirstFrame(const std::uint8_t* data, std::size_t size, CDIB& work) {
  Source source{data, size, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadFromSource, &error));
  if (!gif) return false;
  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return false;
    if (record == TERMINATE_RECORD_TYPE) return false;  // no frame at all
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return false;
      // Graphic control: packed flags, delay (2 bytes), transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
        transparent = (block[1] & 1) ? block[4] : -1;
      while (block)
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return false;
      continue;
    }
    if (record == IMAGE_DESC_RECORD_TYPE) break;
  }
  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return false;
  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return false;
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours || !colours->Colors || colours->ColorCount <= 0) return false;
  const std::uint64_t width = std::max<std::uint64_t>(gif->SWidth > 0 ? std::uint64_t(gif->SWidth) : 0,
                                                      std::uint64_t(frame.Left) + std::uint64_t(frame.Width));
  const std::uint64_t height = std::max<std::uint64_t>(gif->SHeight > 0 ? std::uint64_t(gif->SHeight) : 0,
                                                       std::uint64_t(frame.Top) + std::uint64_t(frame.Height));
  if (!workpicture::Fits(width, height, false)) return false;
  CDIB picture;
  if (!picture.Create(static_cast<int>(width), -static_cast<int>(height), nullptr, 24)) return false;
  std::unique_ptr<GifPixelType[]> line(new (std::nothrow) GifPixelType[static_cast<std::size_t>(frame.Width)]);
  if (!line) return false;
  for (int i = 0; i < frame.Height; ++i) {
    if (DGifGetLine(gif.get(), line.get(), frame.Width) == GIF_ERROR) return false;
    const int row = frame.Interlace ? InterlacedRow(i, frame.Height) : i;
    std::uint8_t* out = picture.GetPixelAddress(frame.Left, frame.Top + row);
    for (int x = 0; x < frame.Width; ++x, out += 3) {
      const int index = line[x];
      if (index == transparent || index >= colours->ColorCount) continue;  // black
      const GifColorType& c = colours->Colors[index];
      out[0] = c.Blue;
      out[1] = c.Green;
      out[2] = c.Red;
    }
  }
  work.TakeOver(picture);
  return true;
}

}  // namespace

bool ReadGifFile(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                 std::string& message) {
  bool read = false;
  try {
    read = DecodeFirstFrame(data, size, work);
  } catch (const std::bad_alloc&) {
    read = false;
  }
  if (!read) message = FileMessage(fileName, res::IDS_GIF_READ_FAILED);
  return read;
}
