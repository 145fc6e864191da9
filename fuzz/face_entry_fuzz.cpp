// A stored face as the archive reads it: the first byte picks the face size,
// the rest is the entry (zero-padded to the entry size, as the bytes behind a
// short G1T are), decoded into a picture. The same bytes are also read as
// the head of a LINK archive. The picture must be the one the general
// decoding route gives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "facedata/FaceTexture.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/KaoCGImageArchive.h"
#include "facedata/LinkArchive.h"
#include "import/DIB.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  using namespace kaocg_func;
  const int archiveType = kArchiveEditableLarge + data[0] % 3;
  CDIB picture;
  CKaoCGImageArchive archive(&picture, 1, archiveType, true);
  std::vector<uint8_t> entry(archive.GetEntrySize(), 0);
  std::memcpy(entry.data(), data + 1, std::min(size - 1, entry.size()));
  const bool decoded = archive.DecodeEntry(entry.data());
  if (decoded) {
    // A decoded face is always a whole 32-bit picture.
    if (picture.GetBitCount() != 32 || picture.GetBitsSize() != std::size_t(picture.GetWidth()) * picture.GetHeight() * 4)
      __builtin_trap();
  }
  // The picture is the general route's, red and blue exchanged, whichever
  // route the archive took; a refused entry is refused by both.
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  if (DecodeFaceTexture(entry.data(), static_cast<uint32_t>(entry.size()), &rgba, &width, &height) != decoded)
    __builtin_trap();
  if (decoded) {
    if (width != picture.GetWidth() || height != picture.GetHeight() || rgba.size() != picture.GetBitsSize())
      __builtin_trap();
    const uint8_t* bits = picture.GetBits();
    for (std::size_t i = 0; i < rgba.size(); i += 4)
      if (bits[i] != rgba[i + 2] || bits[i + 1] != rgba[i + 1] || bits[i + 2] != rgba[i] || bits[i + 3] != rgba[i + 3])
        __builtin_trap();
  }
  LinkHeader header;
  std::vector<LinkIndexRecord> records;
  DecodeLinkIndex(data, size, &header, &records);
  return 0;
}
