#include "import/heif/HeifReader.h"

#include <climits>
#include <memory>
#include <new>

#include <libheif/heif.h>

#include "import/DIB.h"
#include "import/WorkPicture.h"

namespace heifreader {
namespace {

struct ContextDeleter {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

bool DecodePrimary(const std::uint8_t* data, std::size_t size, CDIB& work) {
  if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return false;
  std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
  if (!context) return false;
  // libheif refuses any image past this side before it decodes; the
  // picture cap below is checked before the decoder runs as well.
  heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(workpicture::kMaxSide));
  heif_context_set_max_decoding_threads(context.get(), 0);
  if (heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code != heif_error_Ok)
    return false;
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
    return false;
  std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
  // Both the stored and the shown sides: a turn swaps them.
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  const int storedWidth = heif_image_handle_get_ispe_width(handle.get());
  const int storedHeight = heif_image_handle_get_ispe_height(handle.get());
  if (width <= 0 || height <= 0 || !workpicture::FitsRgba(std::uint64_t(width), std::uint64_t(height)))
    return false;
  if (storedWidth > 0 && storedHeight > 0 &&
      !workpicture::FitsRgba(std::uint64_t(storedWidth), std::uint64_t(storedHeight)))
    return false;
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
  std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
  if (!options) return false;
  heif_image* rawImage = nullptr;
  if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, options.get()).code != heif_error_Ok ||
      !rawImage)
    return false;
  std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
  const int outWidth = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int outHeight = heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int channels = alpha ? 4 : 3;
  if (!pixels || outWidth <= 0 || outHeight <= 0 || heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8 ||
      stride < outWidth * channels)
    return false;
  return workpicture::FromRgb(pixels, static_cast<std::uint32_t>(outWidth), static_cast<std::uint32_t>(outHeight),
                              static_cast<std::size_t>(stride), channels, work);
}

}  // namespace

bool Available() { return true; }

bool Decode(const std::uint8_t* data, std::size_t size, CDIB& work) {
  try {
    return DecodePrimary(data, size, work);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace heifreader
