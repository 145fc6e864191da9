/*
 * Implements CDIB, a picture held as a heap block with an info header and its colour table plus a
 * separate pixel array, and CDIBPal, a palette built from such a picture or read from a palette
 * stream. Each path that gives a picture new content (Create, CreateToOverwrite, CreateFromInfo,
 * CopyWhole, Copy, TakeOver, Load) gets the new header and pixels before ReleaseBits frees the old
 * pixels. It then records who owns the new ones in ownBits_ and calls OnBitsChanged. CopyRectTo
 * clips a rectangle with ClipCopy and picks a rule for the pair of bit counts from kCopyRules. It
 * then copies row by row, either as stored values or as colours unpacked and repacked. Load and
 * Save use the Windows bitmap file layout, whose rows are bottom-up in the file.
 */
#include "import/DIB.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <istream>
#include <new>
#include <ostream>
#include <utility>

#include "import/DibRow.h"
#include "import/LargePages.h"
#include "import/Sprite.h"

namespace {

using dib::kInfoHeaderSize;

// Only these six bit counts pass creation and loading; any other count is refused before memory is
// allocated.
bool IsValidBitCount(int bitCount) {
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
      return true;
    default:
      return false;
  }
}

// A copy of a header with its colour table, in storage that InfoDeleter
// frees; null when memory runs out.
BITMAPINFOHEADER* CloneInfo(const BITMAPINFOHEADER* info, std::size_t infoBytes) {
  // The nothrow form returns null instead of throwing. infoBytes covers the header and its colour
  // table, so the table travels with the copy.
  void* raw = ::operator new(infoBytes, std::nothrow);
  if (raw) std::memcpy(raw, info, infoBytes);
  return static_cast<BITMAPINFOHEADER*>(raw);
}

// 16-bit pixels: red in bits 10-14, green 5-9, blue 0-4.
std::uint16_t Pack555(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  // Each channel keeps its top five bits. Example: red 0xFF, green 0x80, blue 0x08 give 0x7C00 |
  // 0x0200 | 0x0001 = 0x7E01, and the word's top bit stays 0.
  return static_cast<std::uint16_t>(((red & 0xF8) << 7) | ((green & 0xF8) << 2) | (blue >> 3));
}

void WriteWord(std::uint8_t* p, std::uint16_t v) { dib::PutLe16(p, v); }

// Pixel array allocation, zeroed; null past the cap or when memory runs out.
std::uint8_t* AllocPixels(std::uint64_t bytes) {
  // Checked on the 64-bit count, before it is narrowed to size_t.
  if (bytes > dib::kMaxPictureBytes) return nullptr;
  // A zero-byte picture still gets a one-byte block, so a non-null result means success for every
  // size.
  const std::size_t size = static_cast<std::size_t>(bytes ? bytes : 1);
  std::uint8_t* pixels = new (std::nothrow) std::uint8_t[size];
  if (!pixels) return nullptr;
  PreferLargePages(pixels, size);
  // Clearing also covers row padding, so WriteBits, which writes whole strides, emits zeros there.
  std::memset(pixels, 0, size);
  return pixels;
}

// As AllocPixels, for pixels that the caller overwrites at once: clearing
// them first cost every decoded face a pass over its bytes.
std::uint8_t* AllocPixelsToOverwrite(std::uint64_t bytes) {
  // Zero and over-cap sizes take AllocPixels' path, which gives a one-byte zeroed block or null;
  // only ordinary sizes skip the clearing.
  if (bytes == 0 || bytes > dib::kMaxPictureBytes) return AllocPixels(bytes);
  std::uint8_t* pixels = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)];
  if (pixels) PreferLargePages(pixels, static_cast<std::size_t>(bytes));
  return pixels;
}

// Stream size from the current position to the end; -1 when the stream
// cannot tell. The position is left where it was.
std::int64_t RemainingBytes(std::istream& file) {
  // A tellg of -1 means the stream cannot report a position, and then nothing is measured.
  const std::streampos here = file.tellg();
  if (here == std::streampos(-1)) return -1;
  file.seekg(0, std::ios::end);
  const std::streampos end = file.tellg();
  // The seek back comes before the checks, so a successful measurement leaves the position
  // unchanged; the !file test then also catches a failed seek.
  file.seekg(here);
  if (end == std::streampos(-1) || !file) return -1;
  return static_cast<std::int64_t>(end - here);
}

bool ReadExact(std::istream& file, void* dst, std::size_t n) {
  file.read(static_cast<char*>(dst), static_cast<std::streamsize>(n));
  // A read that reaches end of file still counts when it delivered all n bytes; a short read sets
  // failbit, and gcount then falls short of n.
  return file.good() || (file.eof() && static_cast<std::size_t>(file.gcount()) == n);
}

// kNone makes CopyRectTo do nothing, kValues copies stored pixel values, and kColours unpacks
// source pixels to RGB and repacks them at the destination's depth.
enum class CopyRule { kNone, kValues, kColours };

// The width and height that CopyRectTo copies.
struct CopyExtent {
  std::int64_t width;
  std::int64_t height;
};

// The width is clipped to the destination the way the copy always has
// (from the rectangle's size in source bits), then kept inside both rows;
// the height to the destination's rows. Either may end up 0 or below.
CopyExtent ClipCopy(const CDIB& src, const CDIB& dst, int dx, int dy, int w, int h, int sx) {
  const int srcBits = src.GetBitCount();
  const int dstBits = dst.GetBitCount();
  const std::int64_t dstWidth = dst.GetWidth();
  const std::int64_t dstRows = dst.GetHeight();
  std::int64_t cw = w;
  std::int64_t ch = h;
  // The rectangle's width in source bits, rounded up to whole bytes, is rescaled to destination
  // pixels. Example: w 10 at 8 source bits is 80 bits, which spans 5 pixels at 16 destination
  // bits, so cw is clipped only when dx + 5 exceeds the destination width.
  if (dx + ((cw * srcBits + 7) / 8 * 8) / dstBits > dstWidth) cw = dstWidth - dx;
  // The height is not clipped against the source here; CopyRectTo skips any row whose source
  // address is null.
  if (dy + ch > dstRows) ch = dstRows - dy;
  // Each row is written from (dx, ·) and read from (sx, ·): keep both runs
  // inside their rows, whatever the bit counts, so that no row can run past
  // the end of either pixel array.
  if (dx >= 0) cw = std::min<std::int64_t>(cw, dstWidth - dx);
  // With a negative dx or sx these bounds are not applied, but GetPixelAddress then returns null
  // for every row, so nothing is copied.
  if (sx >= 0) cw = std::min<std::int64_t>(cw, static_cast<std::int64_t>(src.GetWidth()) - sx);
  return {cw, ch};
}

// How a pair of bit counts is copied: the stored values as they are
// (pictures of one bit count), the colours they stand for (index or 16-bit
// pictures into 16 or 24 bits, and 24 into 16 bits), or not at all.
struct CopyRuleRow {
  int srcBits;
  int dstBits;
  CopyRule rule;
};
// Unlisted pairs fall to kNone: 1 or 32 bits on either side, 16 or 24 bits into 4 or 8, and 4 and
// 8 into each other.
constexpr CopyRuleRow kCopyRules[] = {
    {4, 4, CopyRule::kValues},    {4, 16, CopyRule::kColours},  {4, 24, CopyRule::kColours},
    {8, 8, CopyRule::kValues},    {8, 16, CopyRule::kColours},  {8, 24, CopyRule::kColours},
    {16, 16, CopyRule::kValues},  {16, 24, CopyRule::kColours}, {24, 16, CopyRule::kColours},
    {24, 24, CopyRule::kValues},
};

CopyRule CopyRuleFor(int srcBits, int dstBits) {
  for (const CopyRuleRow& r : kCopyRules)
    if (r.srcBits == srcBits && r.dstBits == dstBits) return r.rule;
  return CopyRule::kNone;
}

// Writes a stored value as pixel x of the row starting at row (4, 8, 16 or
// 24 bits; the other pixels of a shared byte keep their bits).
inline void StorePixelValue(std::uint8_t* row, int bitCount, std::size_t x, std::uint32_t v) {
  // For 4 bits an even x is the high nibble. Example: x 3 lands in byte 1 and, being odd, replaces
  // the low nibble while pixel 2 in the high nibble is kept.
  switch (bitCount) {
    case 4: {
      std::uint8_t& b = row[x / 2];
      b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | v) : static_cast<std::uint8_t>((b & 0x0F) | (v << 4));
      break;
    }
    case 8:
      row[x] = static_cast<std::uint8_t>(v);
      break;
    case 16:
      WriteWord(row + 2 * x, static_cast<std::uint16_t>(v));
      break;
    case 24:
      // A 24-bit value is stored low byte first in the three bytes starting at 3x.
      row[3 * x] = static_cast<std::uint8_t>(v);
      row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
      break;
    default:
      break;
  }
}

// Writes a colour as pixel x of a 16- or 24-bit row.
void StoreColour(std::uint8_t* row, int bitCount, std::size_t x, const RGBQUAD& c) {
  // Any bit count other than 24 is written as a 5-5-5 word; the kColours pairs only send 16 and 24
  // here.
  if (bitCount == 24) {
    std::uint8_t* p = row + 3 * x;
    p[0] = c.rgbBlue;
    p[1] = c.rgbGreen;
    p[2] = c.rgbRed;
  } else {
    WriteWord(row + 2 * x, Pack555(c.rgbRed, c.rgbGreen, c.rgbBlue));
  }
}

// One row of a copy: n pixels from pixel srcFirst of the source bytes at
// src to pixel dstFirst of the destination bytes at dst; pixels whose key
// equals transparent are skipped (-1: none is).
struct CopyRow {
  const std::uint8_t* src;
  // srcFirst and dstFirst count pixels from the byte that src and dst point at, as PixelInByte
  // gives them, not from the start of the row.
  std::size_t srcFirst;
  std::uint8_t* dst;
  std::size_t dstFirst;
  int n;
  std::int64_t transparent;

  bool Keeps(int bitCount, int i) const {
    return transparent == -1 || dib::TransparencyKey(src, bitCount, srcFirst + i) != transparent;
  }
};

// Pixel by pixel, so that a picture copied onto itself reads each pixel
// before the copy reaches it. One loop per bit count.
template <int Bits>
void CopyRowValuesOf(const CopyRow& row) {
  for (int i = 0; i < row.n; ++i)
    if (row.Keeps(Bits, i))
      StorePixelValue(row.dst, Bits, row.dstFirst + i, dib::PixelValue(row.src, Bits, row.srcFirst + i));
}

// Bit counts other than 4, 8, 16 and 24 copy nothing; those four are the only depths the kValues
// pairs use.
void CopyRowValues(const CopyRow& row, int bitCount) {
  switch (bitCount) {
    case 4:
      return CopyRowValuesOf<4>(row);
    case 8:
      return CopyRowValuesOf<8>(row);
    case 16:
      return CopyRowValuesOf<16>(row);
    case 24:
      return CopyRowValuesOf<24>(row);
    default:
      return;
  }
}

// Source and destination differ in bit count, so they are two pictures and
// a run of pixels may be unpacked before it is written.
void CopyRowColours(const CopyRow& row, const dib::RowFormat& format, int dstBits) {
  // The 256 RGBQUADs take 1 KiB of stack. A row of 600 pixels is done in runs of 256, 256 and 88.
  constexpr int kRun = 256;
  RGBQUAD colours[kRun];
  for (int start = 0; start < row.n; start += kRun) {
    const int m = std::min(kRun, row.n - start);
    // The transparency test below reads the source pixel's key, not the unpacked colour.
    dib::UnpackRow(format, row.src, row.srcFirst + start, static_cast<std::size_t>(m), colours);
    for (int i = 0; i < m; ++i)
      if (row.Keeps(format.bitCount, start + i))
        StoreColour(row.dst, dstBits, row.dstFirst + start + i, colours[i]);
  }
}

}  // namespace

// Header blocks come from raw ::operator new in AllocInfo, CloneInfo and Load, with the colour
// table behind the struct, so they are freed the same raw way.
void CDIB::InfoDeleter::operator()(BITMAPINFOHEADER* p) const { ::operator delete(p); }

CDIB::CDIB() = default;

CDIB::~CDIB() { ReleaseBits(); }

void CDIB::ReleaseBits() {
  // A large block needs its byte count back, a new[] array is deleted, and shared pixels are only
  // forgotten. The fields are reset, so a second call does nothing.
  if (ownBits_ == kOwnsLargeBlock)
    largeblock::Free(bits_, ownedBytes_);
  else if (ownBits_)
    delete[] bits_;
  bits_ = nullptr;
  ownBits_ = 0;
  ownedBytes_ = 0;
}

std::unique_ptr<CDIB> CDIB::CreateObject(const char* className) {
  // Names are compared exactly and case-sensitively; a null or unknown name gives null.
  if (!className) return nullptr;
  if (std::strcmp(className, "CDIB") == 0) return std::make_unique<CDIB>();
  if (std::strcmp(className, "CSprite") == 0) return std::make_unique<CSprite>();
  if (std::strcmp(className, "CPhasedSprite") == 0) return std::make_unique<CPhasedSprite>();
  return nullptr;
}

bool CDIB::Serialize(std::iostream& archive, bool loading) {
  // Pending output goes out before the same stream is read from or written to.
  archive.flush();
  return loading ? Load(archive) : Save(archive);
}

bool CDIB::AllocInfo(int width, int height, std::size_t infoBytes) {
  // INT_MIN is refused because negating it below would overflow int. The block must hold at least
  // the info header.
  if (infoBytes < kInfoHeaderSize || height == INT_MIN) return false;
  void* raw = ::operator new(infoBytes, std::nothrow);
  if (!raw) return false;
  // Zeroing leaves the colour table, and every header field not set below, at 0.
  std::memset(raw, 0, infoBytes);
  std::unique_ptr<BITMAPINFOHEADER, InfoDeleter> info(static_cast<BITMAPINFOHEADER*>(raw));
  info->biSize = kInfoHeaderSize;
  info->biWidth = width;
  info->biHeight = height < 0 ? -height : height;
  info->biPlanes = 1;
  info->biBitCount = 8;
  // The sign only sets the flag; the header always stores a non-negative row count.
  topDown_ = height < 0 ? 1 : 0;
  info_ = std::move(info);
  infoBytes_ = infoBytes;
  return true;
}

bool CDIB::Create(int width, int height, void* bits, int bitCount) {
  return CreateOwnedOrShared(width, height, bits, bitCount, true);
}

bool CDIB::CreateToOverwrite(int width, int height, int bitCount) {
  return CreateOwnedOrShared(width, height, nullptr, bitCount, false);
}

bool CDIB::CreateOwnedOrShared(int width, int height, void* bits, int bitCount, bool clear) {
  // A zero width or height is allowed and gives an empty pixel array.
  if (!IsValidBitCount(bitCount) || width < 0 || height == INT_MIN) return false;
  // Widened before negating; with INT_MIN already refused, this is |height|.
  const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
  // The size is kept in 64 bits, so the cap check sees the true size before any narrowing.
  const std::uint64_t size = dib::StrideOf(width, bitCount) * rows;
  if (size > dib::kMaxPictureBytes) return false;
  std::uint8_t* pixels = static_cast<std::uint8_t*>(bits);
  // A big picture about to be overwritten (a decoded photo) gets a block
  // of its own, on large pages from its first byte to its last.
  const bool large = !bits && !clear && largeblock::Mapped(static_cast<std::size_t>(size));
  if (large) {
    pixels = largeblock::Allocate(static_cast<std::size_t>(size));
    if (!pixels) return false;
  } else if (!bits) {
    pixels = clear ? AllocPixels(size) : AllocPixelsToOverwrite(size);
    if (!pixels) return false;
  }
  // Index pictures get a full table of 2^bitCount entries: 4 << 8 is 1024 bytes for 256 entries, 4
  // << 1 is 8 bytes for 2, and deeper pictures get none.
  const std::size_t infoBytes = kInfoHeaderSize + (bitCount <= 8 ? std::size_t{4} << bitCount : 0);
  // The picture's orientation is the opposite of AllocInfo's sign rule.
  if (!AllocInfo(width, -height, infoBytes)) {
    // Nothing of the picture has changed yet, so only the pixels allocated here are undone, each
    // by its matching release; shared bits are left alone.
    if (large)
      largeblock::Free(pixels, static_cast<std::size_t>(size));
    else if (!bits)
      delete[] pixels;
    return false;
  }
  // AllocInfo always writes 8, so the real count is set here.
  info_->biBitCount = static_cast<std::uint16_t>(bitCount);
  // Old pixels are released only after every allocation has succeeded.
  ReleaseBits();
  bits_ = pixels;
  // Shared bits get 0, so ReleaseBits never frees them. ownedBytes_ is set only for the large
  // block, whose Free needs the size.
  ownBits_ = large ? kOwnsLargeBlock : bits ? 0 : 1;
  ownedBytes_ = large ? static_cast<std::size_t>(size) : 0;
  OnBitsChanged();
  return true;
}

bool CDIB::CreateFromInfo(const BITMAPINFOHEADER* src, const void* bits, bool copy) {
  if (!src || src->biSize != kInfoHeaderSize || !IsValidBitCount(src->biBitCount) ||
      src->biCompression != dib::kBiRgb || src->biWidth < 0 || src->biHeight == INT_MIN)
    return false;
  const std::uint32_t colors = dib::ColorCountOf(*src);
  const std::uint64_t rows = static_cast<std::uint64_t>(
      src->biHeight < 0 ? -static_cast<std::int64_t>(src->biHeight) : src->biHeight);
  const std::uint64_t size = dib::StrideOf(src->biWidth, src->biBitCount) * rows;
  if (size > dib::kMaxPictureBytes) return false;
  std::uint8_t* pixels = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(bits));
  if (copy) {
    // With bits given, the memcpy below writes every byte, so clearing is skipped; without bits
    // the picture starts zeroed.
    pixels = bits ? AllocPixelsToOverwrite(size) : AllocPixels(size);
    if (!pixels) return false;
    if (bits) std::memcpy(pixels, bits, static_cast<std::size_t>(size));
  }
  // The header's stated colour count decides how many table bytes are copied from behind src.
  const std::size_t infoBytes = kInfoHeaderSize + 4 * std::size_t{colors};
  if (!AllocInfo(src->biWidth, src->biHeight, infoBytes)) {
    if (copy) delete[] pixels;
    return false;
  }
  // AllocInfo has set topDown_ from the sign of src's height, and the memcpy then brings in that
  // signed height, so biHeight is reset to the row count. Example: biHeight -5 gives topDown_ 1
  // and biHeight 5.
  const bool topDown = topDown_ != 0;
  std::memcpy(info_.get(), src, infoBytes);
  info_->biHeight = static_cast<std::int32_t>(rows);
  info_->biPlanes = 1;
  topDown_ = topDown ? 1 : 0;
  ReleaseBits();
  bits_ = pixels;
  // A copied picture here always uses new[] storage, so ownedBytes_ stays at the 0 that
  // ReleaseBits left.
  ownBits_ = copy ? 1 : 0;
  OnBitsChanged();
  return true;
}

bool CDIB::CopyWhole(const CDIB& src) {
  if (!src.info_) return false;
  // The qualified call uses CDIB's own stride × rows from src's header, not an override from a
  // derived picture.
  const std::size_t size = src.CDIB::GetBitsSize();
  std::uint8_t* pixels = AllocPixels(size);
  if (!pixels) return false;
  // A source header without pixels gives a zeroed array of the same size.
  if (src.bits_) std::memcpy(pixels, src.bits_, size);
  BITMAPINFOHEADER* info = CloneInfo(src.info_.get(), src.infoBytes_);
  if (!info) {
    delete[] pixels;
    return false;
  }
  // The header is swapped only after both allocations succeed, so a failure leaves this picture
  // untouched.
  info_.reset(info);
  infoBytes_ = src.infoBytes_;
  ReleaseBits();
  bits_ = pixels;
  ownBits_ = 1;
  topDown_ = src.topDown_;
  OnBitsChanged();
  return true;
}

void CDIB::TakeOver(CDIB& src) noexcept {
  // A transfer to itself would release the very pixels it is about to take.
  if (&src == this) return;
  // This picture's own pixels go first. src's fields are then moved in, leaving src with the
  // values of a newly constructed picture.
  ReleaseBits();
  info_ = std::move(src.info_);
  infoBytes_ = std::exchange(src.infoBytes_, 0);
  bits_ = std::exchange(src.bits_, nullptr);
  ownBits_ = std::exchange(src.ownBits_, 0);
  ownedBytes_ = std::exchange(src.ownedBytes_, 0);
  topDown_ = std::exchange(src.topDown_, 0);
  OnBitsChanged();
}

bool CDIB::Copy(const CDIB& src) {
  if (&src == this) return true;
  if (!src.info_) return false;
  const auto* phased = dynamic_cast<const CPhasedSprite*>(&src);
  // A phased sprite copied into another phased sprite, and every non-phased source, take the
  // whole-array copy. Only a phased source copied into a picture that is not phased is cut down to
  // one phase.
  if (!phased || dynamic_cast<const CPhasedSprite*>(this)) return CopyWhole(src);

  // A plain picture of the source's current phase.
  const int width = src.GetWidth();
  const int height = src.GetHeight();
  const std::uint64_t size = dib::StrideOf(width, src.info_->biBitCount) * static_cast<std::uint64_t>(height);
  std::uint8_t* pixels = AllocPixels(size);
  if (!pixels) return false;
  BITMAPINFOHEADER* info = CloneInfo(src.info_.get(), src.infoBytes_);
  if (!info) {
    delete[] pixels;
    return false;
  }
  info_.reset(info);
  infoBytes_ = src.infoBytes_;
  info_->biWidth = width;
  info_->biHeight = height;
  ReleaseBits();
  bits_ = pixels;
  ownBits_ = 1;
  topDown_ = src.topDown_;
  // The zeroed pixels are then filled by a same-depth copy, with -1 so that no pixel is skipped.
  // For bit counts with no copy rule (1 or 32 bits), the picture stays zeroed.
  src.CopyRectTo(*this, 0, 0, width, height, 0, 0, -1);
  OnBitsChanged();
  return true;
}

std::uint8_t* CDIB::GetPixelAddress(int x, int y) {
  if (!info_ || !bits_) return nullptr;
  if (x < 0 || x >= info_->biWidth || y < 0 || y >= info_->biHeight) return nullptr;
  // A bottom-up picture stores its top row last. Example: with height 10, y 0 is stored row 9 when
  // bottom-up and row 0 when top-down.
  const std::size_t row = topDown_ ? static_cast<std::size_t>(y) : static_cast<std::size_t>(info_->biHeight - 1 - y);
  // The byte offset rounds down: at 4 bits x 5 gives byte 2, which holds pixels 4 and 5; at 1 bit
  // x 9 gives byte 1.
  return bits_ + row * CDIB::GetStride() + static_cast<std::size_t>(x) * info_->biBitCount / 8;
}

int CDIB::GetWidth() const { return info_ ? info_->biWidth : 0; }
int CDIB::GetHeight() const { return info_ ? info_->biHeight : 0; }
CDIBRect CDIB::GetRect() const { return {0, 0, GetWidth(), GetHeight()}; }

std::size_t CDIB::GetStride() const {
  return info_ ? static_cast<std::size_t>(dib::StrideOf(info_->biWidth, info_->biBitCount)) : 0;
}

std::size_t CDIB::GetBitsSize() const {
  return info_ ? CDIB::GetStride() * static_cast<std::size_t>(info_->biHeight) : 0;
}

RGBQUAD* CDIB::GetColorTable() {
  // Any header block longer than the info header is taken to hold a table, starting straight after
  // the header.
  return info_ && infoBytes_ > kInfoHeaderSize
             ? reinterpret_cast<RGBQUAD*>(reinterpret_cast<std::uint8_t*>(info_.get()) + kInfoHeaderSize)
             : nullptr;
}

const RGBQUAD* CDIB::GetColorTable() const { return const_cast<CDIB*>(this)->GetColorTable(); }

std::uint32_t CDIB::GetColorCount() const {
  if (!info_) return 0;
  // Header bytes beyond the info header are 4-byte entries. The result is the smaller of the
  // header's stated count and the entries the block holds.
  const std::size_t held = (infoBytes_ - kInfoHeaderSize) / 4;
  return static_cast<std::uint32_t>(std::min<std::size_t>(dib::ColorCountOf(*info_), held));
}

void CDIB::Fill(std::uint32_t colour) {
  if (!info_ || !bits_) return;
  const std::size_t size = CDIB::GetBitsSize();
  // A colour reference keeps red in the low byte: 0x0000FF00 gives green 0xFF, with red and blue
  // 0.
  const std::uint32_t red = colour & 0xFF;
  const std::uint32_t green = (colour >> 8) & 0xFF;
  const std::uint32_t blue = (colour >> 16) & 0xFF;
  switch (info_->biBitCount) {
    case 1:
      // Every pixel takes the index, so a set index fills whole bytes.
      std::memset(bits_, (colour & 1) ? 0xFF : 0x00, size);
      break;
    case 4:
      // Multiplying by 17 (0x11) repeats the index in both nibbles, so index 0xA becomes the byte
      // 0xAA.
      std::memset(bits_, static_cast<int>((colour & 0xF) * 17), size);
      break;
    case 8:
      std::memset(bits_, static_cast<int>(colour & 0xFF), size);
      break;
    case 16: {
      const std::uint16_t word = Pack555(red, green, blue);
      // Padding bytes get the word too; the loop stops before a trailing odd byte.
      for (std::size_t i = 0; i + 1 < size; i += 2) WriteWord(bits_ + i, word);
      break;
    }
    case 24: {
      // Written row by row, so row padding keeps its bytes.
      const std::size_t stride = CDIB::GetStride();
      const std::size_t width = static_cast<std::size_t>(info_->biWidth);
      for (std::size_t r = 0; r < static_cast<std::size_t>(info_->biHeight); ++r) {
        std::uint8_t* p = bits_ + r * stride;
        for (std::size_t x = 0; x < width; ++x, p += 3) {
          p[0] = static_cast<std::uint8_t>(blue);
          p[1] = static_cast<std::uint8_t>(green);
          p[2] = static_cast<std::uint8_t>(red);
        }
      }
      break;
    }
    default:
      break;
  }
}

void CDIB::CopyRectTo(CDIB& dst, int dx, int dy, int w, int h, int sx, int sy, std::int32_t transparent) const {
  if (!info_ || !dst.info_) return;
  const int srcBits = info_->biBitCount;
  const int dstBits = dst.info_->biBitCount;
  const CopyRule rule = CopyRuleFor(srcBits, dstBits);
  if (rule == CopyRule::kNone) return;
  const CopyExtent extent = ClipCopy(*this, dst, dx, dy, w, h, sx);
  // A clip to zero or below, such as dx past the destination's right edge, ends the copy.
  if (extent.width <= 0 || extent.height <= 0) return;
  // Index keys are compared as one byte, so a transparent value of 0x1FF for an 8-bit source
  // matches index 0xFF.
  if (transparent != -1 && srcBits <= 8) transparent &= 0xFF;

  const dib::RowFormat format = dib::RowFormatOf(*this);
  const int n = static_cast<int>(extent.width);
  // Rows run from last to first. A row whose source or destination address falls outside its
  // picture is skipped, and that skip is what clips the height and negative offsets.
  for (int r = static_cast<int>(extent.height) - 1; r >= 0; --r) {
    const std::uint8_t* s = GetPixelAddress(sx, sy + r);
    std::uint8_t* d = dst.GetPixelAddress(dx, dy + r);
    if (!s || !d) continue;
    const CopyRow row{s, dib::PixelInByte(sx, srcBits), d, dib::PixelInByte(dx, dstBits), n, transparent};
    if (rule == CopyRule::kValues)
      CopyRowValues(row, srcBits);
    else
      CopyRowColours(row, format, dstBits);
  }
}

std::unique_ptr<std::uint8_t[]> CDIB::ReadBits(std::istream& file, const BITMAPINFOHEADER& info,
                                               std::uint64_t size) const {
  const std::uint64_t rows = static_cast<std::uint64_t>(
      info.biHeight < 0 ? -static_cast<std::int64_t>(info.biHeight) : info.biHeight);
  const std::uint64_t need = dib::StrideOf(info.biWidth, info.biBitCount) * rows;
  // The block is at least the stride × rows that the header implies, so every row the header
  // describes lies within it.
  const std::uint64_t bytes = std::max(size, need);
  if (bytes > dib::kMaxPictureBytes) throw CFileException{"ReadBits: picture too large"};
  std::unique_ptr<std::uint8_t[]> block(AllocPixels(bytes));
  if (!block) throw CFileException{"ReadBits: out of memory"};
  // Only size bytes are read, and any bytes beyond them keep AllocPixels' zeros.
  if (!ReadExact(file, block.get(), static_cast<std::size_t>(size))) throw CFileException{"ReadBits: short read"};
  return block;
}

bool CDIB::Load(std::istream& file) {
  try {
    const std::streampos start = file.tellg();
    const std::int64_t available = RemainingBytes(file);
    // Both the start and the remaining length must be known, because each later bound is checked
    // against available before reading.
    if (start == std::streampos(-1) || available < 0) return false;
    std::uint8_t head[dib::kFileHeaderSize + kInfoHeaderSize];
    if (available < static_cast<std::int64_t>(sizeof head) || !ReadExact(file, head, sizeof head)) return false;
    const BITMAPFILEHEADER fh = dib::DecodeFileHeader(head);
    BITMAPINFOHEADER ih = dib::DecodeInfoHeader(head + dib::kFileHeaderSize);
    if (fh.bfType != dib::kBitmapType || ih.biSize != kInfoHeaderSize) return false;
    // The picture keeps only uncompressed pixels of the bit counts it
    // knows; anything else would be misread by every later operation.
    if (!IsValidBitCount(ih.biBitCount) || ih.biCompression != dib::kBiRgb || ih.biWidth <= 0 ||
        ih.biHeight == 0 || ih.biHeight == INT_MIN)
      return false;
    const std::uint32_t colors = dib::ColorCountOf(ih);
    const std::size_t infoBytes = kInfoHeaderSize + 4 * std::size_t{colors};
    // Checks that the table fits after the headers before anything is allocated for it.
    if (static_cast<std::uint64_t>(available) < sizeof head + 4 * std::uint64_t{colors}) return false;
    // The extra byte keeps the allocation non-empty when there is no table.
    std::unique_ptr<std::uint8_t[]> table(new (std::nothrow) std::uint8_t[4 * std::size_t{colors} + 1]);
    if (!table || !ReadExact(file, table.get(), 4 * std::size_t{colors})) return false;
    // A bfSize below bfOffBits would wrap the unsigned subtraction.
    if (fh.bfSize < fh.bfOffBits) return false;
    const std::uint64_t size = fh.bfSize - fh.bfOffBits;
    // Offsets count from start, so the pixel span, which ends at bfSize, must lie within the bytes
    // the stream holds.
    if (std::uint64_t{fh.bfOffBits} + size > static_cast<std::uint64_t>(available)) return false;
    // The pixel bytes must cover the rows the header claims (all but the
    // last row's padding): a few header bytes must not make a gigabyte of
    // zeroed picture.
    const std::uint64_t rows = ih.biHeight < 0 ? -static_cast<std::int64_t>(ih.biHeight) : ih.biHeight;
    const std::uint64_t stride = dib::StrideOf(ih.biWidth, ih.biBitCount);
    // Example: 3 pixels of 24 bits over 4 rows with stride S need at least 3S + 9 bytes, since the
    // last row's padding may be missing.
    if (rows > 0 && size < (rows - 1) * stride + (static_cast<std::uint64_t>(ih.biWidth) * ih.biBitCount + 7) / 8)
      return false;
    // Pixels are read from bfOffBits, not from the end of the table, so any gap between the two is
    // skipped.
    file.seekg(start + static_cast<std::streamoff>(fh.bfOffBits));
    if (!file) return false;
    // ReadBits throws on an over-cap size or a short read, and the catch below turns that into
    // false before any member has changed.
    std::unique_ptr<std::uint8_t[]> pixels = ReadBits(file, ih, size);

    // A file that stores its rows top first says so with a negative
    // height; the picture keeps that order and flags it.
    const bool topDown = ih.biHeight < 0;
    if (topDown) ih.biHeight = -ih.biHeight;
    // The header is rebuilt from the decoded fields, with the table bytes behind it, in one block
    // that InfoDeleter frees.
    void* raw = ::operator new(infoBytes, std::nothrow);
    if (!raw) return false;
    std::memcpy(raw, &ih, kInfoHeaderSize);
    std::memcpy(static_cast<std::uint8_t*>(raw) + kInfoHeaderSize, table.get(), 4 * std::size_t{colors});
    info_.reset(static_cast<BITMAPINFOHEADER*>(raw));
    infoBytes_ = infoBytes;
    ReleaseBits();
    bits_ = pixels.release();
    ownBits_ = 1;
    topDown_ = topDown ? 1 : 0;
    OnBitsChanged();
    return true;
  } catch (const CFileException&) {
    return false;
  } catch (const std::ios_base::failure&) {
    return false;
  }
}

bool CDIB::LoadFromFile(const std::filesystem::path& name) {
  if (name.empty()) return false;
  std::ifstream file(name, std::ios::binary);
  if (!file) return false;
  return Load(file);
}

bool CDIB::WriteHeaders(std::ostream& file) const {
  if (!info_) return false;
  const std::uint32_t colors = GetColorCount();
  BITMAPFILEHEADER fh{};
  fh.bfType = dib::kBitmapType;
  // 54 is the 14-byte file header plus the 40-byte info header; the table follows, then the
  // pixels.
  fh.bfOffBits = 4 * colors + 54;
  fh.bfSize = static_cast<std::uint32_t>(CDIB::GetBitsSize()) + fh.bfOffBits;
  std::uint8_t head[dib::kFileHeaderSize + kInfoHeaderSize];
  dib::EncodeFileHeader(fh, head);
  // The header goes out with its positive height, matching the bottom-up rows that WriteBits
  // writes.
  dib::EncodeInfoHeader(*info_, head + dib::kFileHeaderSize);
  file.write(reinterpret_cast<const char*>(head), sizeof head);
  const RGBQUAD* table = GetColorTable();
  // Entries go out in blue, green, red, reserved order, the file's RGBQUAD layout.
  for (std::uint32_t i = 0; i < colors; ++i) {
    const char entry[4] = {static_cast<char>(table[i].rgbBlue), static_cast<char>(table[i].rgbGreen),
                           static_cast<char>(table[i].rgbRed), static_cast<char>(table[i].rgbReserved)};
    file.write(entry, 4);
  }
  return static_cast<bool>(file);
}

bool CDIB::WriteBits(std::ostream& file) const {
  if (!info_ || !bits_) return false;
  const std::size_t stride = CDIB::GetStride();
  const std::size_t rows = static_cast<std::size_t>(info_->biHeight);
  // Bottom-up pixels are already in file order and go out in one write; a zero stride writes
  // nothing.
  if (!topDown_ || stride == 0) {
    file.write(reinterpret_cast<const char*>(bits_), static_cast<std::streamsize>(stride * rows));
  } else {
    // Files are always bottom-up.
    for (std::size_t r = rows; r-- > 0;)
      file.write(reinterpret_cast<const char*>(bits_ + r * stride), static_cast<std::streamsize>(stride));
  }
  return static_cast<bool>(file);
}

bool CDIB::Save(std::ostream& file) const {
  try {
    // Pixels are written only after the headers and the table have gone out without error.
    return WriteHeaders(file) && WriteBits(file);
  } catch (const std::ios_base::failure&) {
    return false;
  }
}

bool CDIB::SaveToFile(const std::filesystem::path& name, const char** failureText) const {
  // Cleared first, so a caller never sees a text left from an earlier call.
  if (failureText) *failureText = nullptr;
  if (name.empty()) return false;
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  if (!file) {
    if (failureText) *failureText = "Failed to open file";
    return false;
  }
  bool ok = Save(file);
  file.close();
  // close flushes the buffer, so a write failure that only shows during flushing is caught here.
  ok = ok && !file.fail();
  if (!ok && failureText) *failureText = "Failed to save file";
  return ok;
}

CDIBPal::CDIBPal() : entries_{} {}

void CDIBPal::Attach(std::unique_ptr<PALETTEENTRY[]> entries, int count) {
  // Any earlier attached palette is freed by the move.
  attached_ = std::move(entries);
  attachedCount_ = count;
}

bool CDIBPal::CreateFromDIB(const CDIB& dib) {
  const std::uint32_t n = dib.GetColorCount();
  // No table means no palette, and the previously attached palette stays.
  if (n == 0) return false;
  std::unique_ptr<PALETTEENTRY[]> entries(new (std::nothrow) PALETTEENTRY[n]);
  if (!entries) return false;
  const RGBQUAD* table = dib.GetColorTable();
  for (std::uint32_t i = 0; i < n; ++i) {
    entries[i].peRed = table[i].rgbRed;
    entries[i].peGreen = table[i].rgbGreen;
    entries[i].peBlue = table[i].rgbBlue;
    // The ten entries at each end are the system's static colours.
    entries[i].peFlags = (i >= 10 && i <= 246) ? dib::kPcNoCollapse : 0;
  }
  // entries_ holds 256 entries; a shorter table leaves the rest of it as it was.
  std::copy(entries.get(), entries.get() + n, entries_);
  Attach(std::move(entries), static_cast<int>(n));
  return true;
}

bool CDIBPal::LoadPalette(std::istream& file) {
  try {
    std::uint8_t head[4];
    if (!ReadExact(file, head, 4)) return false;
    const std::uint16_t version = dib::Le16(head);
    const std::uint16_t count = dib::Le16(head + 2);
    // Version and count are little-endian words; another version or a zero count is refused.
    if (version != dib::kPaletteVersion || count == 0) return false;
    const std::int64_t available = RemainingBytes(file);
    // A stream that cannot report its size skips this check, and a short read below still fails.
    if (available >= 0 && available < 4 * std::int64_t{count}) return false;
    std::unique_ptr<PALETTEENTRY[]> entries(new (std::nothrow) PALETTEENTRY[count]);
    if (!entries) return false;
    std::unique_ptr<std::uint8_t[]> raw(new (std::nothrow) std::uint8_t[4 * std::size_t{count}]);
    if (!raw || !ReadExact(file, raw.get(), 4 * std::size_t{count})) return false;
    for (std::size_t i = 0; i < count; ++i)
      entries[i] = PALETTEENTRY{raw[4 * i], raw[4 * i + 1], raw[4 * i + 2], raw[4 * i + 3]};
    // Only a full 256-entry palette refreshes entries_; palettes of any other size are only
    // attached.
    if (count == 256) std::copy(entries.get(), entries.get() + 256, entries_);
    Attach(std::move(entries), count);
    return true;
  } catch (const std::ios_base::failure&) {
    return false;
  }
}

bool CDIBPal::SavePalette(std::ostream& file) const {
  if (!attached_) return false;
  try {
    std::uint8_t head[4];
    dib::PutLe16(head, dib::kPaletteVersion);
    // The entry count is written as a 16-bit word, the width LoadPalette reads back.
    dib::PutLe16(head + 2, static_cast<std::uint16_t>(attachedCount_));
    file.write(reinterpret_cast<const char*>(head), 4);
    for (int i = 0; i < attachedCount_; ++i) {
      const char e[4] = {static_cast<char>(attached_[i].peRed), static_cast<char>(attached_[i].peGreen),
                         static_cast<char>(attached_[i].peBlue), static_cast<char>(attached_[i].peFlags)};
      file.write(e, 4);
    }
    return static_cast<bool>(file);
  } catch (const std::ios_base::failure&) {
    return false;
  }
}
