/*
 * Implements the cut dialog's model: it maps client points to picture pixels through the area set
 * by ApplyLayout or SetPictureArea, the fractional zoom_ and the two bar positions, and ToScreen
 * and PictureToClient map them back. Layout, zoom and scroll calls keep the bar ranges in step
 * with the zoomed picture through SetRanges, so coordinate results hold only after a layout.
 * MouseDown, MouseMove, AutoScroll and MouseUp share dragOffset_, resizing_ and dragging_: a press
 * on the selection or its handle sets them, moves act on them, and release clears them. Cut then
 * turns the selection into the face, by area averaging or by nearest pixel.
 */
#include "import/BMPCutModel.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "import/DibRow.h"
#include "import/FaceCut.h"

namespace {

// Half-open on the right and bottom: (0, 0, 10, 10) holds x and y from 0 to 9 only.
bool Contains(const CDIBRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

struct Bgr {
  std::uint8_t b = 0, g = 0, r = 0;
};

// The colour of a pixel inside the picture, whatever its bit count.
Bgr ColourAt(const CDIB& picture, int x, int y) {
  const std::uint8_t* p = picture.GetPixelAddress(x, y);
  RGBQUAD c{};
  // A null address or a failed unpack both give black rather than stale data.
  if (!p || !dib::UnpackRow(dib::RowFormatOf(picture), p, dib::PixelInByte(x, picture.GetBitCount()), 1, &c)) return {};
  return {c.rgbBlue, c.rgbGreen, c.rgbRed};
}

// Nearest source offset in a run of `source` pixels for target pixel i of
// `target`: the first and last pixels map onto each other.
std::int64_t NearestOffset(std::int64_t i, std::int64_t target, std::int64_t source) {
  // A single target pixel, or none, takes offset 0 and avoids dividing by zero below.
  if (target <= 1) return 0;
  // Rounded to nearest: target 3 over source 5 gives i 0 → 0, i 1 → (4 + 1) / 2 = 2, i 2 → (8 + 1)
  // / 2 = 4, so both ends meet.
  return (i * (source - 1) + (target - 1) / 2) / (target - 1);
}

// a / b rounded toward minus infinity; b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

constexpr CutZoom kOneToOne{1, 1};
constexpr CutZoom Step(int permille) { return {permille, 1000}; }
// The last step, 4000‰, is 4 screen pixels per picture pixel.
constexpr CutZoom kLargestZoom = Step(CBMPCutModel::kZoomStepsPermille[std::size(CBMPCutModel::kZoomStepsPermille) - 1]);

}  // namespace

// zoom_ starts at 1:1, followsFit_ false and dragOffset_ at (-1, -1), which MouseMove reads as
// nothing being dragged; the handle sits one pixel past the selection's bottom-right.
CBMPCutModel::CBMPCutModel(const CDIBRect& target, int pictureWidth, int pictureHeight)
    : pictureWidth_(pictureWidth),
      pictureHeight_(pictureHeight),
      selection_(target),
      targetWidth_(target.right - target.left),
      targetHeight_(target.bottom - target.top),
      handle_{target.right + 1, target.bottom + 1} {}

// A 400-pixel-wide template gives 400 − 120 + 272 = 552.
CutPoint CBMPCutModel::MinimumClientSize(int templateWidth, int templateHeight) {
  // The template leaves 120 pixels right of the area.
  return {templateWidth - 120 + kRightColumn, templateHeight};
}

// Buttons are 80 × 24 with the cancel button 40 pixels under OK; the area gives up kRightColumn on
// the right and 24 pixels at the bottom, where the 16-pixel bars lie just outside it.
CBMPCutLayout CBMPCutModel::ComputeLayout(const CDIBRect& c) {
  CBMPCutLayout l;
  l.ok = {c.right - 88, c.top + 16, c.right - 8, c.top + 40};
  l.cancel = {l.ok.left, l.ok.top + 40, l.ok.right, l.ok.bottom + 40};
  l.area = {c.left, c.top, c.right - kRightColumn, c.bottom - 24};
  l.verticalBar = {l.area.right, l.area.top, l.area.right + 16, l.area.bottom};
  l.horizontalBar = {l.area.left, l.area.bottom, l.area.right, l.area.bottom + 16};
  const int column = c.right - 8 - kPreviewSide;
  l.previewCaption = {column, c.top + 100, c.right - 8, c.top + 120};
  l.preview = {column, c.top + 124, column + kPreviewSide, c.top + 124 + kPreviewSide};
  l.zoomText = {column, l.preview.bottom + 8, c.right - 8, l.preview.bottom + 28};
  return l;
}

// Only sets followsFit_; the fit zoom itself is computed by the next ApplyLayout.
void CBMPCutModel::Open() {
  // Equal to the face both ways, the centred cut is the start at the corner.
  if (pictureWidth_ >= targetWidth_ && pictureHeight_ >= targetHeight_ && targetWidth_ > 0 && targetHeight_ > 0) {
    const kaocg_import::CutRect c =
        kaocg_import::CentredCut(pictureWidth_, pictureHeight_, targetWidth_, targetHeight_);
    if (c.width > 0) SetSelection({c.left, c.top, c.left + c.width, c.top + c.height});
  }
  followsFit_ = true;
}

// Must run before any coordinate, zoom or scroll call, since all of them read area_.
void CBMPCutModel::ApplyLayout(const CDIBRect& client) {
  area_ = ComputeLayout(client).area;
  if (followsFit_) {
    ZoomToFit();
    return;
  }
  // A larger area may show the picture at a zoom below the new fit.
  if (zoom_ < FitZoom()) zoom_ = FitZoom();
  SetRanges(false);
}

void CBMPCutModel::SetScrollRanges() { SetRanges(true); }

// resetPositions false keeps each position, only pulling it back inside the new range.
void CBMPCutModel::SetRanges(bool resetPositions) {
  auto set = [resetPositions](CutScrollBar& bar, int areaSize, int pictureSize) {
    bar.enabled = areaSize < pictureSize;
    // A disabled bar also goes back to 0: the picture would otherwise stay
    // shifted with no bar to bring it back.
    bar.limit = bar.enabled ? pictureSize - areaSize : 0;
    // Area 300 wide, zoomed picture 500: enabled, limit 200, and a position of 250 becomes 200.
    bar.position = resetPositions ? 0 : std::clamp(bar.position, 0, bar.limit);
  };
  set(horizontal_, area_.right - area_.left, ZoomedWidth());
  set(vertical_, area_.bottom - area_.top, ZoomedHeight());
}

// Never above 1:1: a picture that fits unscaled is not enlarged, and an empty area or picture also
// gives 1:1.
CutZoom CBMPCutModel::FitZoom() const {
  const std::int64_t aw = area_.right - area_.left, ah = area_.bottom - area_.top;
  if (aw <= 0 || ah <= 0 || pictureWidth_ <= 0 || pictureHeight_ <= 0) return kOneToOne;
  if (pictureWidth_ <= aw && pictureHeight_ <= ah) return kOneToOne;
  const CutZoom across{aw, pictureWidth_}, down{ah, pictureHeight_};
  // Area 400 × 300, picture 800 × 400: across is 400/800, down 300/400, and the smaller, 1/2,
  // makes both fit; 800 × 400/800 is exactly 400, so the bar turns off.
  return across < down ? across : down;
}

void CBMPCutModel::ZoomToFit() {
  zoom_ = FitZoom();
  followsFit_ = true;
  SetRanges(true);
}

// followsFit_ is updated before the unchanged-zoom return, so asking for the fit again still
// resumes following it.
bool CBMPCutModel::ZoomAt(CutZoom zoom, int x, int y) {
  const CutZoom fit = FitZoom();
  if (zoom < fit) zoom = fit;
  if (kLargestZoom < zoom) zoom = kLargestZoom;
  followsFit_ = zoom == fit;
  if (zoom == zoom_) return false;
  // The screen offset of the anchor inside the zoomed picture, scaled to
  // the new zoom, less its place in the area, is the new bar position.
  const std::int64_t ax = x - area_.left, ay = y - area_.top;
  const std::int64_t ux = horizontal_.position + ax, uy = vertical_.position + ay;
  // mul / div is the new zoom over the old one.
  const std::int64_t mul = zoom.num * zoom_.den, div = zoom_.num * zoom.den;
  zoom_ = zoom;
  // Ranges are reset for the new zoom first so place clamps to the new limits.
  SetRanges(false);
  auto place = [&](CutScrollBar& bar, std::int64_t u, std::int64_t a) {
    // From 1:1 to 2:1 with the anchor 100 pixels into the area and the bar at 50: u = 150, scaled
    // = 300, new position 300 − 100 = 200 before clamping.
    const std::int64_t scaled = FloorDiv(u * mul + div / 2, div);
    bar.position = static_cast<int>(std::clamp<std::int64_t>(scaled - a, 0, bar.limit));
  };
  place(horizontal_, ux, ax);
  place(vertical_, uy, ay);
  return true;
}

bool CBMPCutModel::ZoomIn(int x, int y) {
  // Takes the first step strictly above the current zoom; at or past 4000‰ nothing is found and
  // false is returned.
  for (int permille : kZoomStepsPermille)
    if (zoom_ < Step(permille)) return ZoomAt(Step(permille), x, y);
  return false;
}

bool CBMPCutModel::ZoomOut(int x, int y) {
  const CutZoom fit = FitZoom();
  // At the fit there is nothing lower to go to.
  if (!(fit < zoom_)) return false;
  CutZoom lower = fit;
  for (int permille : kZoomStepsPermille)
    if (Step(permille) < zoom_ && lower < Step(permille)) lower = Step(permille);
  return ZoomAt(lower, x, y);
}

CutPoint CBMPCutModel::AreaCentre() const {
  return {area_.left + (area_.right - area_.left) / 2, area_.top + (area_.bottom - area_.top) / 2};
}

int CBMPCutModel::ZoomPercent() const {
  // Rounded to nearest: 2/3 gives (200 + 1) / 3 = 67.
  return static_cast<int>((zoom_.num * 100 + zoom_.den / 2) / zoom_.den);
}

int CBMPCutModel::ToScreen(int p) const {
  // Rounds down for negative coordinates too, matching ClientToPicture's floor.
  return static_cast<int>(FloorDiv(std::int64_t{p} * zoom_.num, zoom_.den));
}

bool CBMPCutModel::Scroll(bool vertical, int code, int thumbPosition) {
  CutScrollBar& bar = vertical ? vertical_ : horizontal_;
  // A page is a quarter of the area along the bar.
  const int quarter = (vertical ? area_.bottom - area_.top : area_.right - area_.left) / 4;
  int pos = bar.position;
  switch (code) {
    case kScrollLineUp: pos = std::max(pos - 1, 0); break;
    case kScrollLineDown: pos = std::min(pos + 1, bar.limit); break;
    case kScrollPageUp: pos = std::max(pos - quarter, 0); break;
    case kScrollPageDown: pos = std::min(pos + quarter, bar.limit); break;
    case kScrollThumbPosition:
    case kScrollThumbTrack: pos = thumbPosition; break;
    case kScrollTop: pos = 0; break;
    case kScrollBottom: pos = bar.limit; break;
    // kScrollEnd and unknown codes land here: no change and no repaint.
    default: return false;
  }
  // The bar only reports positions inside its range; hold any other there.
  bar.position = std::clamp(pos, 0, std::max(bar.limit, 0));
  return true;
}

bool CBMPCutModel::AutoScroll(int x, int y) {
  if (!dragging_) return false;
  // Toward the pointer by one step, or not at all while it is near the area.
  auto step = [](int v, int low, int high) {
    // With the area's left at 0, x = −6 scrolls by −20 and x = −5 does not scroll.
    if (v < low - kAutoScrollMargin) return -kAutoScrollStep;
    if (v > high + kAutoScrollMargin) return kAutoScrollStep;
    return 0;
  };
  const int dx = step(x, area_.left, area_.right);
  const int dy = step(y, area_.top, area_.bottom);
  const CutPoint before{horizontal_.position, vertical_.position};
  if (dx) Scroll(false, kScrollThumbPosition, horizontal_.position + dx);
  if (dy) Scroll(true, kScrollThumbPosition, vertical_.position + dy);
  if (before == CutPoint{horizontal_.position, vertical_.position}) return false;
  // Without this the selection would stay behind until the pointer moves
  // again, and a moved selection only follows a pointer inside the area.
  if (area_.right > area_.left && area_.bottom > area_.top)
    MouseMove(std::clamp(x, area_.left, area_.right - 1), std::clamp(y, area_.top, area_.bottom - 1));
  return true;
}

bool CBMPCutModel::Wheel(bool vertical, int angleDelta) {
  CutScrollBar& bar = vertical ? vertical_ : horizontal_;
  const std::int64_t page = (vertical ? area_.bottom - area_.top : area_.right - area_.left) / 4;
  // Delta 120 with a 75-pixel page moves 75 toward the top; −240 moves 150 the other way; the
  // product is divided once, truncating toward zero.
  const std::int64_t target = bar.position - std::int64_t{angleDelta} * page / kWheelNotch;
  const int before = bar.position;
  Scroll(vertical, kScrollThumbPosition,
         static_cast<int>(std::clamp<std::int64_t>(target, 0, std::max(bar.limit, 0))));
  return bar.position != before;
}

CutPoint CBMPCutModel::ClientToPicture(int x, int y) const {
  // Floors so a point left of or above the picture maps to a negative pixel: at 2:1, screen −1
  // gives −1, not 0.
  auto back = [this](std::int64_t screen) { return static_cast<int>(FloorDiv(screen * zoom_.den, zoom_.num)); };
  return {back(std::int64_t{horizontal_.position} + x - area_.left),
          back(std::int64_t{vertical_.position} + y - area_.top)};
}

CutPoint CBMPCutModel::PictureToClient(CutPoint p) const {
  return {ToScreen(p.x) - horizontal_.position + area_.left, ToScreen(p.y) - vertical_.position + area_.top};
}

bool CBMPCutModel::InArea(int x, int y) const { return Contains(area_, x, y); }

bool CBMPCutModel::InSelection(CutPoint p) const { return Contains(selection_, p.x, p.y); }

CDIBRect CBMPCutModel::HandleSquare() const {
  const CutPoint c = PictureToClient(handle_);
  // The square starts at the handle point and keeps kHandleSize screen pixels whatever the zoom.
  return {c.x, c.y, c.x + kHandleSize, c.y + kHandleSize};
}

bool CBMPCutModel::InHandle(int x, int y) const { return Contains(HandleSquare(), x, y); }

bool CBMPCutModel::MouseDown(int x, int y, bool onlyLeftButton, bool captureRunning) {
  if (InArea(x, y)) {
    const CutPoint p = ClientToPicture(x, y);
    if (InSelection(p)) {
      dragOffset_ = {p.x - selection_.left, p.y - selection_.top};
      dragging_ = true;
    }
    // Checked after the selection, so a press on both resizes, and the offset is taken from the
    // handle point instead.
    if (InHandle(x, y)) {
      resizing_ = true;
      dragOffset_ = {p.x - handle_.x, p.y - handle_.y};
      dragging_ = true;
    }
  }
  // The capture answer does not depend on whether anything was hit.
  return onlyLeftButton && !captureRunning;
}

bool CBMPCutModel::MouseMove(int x, int y) {
  const CutPoint p = ClientToPicture(x, y);
  const int qx = p.x - dragOffset_.x;
  const int qy = p.y - dragOffset_.y;
  // A resize follows the pointer even outside the area; a move needs the pointer inside it.
  if (resizing_) {
    ResizeSelection(qx, qy);
    return true;
  }
  // A negative offset, as after MouseUp or at construction, means no selection is held.
  if (dragOffset_.x >= 0 && dragOffset_.y >= 0 && InArea(x, y)) {
    MoveSelection(qx, qy);
    return true;
  }
  return false;
}

void CBMPCutModel::MouseUp() {
  dragOffset_ = {-1, -1};
  resizing_ = false;
  dragging_ = false;
}

bool CBMPCutModel::DoubleClick(int x, int y) {
  if (!InArea(x, y)) return false;
  const CutPoint p = ClientToPicture(x, y);
  MoveSelection(p.x, p.y);
  return true;
}

// Keeps the selection's size and clamps its corner so it stays inside the picture; a selection
// wider than the picture gets min below 0, then max pins it at 0 and it overhangs the right.
void CBMPCutModel::MoveSelection(int a, int b) {
  const int w = selection_.right - selection_.left;
  const int h = selection_.bottom - selection_.top;
  selection_.left = std::max(std::min(a, pictureWidth_ - w), 0);
  selection_.top = std::max(std::min(b, pictureHeight_ - h), 0);
  selection_.right = selection_.left + w;
  selection_.bottom = selection_.top + h;
  handle_ = {selection_.right + 1, selection_.bottom + 1};
}

void CBMPCutModel::SetSelection(const CDIBRect& selection) {
  selection_ = selection;
  handle_ = {selection_.right + 1, selection_.bottom + 1};
}

void CBMPCutModel::ResizeSelection(int a, int b) {
  // The bounds may come in either order, as when the picture is narrower than kMinHandleDistance
  // past the selection's left.
  auto clampBetween = [](std::int64_t v, std::int64_t e1, std::int64_t e2) {
    return std::clamp(v, std::min(e1, e2), std::max(e1, e2));
  };
  const std::int64_t left = selection_.left;
  const std::int64_t top = selection_.top;
  const std::int64_t pw = pictureWidth_;
  const std::int64_t ph = pictureHeight_;
  handle_.x = static_cast<int>(clampBetween(a, left + kMinHandleDistance, pw + 1));
  handle_.y = static_cast<int>(clampBetween(b, top + kMinHandleDistance, ph + 1));
  // The selection ends one pixel before the handle point.
  std::int64_t right = handle_.x - 1;
  std::int64_t bottom = handle_.y - 1;
  const std::int64_t W = targetWidth_;
  const std::int64_t H = targetHeight_;
  if (W > 0 && H > 0) {
    const std::int64_t dx = right - left;
    const std::int64_t dy = bottom - top;
    // The short side grows to the target's shape: target 96 × 128 from (0, 0) with the handle at
    // (201, 151) gives 200 × 128 = 25600 > 150 × 96 = 14400, so bottom becomes 25600 / 96 = 266.
    if (dx * H > dy * W)
      bottom = top + dx * H / W;
    else if (dx * H < dy * W)
      right = left + dy * W / H;
    if (right > pw) {
      right = pw;
      bottom = top + (pw - left) * H / W;
    }
    // A picture 200 high then pulls bottom to 200 and right to 200 × 96 / 128 = 150; handle_ keeps
    // its clamped place and is not moved onto the corrected corner.
    if (bottom > ph) {
      bottom = ph;
      right = left + (ph - top) * W / H;
    }
  }
  selection_.right = static_cast<int>(right);
  selection_.bottom = static_cast<int>(bottom);
}

bool CBMPCutModel::AveragesCut() const {
  const int sw = selection_.right - selection_.left, sh = selection_.bottom - selection_.top;
  return sw > targetWidth_ || sh > targetHeight_;
}

bool CBMPCutModel::Cut(const CDIB& picture, CDIB& face) const {
  const kaocg_import::CutRect cut{selection_.left, selection_.top, selection_.right - selection_.left,
                                  selection_.bottom - selection_.top};
  // Compared as width ≤ picture width − left so that left + width cannot overflow.
  const bool inside = cut.left >= 0 && cut.top >= 0 && cut.width > 0 && cut.height > 0 &&
                      cut.width <= picture.GetWidth() - cut.left && cut.height <= picture.GetHeight() - cut.top;
  // Any selection not larger than the face, partly outside the picture or not 24-bit goes to the
  // nearest-pixel stretch.
  if (!AveragesCut() || !inside || picture.GetBitCount() != 24) return CutByNearestPixel(picture, face);
  CDIB scaled, made;
  if (!kaocg_import::ScaleByAreaAverage(picture, cut, targetWidth_, targetHeight_, scaled)) return false;
  // The face is bottom-up whatever the orientation of the scaled rows.
  if (!made.Create(targetWidth_, -targetHeight_, nullptr, 24)) return false;
  // Three bytes per 24-bit pixel; rows are copied by index through GetPixelAddress.
  const std::size_t row = static_cast<std::size_t>(targetWidth_) * 3;
  for (int y = 0; y < targetHeight_; ++y)
    std::copy_n(scaled.GetPixelAddress(0, y), row, made.GetPixelAddress(0, y));
  return face.Copy(made);
}

bool CBMPCutModel::CutByNearestPixel(const CDIB& picture, CDIB& face) const {
  CDIB made;
  // A negative target size fails with the face unchanged.
  if (targetWidth_ < 0 || targetHeight_ < 0 || !made.Create(targetWidth_, -targetHeight_, nullptr, 24)) return false;
  // Filled black first, so skipped rows and columns outside the picture stay black.
  made.Fill(0);
  const std::int64_t sw = selection_.right - selection_.left;
  const std::int64_t sh = selection_.bottom - selection_.top;
  if (sw > 0 && sh > 0 && !picture.IsEmpty()) {
    for (int fy = 0; fy < targetHeight_; ++fy) {
      // The row offset does not depend on fx, so it is worked out once per face row.
      const std::int64_t sy = selection_.top + NearestOffset(fy, targetHeight_, sh);
      if (sy < 0 || sy >= picture.GetHeight()) continue;
      for (int fx = 0; fx < targetWidth_; ++fx) {
        const std::int64_t sx = selection_.left + NearestOffset(fx, targetWidth_, sw);
        if (sx < 0 || sx >= picture.GetWidth()) continue;
        const Bgr c = ColourAt(picture, static_cast<int>(sx), static_cast<int>(sy));
        std::uint8_t* out = made.GetPixelAddress(fx, fy);
        out[0] = c.b;
        out[1] = c.g;
        out[2] = c.r;
      }
    }
  }
  return face.Copy(made);
}
