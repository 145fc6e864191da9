// WebP pictures through libwebp: a still picture (lossy, lossless, with or
// without alpha), or the first frame of an animation as it shows on the
// animation's canvas. Alpha is laid on black as a PNG's is, the picture
// keeps its own width, and the orientation of an EXIF chunk is applied.
#include <memory>
#include <new>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

#include "import/DIB.h"
#include "import/Orientation.h"
#include "import/PictureReader.h"
#include "import/WorkPicture.h"
#include "res/strings.h"

namespace {

// These deleters let unique_ptr free the libwebp objects on every early return of the decoders
// below.
struct DemuxDeleter {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// The 1 asks for the first EXIF chunk. The iterator is released only when a chunk was found. A
// file without EXIF keeps orientation::kAsStored.
int ExifOrientation(const WebPDemuxer* demux) {
  WebPChunkIterator chunk;
  int orientation = orientation::kAsStored;
  if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
    orientation = orientation::FromExif(chunk.chunk.bytes, chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  return orientation;
}

// Composites the first frame onto the animation canvas in RGBA on the calling thread. The canvas
// sides from the decoder must match the demuxer's, since the caller checked those against the caps
// and FromRgb is given them. The canvas belongs to the decoder, so FromRgb copies it before the
// decoder is deleted on return. Rows are width × 4 bytes, so a 100-wide canvas has rows of 400
// bytes.
bool DecodeAnimationStart(const WebPData& file, std::uint32_t width, std::uint32_t height, CDIB& picture) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&file, &options));
  if (!decoder) return false;
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != width || info.canvas_height != height)
    return false;
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || !canvas) return false;
  return workpicture::FromRgb(canvas, width, height, std::size_t{width} * 4, 4, picture);
}

// Uses the bitstream's own sides, not the canvas, and checks them before allocating. A 3 × 2
// picture gets a stride of 12 and a 24-byte buffer that libwebp fills in place.
bool DecodeStill(const std::uint8_t* data, std::size_t size, CDIB& picture) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return false;
  if (features.width <= 0 || features.height <= 0 ||
      !workpicture::FitsRgba(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height)))
    return false;
  const auto width = static_cast<std::uint32_t>(features.width);
  const auto height = static_cast<std::uint32_t>(features.height);
  const std::size_t stride = std::size_t{width} * 4;
  std::vector<std::uint8_t> rgba(stride * height);
  if (!WebPDecodeRGBAInto(data, size, rgba.data(), rgba.size(), static_cast<int>(stride))) return false;
  return workpicture::FromRgb(rgba.data(), width, height, stride, 4, picture);
}

// The demuxer gives the canvas sides and format flags, and the caps are checked before either
// decoder allocates. ANIMATION_FLAG picks the animation path. Decoding goes into a local picture,
// so work is replaced only after the orientation has also been applied.
bool Decode(const std::uint8_t* data, std::size_t size, CDIB& work) {
  const WebPData file{data, size};
  std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&file));
  if (!demux) return false;
  const std::uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const std::uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  if (!workpicture::FitsRgba(width, height)) return false;
  const std::uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  CDIB picture;
  const bool decoded = (flags & ANIMATION_FLAG) ? DecodeAnimationStart(file, width, height, picture)
                                                : DecodeStill(data, size, picture);
  if (!decoded) return false;
  if (!orientation::Apply(picture, picture.GetWidth(), picture.GetHeight(), ExifOrientation(demux.get()), false))
    return false;
  work.TakeOver(picture);
  return true;
}

}  // namespace

// Null data fails without reaching Decode. An allocation failure anywhere in decoding also counts
// as a failed read. The message is set only when the read fails.
bool ReadWebpFile(const std::uint8_t* data, std::size_t size, std::string_view fileName, CDIB& work,
                  std::string& message) {
  bool read = false;
  try {
    read = data && Decode(data, size, work);
  } catch (const std::bad_alloc&) {
    read = false;
  }
  if (!read) message = FileMessage(fileName, res::IDS_WEBP_READ_FAILED);
  return read;
}
