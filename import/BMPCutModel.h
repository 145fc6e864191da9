// The rules of the range selection dialog (範囲選択), apart from its window:
// where the selection lies on the picture, how the picture is zoomed, how
// the scroll bars, the mouse and the size handle move it, and how 決定 turns
// the selected part of the picture into a face of the target size. The
// dialog feeds it client coordinates and bar messages, paints from its state
// and asks it for the face.
//
// Units: the selection, its handle point and every rule about them are in
// picture pixels at every zoom; the scroll bars, the area, the handle
// square's size and the outline are in screen pixels of the zoomed picture.
#pragma once

#include <cstdint>

#include "import/DIB.h"

struct CutPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const CutPoint&, const CutPoint&) = default;
};

// The scroll codes of the window system's scroll bar messages.
enum CutScrollCode : int {
  kScrollLineUp = 0,  // also line left
  kScrollLineDown = 1,
  kScrollPageUp = 2,
  kScrollPageDown = 3,
  kScrollThumbPosition = 4,
  kScrollThumbTrack = 5,
  kScrollTop = 6,
  kScrollBottom = 7,
  kScrollEnd = 8,
};

struct CutScrollBar {
  bool enabled = false;
  int limit = 0;  // the range is 0 … limit
  int position = 0;
};

// Where the dialog's own layout puts its controls, in client pixels.
struct CBMPCutLayout {
  CDIBRect ok;
  CDIBRect cancel;
  CDIBRect area;
  CDIBRect verticalBar;
  CDIBRect horizontalBar;
  // The right column under the buttons: the caption of the preview, the
  // box the live face preview is centred in (the largest face's size) and
  // the zoom indicator.
  CDIBRect previewCaption;
  CDIBRect preview;
  CDIBRect zoomText;
};

// Screen pixels per picture pixel, num / den, both positive. Kept as a
// fraction so that the fit zoom maps the picture's far edge exactly onto
// the area's.
struct CutZoom {
  std::int64_t num = 1;
  std::int64_t den = 1;
  friend bool operator==(const CutZoom& a, const CutZoom& b) { return a.num * b.den == b.num * a.den; }
  friend bool operator<(const CutZoom& a, const CutZoom& b) { return a.num * b.den < b.num * a.den; }
};

class CBMPCutModel {
 public:
  // The size handle may come no closer to the selection's top-left corner
  // than this, so a selection is at least 56 pixels before aspect correction.
  static constexpr int kMinHandleDistance = 57;
  static constexpr int kHandleSize = 10;
  static constexpr int kMinTrackWidth = 360;
  static constexpr int kMinTrackHeight = 300;
  // Dragging with the pointer more than this many pixels past an edge of
  // the picture area scrolls that way by kAutoScrollStep at each tick of the
  // dialog's timer.
  static constexpr int kAutoScrollMargin = 5;
  static constexpr int kAutoScrollStep = 20;
  // Eighths of a degree in one notch of a mouse wheel.
  static constexpr int kWheelNotch = 120;
  // Width of the column right of the picture area (its bar, the buttons and
  // the preview of the largest face, 240 pixels, with margins).
  static constexpr int kRightColumn = 272;
  static constexpr int kPreviewSide = 240;
  // The zoom steps above the fit, in thousandths; the last is the largest
  // zoom.
  static constexpr int kZoomStepsPermille[] = {125, 250, 333, 500, 667, 1000, 1500, 2000, 3000, 4000};

  // The dialog's smallest client size for the client size of its template:
  // the template's picture area stays the smallest area, the right column
  // is as wide as the preview needs.
  static CutPoint MinimumClientSize(int templateWidth, int templateHeight);

  // target is the face rectangle the import dialog passes: (0, 0, face
  // width, face height); the selection starts there, at scale 1:1.
  CBMPCutModel(const CDIBRect& target, int pictureWidth, int pictureHeight);

  // How the dialog opens a picture: a picture at least the face's size both
  // ways gets the largest centred selection of the face's shape (a smaller
  // one keeps the start at the corner), and the view follows the fit zoom
  // (see ZoomToFit) from the next layout on.
  void Open();

  static CBMPCutLayout ComputeLayout(const CDIBRect& client);
  // Places the picture area for a client rectangle and sets the bars; the
  // view keeps its zoom and position (held inside the new ranges), or fits
  // the new area while it follows the fit.
  void ApplyLayout(const CDIBRect& client);
  void SetPictureArea(const CDIBRect& area) { area_ = area; }
  // A bar is enabled when the area is smaller than the zoomed picture that
  // way; both positions return to 0.
  void SetScrollRanges();

  // The zoom that shows the whole picture in the area, or 1:1 when it fits
  // unscaled: the smallest zoom.
  CutZoom FitZoom() const;
  // Zooms to fit (bars at 0) and follows the fit on later layouts.
  void ZoomToFit();
  // Zooms keeping the picture point under the client point (x, y) where it
  // is on the screen, as far as the bars' ranges allow; the zoom is held
  // between the fit and the largest step. True when the zoom changed.
  bool ZoomAt(CutZoom zoom, int x, int y);
  // One step up or down (steps: the fit, then every step above it),
  // anchored as ZoomAt; false at either end.
  bool ZoomIn(int x, int y);
  bool ZoomOut(int x, int y);
  CutPoint AreaCentre() const;
  const CutZoom& Zoom() const { return zoom_; }
  // The zoom in whole percent, rounded.
  int ZoomPercent() const;
  bool FollowsFit() const { return followsFit_; }
  // Screen offset of a picture coordinate from the zoomed picture's corner
  // (rounded down), and the zoomed picture's size.
  int ToScreen(int pictureCoordinate) const;
  int ZoomedWidth() const { return ToScreen(pictureWidth_); }
  int ZoomedHeight() const { return ToScreen(pictureHeight_); }
  // One scroll bar message; true when the dialog must repaint (every code
  // but the end of scrolling).
  bool Scroll(bool vertical, int code, int thumbPosition = 0);

  // One tick of the drag timer with the pointer at a client point: while
  // something is dragged and the pointer lies past an edge of the area by
  // more than kAutoScrollMargin, that bar moves kAutoScrollStep toward it
  // and the dragged selection or handle follows to the area's edge under
  // the pointer. True when a bar moved.
  bool AutoScroll(int x, int y);
  // The mouse wheel: a notch (kWheelNotch) moves the bar by a page, a
  // quarter of the area; a positive delta (wheel turned away from the user)
  // scrolls toward the top or left. True when the bar moved.
  bool Wheel(bool vertical, int angleDelta);

  CutPoint ClientToPicture(int x, int y) const;
  // Where a picture point's top-left corner lies on the client.
  CutPoint PictureToClient(CutPoint p) const;
  bool InArea(int x, int y) const;
  bool InSelection(CutPoint p) const;
  // The handle square, kHandleSize screen pixels at every zoom, in client
  // coordinates, and whether a client point lies on it.
  CDIBRect HandleSquare() const;
  bool InHandle(int x, int y) const;

  // Left button down at a client point. Returns true when the dialog
  // should capture the pointer (onlyLeftButton: the key state is exactly the
  // left button).
  bool MouseDown(int x, int y, bool onlyLeftButton, bool captureRunning);
  // Pointer moved to a client point; true when the selection was changed.
  bool MouseMove(int x, int y);
  void MouseUp();
  // Double click at a client point: the selection's corner jumps there.
  bool DoubleClick(int x, int y);

  void MoveSelection(int a, int b);
  // Places the selection where a caller outside the dialog chose it (the
  // command-line tool's cut); the size handle returns to its corner, as
  // after MoveSelection. Nothing is clamped: Cut leaves black what lies
  // outside the picture.
  void SetSelection(const CDIBRect& selection);
  void ResizeSelection(int a, int b);

  // 決定: makes face a 24-bit bottom-up picture of the target size. A
  // selection larger than the face (wider or taller) that lies inside a
  // 24-bit picture is scaled down by area averaging, as kaocgtool's import
  // does; any other is stretched by nearest pixel (CutByNearestPixel).
  // False (face unchanged) when the face cannot be allocated.
  bool Cut(const CDIB& picture, CDIB& face) const;
  bool AveragesCut() const;
  // The face black, with the selected part of picture stretched onto it by
  // nearest pixel; the selection's corner pixels become the face's corner
  // pixels, and whatever of the selection lies outside the picture stays
  // black. Cheap at any selection size: the dialog's preview while dragging.
  bool CutByNearestPixel(const CDIB& picture, CDIB& face) const;

  const CDIBRect& Selection() const { return selection_; }
  CutPoint Handle() const { return handle_; }
  CutPoint DragOffset() const { return dragOffset_; }
  bool Resizing() const { return resizing_; }
  bool Dragging() const { return dragging_; }
  const CDIBRect& PictureArea() const { return area_; }
  const CutScrollBar& HorizontalBar() const { return horizontal_; }
  const CutScrollBar& VerticalBar() const { return vertical_; }
  int TargetWidth() const { return targetWidth_; }
  int TargetHeight() const { return targetHeight_; }
  int PictureWidth() const { return pictureWidth_; }
  int PictureHeight() const { return pictureHeight_; }

 private:
  int pictureWidth_;
  int pictureHeight_;
  CDIBRect area_;
  CDIBRect selection_;
  int targetWidth_;
  int targetHeight_;
  CutPoint handle_;
  CutPoint dragOffset_{-1, -1};
  bool resizing_ = false;
  bool dragging_ = false;
  CutScrollBar horizontal_;
  CutScrollBar vertical_;
  CutZoom zoom_;
  bool followsFit_ = false;

  // The bars' ranges for the zoomed picture in the area, positions held
  // inside them.
  void SetRanges(bool resetPositions);
};
