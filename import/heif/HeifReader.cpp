/*
 * Reads the primary image of HEIC and AVIF files through libheif. When KAOCG_HEIF_SONAME is
 * defined, the library is opened with dlopen; otherwise it is linked directly. Heif() builds the
 * table of function pointers once, and the deleters and DecodePrimary call only through it.
 * DecodePrimary checks the sides against the caps before decoding, asks for interleaved 8-bit RGB
 * or RGBA, and hands the rows to workpicture::FromRgb. Decode turns std::bad_alloc into a plain
 * failure.
 */
#include "import/heif/HeifReader.h"

#include <climits>
#include <memory>
#include <new>

#include <libheif/heif.h>
#if defined(KAOCG_HEIF_SONAME)
#include <dlfcn.h>
#endif

#include "import/DIB.h"
#include "import/WorkPicture.h"

namespace heifreader {
namespace {

// Every libheif function the reader calls.
#define KAOCG_HEIF_FUNCTIONS(X)                                                                              \
  X(heif_context_alloc) X(heif_context_free) X(heif_context_set_maximum_image_size_limit)                    \
  X(heif_context_set_max_decoding_threads) X(heif_context_read_from_memory_without_copy)                     \
  X(heif_context_get_primary_image_handle) X(heif_image_handle_release) X(heif_image_handle_get_width)       \
  X(heif_image_handle_get_height) X(heif_image_handle_get_ispe_width) X(heif_image_handle_get_ispe_height)   \
  X(heif_image_handle_has_alpha_channel) X(heif_decoding_options_alloc) X(heif_decoding_options_free)        \
  X(heif_decode_image) X(heif_image_release) X(heif_image_get_width) X(heif_image_get_height)                \
  X(heif_image_get_plane_readonly) X(heif_image_get_bits_per_pixel_range)

// Holds one pointer per function in KAOCG_HEIF_FUNCTIONS, typed by decltype after libheif's own
// declaration, so each dlsym result is cast to the exact signature.
struct Library {
#define KAOCG_HEIF_MEMBER(f) decltype(&::f) f = nullptr;
  KAOCG_HEIF_FUNCTIONS(KAOCG_HEIF_MEMBER)
#undef KAOCG_HEIF_MEMBER
};

// libheif with its decoders, or null when it cannot be loaded. A shared
// libheif is loaded at the first HEIC or AVIF picture, not with the
// program: loading it sets up every decoder it was built with, which cost
// the editor's start as much as its own work until the first paint.
const Library* Heif() {
  // A function-local static, so the lambda runs once and C++ makes that first run thread-safe. A
  // failed load leaves null for the rest of the process, and later calls do not try again. The
  // dlopen handle is not closed here, so the pointers stay usable.
  static const Library* const loaded = []() -> const Library* {
    static Library l;
#if defined(KAOCG_HEIF_SONAME)
    void* so = dlopen(KAOCG_HEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!so) return nullptr;
// Any one missing symbol makes the whole library count as absent.
#define KAOCG_HEIF_LOAD(f)                                           \
  l.f = reinterpret_cast<decltype(&::f)>(dlsym(so, #f));             \
  if (!l.f) return nullptr;
#else
// In the linked build the addresses are taken directly, so this path cannot fail.
#define KAOCG_HEIF_LOAD(f) l.f = &::f;
#endif
    KAOCG_HEIF_FUNCTIONS(KAOCG_HEIF_LOAD)
#undef KAOCG_HEIF_LOAD
    return &l;
  }();
  return loaded;
}

// The deleters are only reached after Heif() has returned a table, so they call through a loaded
// library.
struct ContextDeleter {
  void operator()(heif_context* c) const { Heif()->heif_context_free(c); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* h) const { Heif()->heif_image_handle_release(h); }
};
struct ImageDeleter {
  void operator()(heif_image* i) const { Heif()->heif_image_release(i); }
};
struct OptionsDeleter {
  void operator()(heif_decoding_options* o) const { Heif()->heif_decoding_options_free(o); }
};

bool DecodePrimary(const std::uint8_t* data, std::size_t size, CDIB& work) {
  // Refuses empty input and input longer than INT_MAX bytes before the library is even loaded.
  if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return false;
  const Library* heif = Heif();
  if (!heif) return false;
  std::unique_ptr<heif_context, ContextDeleter> context(heif->heif_context_alloc());
  if (!context) return false;
  // libheif refuses any image past this side before it decodes; the
  // picture cap below is checked before the decoder runs as well.
  heif->heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(workpicture::kMaxSide));
  heif->heif_context_set_max_decoding_threads(context.get(), 0);
  if (heif->heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr).code != heif_error_Ok)
    return false;
  heif_image_handle* rawHandle = nullptr;
  // Both the error code and a null handle count as failure.
  if (heif->heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok || !rawHandle)
    return false;
  std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
  // Both the stored and the shown sides: a turn swaps them.
  const int width = heif->heif_image_handle_get_width(handle.get());
  const int height = heif->heif_image_handle_get_height(handle.get());
  const int storedWidth = heif->heif_image_handle_get_ispe_width(handle.get());
  const int storedHeight = heif->heif_image_handle_get_ispe_height(handle.get());
  // The shown sides are checked, then the stored (ispe) sides when both are positive, because the
  // decoder works at the stored size before it turns the picture.
  if (width <= 0 || height <= 0 || !workpicture::FitsRgba(std::uint64_t(width), std::uint64_t(height)))
    return false;
  if (storedWidth > 0 && storedHeight > 0 &&
      !workpicture::FitsRgba(std::uint64_t(storedWidth), std::uint64_t(storedHeight)))
    return false;
  const bool alpha = heif->heif_image_handle_has_alpha_channel(handle.get()) != 0;
  // The chroma follows the alpha flag, so the plane has exactly the 3 or 4 channels that FromRgb
  // is told below.
  const heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
  std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif->heif_decoding_options_alloc());
  if (!options) return false;
  heif_image* rawImage = nullptr;
  if (heif->heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, options.get()).code != heif_error_Ok ||
      !rawImage)
    return false;
  std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
  // The sides are read from the decoded image, not the handle, because they describe the plane
  // actually handed back.
  const int outWidth = heif->heif_image_get_width(image.get(), heif_channel_interleaved);
  const int outHeight = heif->heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* pixels = heif->heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int channels = alpha ? 4 : 3;
  // FromRgb takes only 8-bit channels, and each row must hold a full pixel row. For example, RGB
  // 10 pixels wide needs a stride of at least 30 bytes.
  if (!pixels || outWidth <= 0 || outHeight <= 0 || heif->heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8 ||
      stride < outWidth * channels)
    return false;
  // FromRgb copies the pixels into work before image releases the plane on return.
  return workpicture::FromRgb(pixels, static_cast<std::uint32_t>(outWidth), static_cast<std::uint32_t>(outHeight),
                              static_cast<std::size_t>(stride), channels, work);
}

}  // namespace

// The first call loads libheif.
bool Available() { return Heif() != nullptr; }

bool Decode(const std::uint8_t* data, std::size_t size, CDIB& work) {
  try {
    return DecodePrimary(data, size, work);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace heifreader
