/*
 * Adds a transparency key and a phase grid to the bitmap class. CSprite takes its key from pixel
 * (0, 0) when none is set, and uses it in CopyRectTo when the caller passes -1 and in HitTest when
 * hit testing honours transparency. CPhasedSprite divides the bitmap into a grid of equal cells,
 * one per phase, and shifts GetPixelAddress into the current cell.
 */
#include "import/Sprite.h"

#include <cstdint>

#include "import/DibRow.h"

namespace {

// The transparency key of the pixel at p, the byte that holds pixel x; -1
// for a null address.
std::int64_t PixelKey(const std::uint8_t* p, int bitCount, int x) {
  return p ? dib::TransparencyKey(p, bitCount, dib::PixelInByte(x, bitCount)) : -1;
}

}  // namespace

bool CSprite::Serialize(std::iostream& archive, bool loading) {
  // Load already ran OnBitsChanged; the second call keeps the behaviour of
  // a sprite read from an archive.
  const bool ok = CDIB::Serialize(archive, loading);
  if (loading) OnBitsChanged();
  return ok;
}

void CSprite::OnBitsChanged() {
  // A key that is already set is kept; only an unset key is taken from the first pixel, and a null
  // address leaves it unset.
  if (transparent_ != kTransparentUnset) return;
  const std::int64_t key = PixelKey(GetPixelAddress(0, 0), GetBitCount(), 0);
  if (key >= 0) transparent_ = static_cast<std::int32_t>(key);
}

bool CSprite::Copy(const CDIB& src) {
  if (!CDIB::Copy(src)) return false;
  // The sprite fields are copied only from another sprite; copying a plain bitmap keeps this
  // sprite's key and hit-test setting.
  if (const auto* sprite = dynamic_cast<const CSprite*>(&src)) {
    transparent_ = sprite->transparent_;
    hitTestTransparent_ = sprite->hitTestTransparent_;
  }
  return true;
}

void CSprite::CopyRectTo(CDIB& dst, int dx, int dy, int w, int h, int sx, int sy, std::int32_t transparent) const {
  // A caller's -1 means it gives no key, so the sprite's own key is used; any other value wins.
  if (transparent == -1 && transparent_ != -1) transparent = transparent_;
  CDIB::CopyRectTo(dst, dx, dy, w, h, sx, sy, transparent);
}

bool CSprite::HitTest(int x, int y) {
  const CDIBRect r = GetRect();
  if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
  // Without transparent hit testing, or with no key, every pixel inside the rectangle hits; a
  // pixel whose address is null also counts as a hit.
  if (!hitTestTransparent_ || transparent_ == -1) return true;
  const std::int64_t key = PixelKey(GetPixelAddress(x, y), GetBitCount(), x);
  return key < 0 || key != transparent_;
}

void CPhasedSprite::OnBitsChanged() {
  CSprite::OnBitsChanged();
  // Integer division: a 100-pixel-wide bitmap with 3 columns has 33-pixel cells, and its last
  // pixel column lies in no cell. Both counts must be nonzero.
  cellHeight_ = CDIB::GetHeight() / phaseRows_;
  cellWidth_ = CDIB::GetWidth() / phaseColumns_;
}

bool CPhasedSprite::Copy(const CDIB& src) {
  if (!CSprite::Copy(src)) return false;
  if (const auto* phased = dynamic_cast<const CPhasedSprite*>(&src)) {
    phaseRows_ = phased->phaseRows_;
    phaseColumns_ = phased->phaseColumns_;
    currentRow_ = phased->currentRow_;
    currentColumn_ = phased->currentColumn_;
    cellHeight_ = phased->cellHeight_;
    cellWidth_ = phased->cellWidth_;
  }
  return true;
}

std::uint8_t* CPhasedSprite::GetPixelAddress(int x, int y) {
  return CDIB::GetPixelAddress(x + cellWidth_ * currentColumn_, y + cellHeight_ * currentRow_);
}

// Phases run row by row: with 3 columns, row 1, column 2 is phase 5.
int CPhasedSprite::GetPhase() const { return currentRow_ * phaseColumns_ + currentColumn_; }

int CPhasedSprite::GetPhaseCount() const { return phaseRows_ * phaseColumns_; }

int CPhasedSprite::SetPhase(int n) {
  if (n == -1) {
    n = GetPhase() + 1;
    if (n >= GetPhaseCount()) n = 0;
  }
  // Other negative numbers name no phase (a negative column would address
  // pixels left of the grid).
  if (n < 0) return -1;
  // With 2 rows and 3 columns, n = 4 gives row 1, column 1; n = 6 gives row 2 and is refused, and
  // the phase stays unchanged.
  const int row = n / phaseColumns_;
  if (row < 0 || row >= phaseRows_) return -1;
  currentRow_ = row;
  // With a single column, the current column is left as it is.
  if (phaseColumns_ > 1) currentColumn_ = n % phaseColumns_;
  return n;
}
