/*
 * Saves the main window's placement as eight 32-bit settings through kaocg::ReadSetting and
 * kaocg::WriteSetting, and reads it back. It also moves a rectangle onto the current screens.
 * ReadWindowPlacement rejects the whole record when the size or position is out of range, so an
 * empty store, where every read gives 0, yields valid false. Signed undoes the two's complement
 * bit pattern that Unsigned produces on writing. KeepOnScreens does not use the store; it works
 * only on the rectangles it is given.
 */
#include "app/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

#include "app/startup/Environment.h"

namespace {

// Settings of the editor's own beside the guide messages', REG_DWORD each;
// signed numbers as their two's complement, the selected row plus one so
// that 0 stays "none".
constexpr char kLeft[] = "WINDOW_LEFT";
constexpr char kTop[] = "WINDOW_TOP";
constexpr char kWidth[] = "WINDOW_WIDTH";
constexpr char kHeight[] = "WINDOW_HEIGHT";
constexpr char kMaximized[] = "WINDOW_MAXIMIZED";
constexpr char kSelected[] = "SELECTED_OFFICER";
constexpr char kScrollX[] = "LIST_SCROLL_X";
constexpr char kScrollY[] = "LIST_SCROLL_Y";

// Nothing larger is a window size or a position on any screen.
constexpr int kLimit = 1 << 20;

// Reading the stored bits as int32 restores negatives, so a stored 0xFFFFFF38 reads back as -200.
int Signed(const char* name) { return static_cast<std::int32_t>(kaocg::ReadSetting(name)); }
std::uint32_t Unsigned(int value) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(value)); }
bool InRange(int v) { return v > -kLimit && v < kLimit; }

}  // namespace

WindowPlacement ReadWindowPlacement() {
  WindowPlacement p;
  const int left = Signed(kLeft), top = Signed(kTop), width = Signed(kWidth), height = Signed(kHeight);
  // A zero width, as when nothing was ever stored, returns the defaults with valid false. The
  // bounds are exclusive, so a left of -1048576 also rejects the record.
  if (width <= 0 || height <= 0 || width >= kLimit || height >= kLimit || !InRange(left) || !InRange(top)) return p;
  p.valid = true;
  p.normal = QRect(left, top, width, height);
  p.maximized = kaocg::ReadSetting(kMaximized) != 0;
  const std::uint32_t selected = kaocg::ReadSetting(kSelected);
  // The stored value is the row plus one: 5 gives row 4, while 0 and anything from kLimit up give
  // -1.
  p.selectedRow = selected > 0 && selected < static_cast<std::uint32_t>(kLimit) ? static_cast<int>(selected) - 1 : -1;
  // A negative stored scroll clamps to 0.
  p.scrollX = std::clamp(Signed(kScrollX), 0, kLimit);
  p.scrollY = std::clamp(Signed(kScrollY), 0, kLimit);
  return p;
}

bool WriteWindowPlacement(const WindowPlacement& p) {
  bool ok = true;
  const struct {
    const char* name;
    std::uint32_t value;
  } values[] = {
      {kLeft, Unsigned(p.normal.x())},      {kTop, Unsigned(p.normal.y())},
      {kWidth, Unsigned(p.normal.width())}, {kHeight, Unsigned(p.normal.height())},
      {kMaximized, p.maximized ? 1u : 0u},  {kSelected, p.selectedRow >= 0 ? Unsigned(p.selectedRow + 1) : 0u},
      {kScrollX, Unsigned(p.scrollX)},      {kScrollY, Unsigned(p.scrollY)},
  };
  // The write comes before && ok, so every value is still attempted after one fails.
  for (const auto& v : values) ok = kaocg::WriteSetting(v.name, v.value) && ok;
  return ok;
}

QRect KeepOnScreens(const QRect& rect, const QList<QRect>& available) {
  if (available.isEmpty()) return rect;
  QRect screen = available.front();
  long long best = 0;
  // The screen sharing the largest area wins, and a tie keeps the earlier one. With no overlap
  // best stays 0 and the first screen is kept. long long keeps width times height from overflowing
  // int.
  for (const QRect& a : available) {
    const QRect common = a.intersected(rect);
    const long long area = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
    if (area > best) {
      best = area;
      screen = a;
    }
  }
  QRect r = rect;
  // Shrinking first keeps the clamp's lower bound at or below its upper bound.
  r.setWidth(std::min(r.width(), screen.width()));
  r.setHeight(std::min(r.height(), screen.height()));
  // Qt's right() is left plus width minus one, so on a screen from 0 to 1919 an 800-wide window
  // may start at 1120 at most.
  r.moveLeft(std::clamp(r.left(), screen.left(), screen.right() - r.width() + 1));
  r.moveTop(std::clamp(r.top(), screen.top(), screen.bottom() - r.height() + 1));
  return r;
}
