#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "import/BMPCutModel.h"
#include "import/FaceCut.h"
#include "support/GradientPicture.h"

namespace {

const CDIBRect kLarge{0, 0, 240, 240};
const CDIBRect kMedium{0, 0, 96, 120};
const CDIBRect kSmall{0, 0, 60, 60};

// Client rectangle whose picture area is 462 × 376 pixels.
const CDIBRect kClient{0, 0, 734, 400};

using kaocg_test::MakeGradient;

std::uint32_t Px(const CDIB& d, int x, int y) {
  const std::uint8_t* p = d.GetPixelAddress(x, y);
  return p ? (std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2] : 0xFFFFFFFFu;
}

std::uint32_t Grad(int x, int y) { return (std::uint32_t(x & 0xFF) << 16) | (std::uint32_t(y & 0xFF) << 8) | 0x80; }

TEST(CutLayout, ControlsAndAreaFollowTheClientRectangle) {
  const CBMPCutLayout l = CBMPCutModel::ComputeLayout(kClient);
  EXPECT_EQ(l.ok, (CDIBRect{646, 16, 726, 40}));
  EXPECT_EQ(l.cancel, (CDIBRect{646, 56, 726, 80}));
  EXPECT_EQ(l.area, (CDIBRect{0, 0, 462, 376}));
  EXPECT_EQ(l.verticalBar, (CDIBRect{462, 0, 478, 376}));
  EXPECT_EQ(l.horizontalBar, (CDIBRect{0, 376, 462, 392}));
  // The preview of the large face fits between the bar and the right edge,
  // below the buttons.
  EXPECT_EQ(l.preview, (CDIBRect{486, 124, 726, 364}));
  EXPECT_LE(l.verticalBar.right, l.preview.left);
  EXPECT_LT(l.cancel.bottom, l.previewCaption.top);
  EXPECT_LE(l.previewCaption.bottom, l.preview.top);
  EXPECT_LE(l.preview.bottom, l.zoomText.top);
  // The template's 588 × 444 keeps its 468 × 420 area and gains the column.
  EXPECT_EQ(CBMPCutModel::MinimumClientSize(588, 444), (CutPoint{740, 444}));
  EXPECT_EQ(CBMPCutModel::ComputeLayout({0, 0, 740, 444}).area, (CDIBRect{0, 0, 468, 420}));
}

TEST(CutOpen, ALargePictureGetsTheCentredCutAndTheFit) {
  struct Case {
    CDIBRect target;
    int pw, ph;
    CDIBRect selection;
  } cases[] = {
      {kLarge, 4000, 3000, {500, 0, 3500, 3000}},
      {kMedium, 4000, 3000, {800, 0, 3200, 3000}},  // 4 : 5, 600 times
      {kSmall, 3000, 4000, {0, 500, 3000, 3500}},
      {kMedium, 96, 120, kMedium},                  // exactly the face
      // Smaller than the face one way or both: the corner start.
      {kLarge, 200, 150, kLarge},
      {kMedium, 1000, 100, kMedium},
  };
  for (const Case& c : cases) {
    CBMPCutModel m(c.target, c.pw, c.ph);
    m.Open();
    m.ApplyLayout(kClient);
    EXPECT_EQ(m.Selection(), c.selection) << c.pw << "x" << c.ph;
    EXPECT_EQ(m.Handle(), (CutPoint{c.selection.right + 1, c.selection.bottom + 1}));
  }
  // 4000 × 3000 in 462 × 376: the width decides, 462 / 4000.
  CBMPCutModel m(kLarge, 4000, 3000);
  m.Open();
  m.ApplyLayout(kClient);
  EXPECT_EQ(m.Zoom(), (CutZoom{462, 4000}));
  EXPECT_EQ(m.ZoomPercent(), 12);
  EXPECT_EQ(m.ZoomedWidth(), 462);
  EXPECT_EQ(m.ZoomedHeight(), 346);
  EXPECT_FALSE(m.HorizontalBar().enabled);
  EXPECT_FALSE(m.VerticalBar().enabled);
  EXPECT_EQ(m.ClientToPicture(461, 0), (CutPoint{3991, 0}));
  // Follows the fit while the area changes; a picture that fits stays 1:1.
  m.ApplyLayout({0, 0, 924 + 272, 800});
  EXPECT_EQ(m.Zoom(), (CutZoom{924, 4000}));
  CBMPCutModel fits(kLarge, 300, 200);
  fits.Open();
  fits.ApplyLayout(kClient);
  EXPECT_EQ(fits.Zoom(), CutZoom{});
}

TEST(CutZoomSteps, FromTheFitTo400AndBack) {
  CBMPCutModel m(kMedium, 1000, 800);
  m.Open();
  m.ApplyLayout(kClient);  // fit 462 / 1000
  const CutPoint c = m.AreaCentre();
  std::vector<int> in, out;
  while (m.ZoomIn(c.x, c.y)) in.push_back(m.ZoomPercent());
  while (m.ZoomOut(c.x, c.y)) out.push_back(m.ZoomPercent());
  EXPECT_EQ(in, (std::vector<int>{50, 67, 100, 150, 200, 300, 400}));
  EXPECT_EQ(out, (std::vector<int>{300, 200, 150, 100, 67, 50, 46}));
  EXPECT_TRUE(m.FollowsFit());
  // A picture that fits unscaled starts at 1:1 and never goes below.
  CBMPCutModel fits(kMedium, 300, 200);
  fits.ApplyLayout(kClient);
  EXPECT_FALSE(fits.ZoomOut(10, 10));
  EXPECT_TRUE(fits.ZoomIn(10, 10));
  EXPECT_EQ(fits.ZoomPercent(), 150);
}

TEST(CutZoomSteps, TheAnchorStaysOnItsPicturePointAndTheSelectionInPicturePixels) {
  CBMPCutModel m(kMedium, 1000, 800);
  m.Open();
  m.ApplyLayout(kClient);
  const CDIBRect selection = m.Selection();
  struct Step {
    const char* name;
    CutZoom zoom;
    CutPoint anchor;
  } steps[] = {
      {"1:1 at the centre", {1, 1}, {231, 188}}, {"2:1 at a corner", {2, 1}, {20, 30}},
      {"4:1", {4, 1}, {400, 300}},               {"2:3", {2, 3}, {100, 100}},
      {"beyond 4:1 is held", {8, 1}, {5, 5}},    {"below the fit is held", {1, 10}, {231, 188}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const CutPoint before = m.ClientToPicture(s.anchor.x, s.anchor.y);
    m.ZoomAt(s.zoom, s.anchor.x, s.anchor.y);
    const CutPoint after = m.ClientToPicture(s.anchor.x, s.anchor.y);
    // Within the bar's whole-pixel rounding; at the fit the whole picture
    // shows and no bar is left to hold the point.
    if (m.HorizontalBar().enabled && m.VerticalBar().enabled) {
      const int slack = 1 + static_cast<int>(m.Zoom().den / m.Zoom().num);
      EXPECT_LE(std::abs(after.x - before.x), slack);
      EXPECT_LE(std::abs(after.y - before.y), slack);
    }
    EXPECT_EQ(m.Selection(), selection);
    // From 1:1 up, picture and client pixels map onto each other; the
    // handle square keeps its screen size.
    if (!(m.Zoom() < CutZoom{})) {
      const CutPoint p{450, 380};
      const CutPoint q = m.PictureToClient(p);
      EXPECT_EQ(m.ClientToPicture(q.x, q.y), p);
    }
    const CDIBRect h = m.HandleSquare();
    EXPECT_EQ(h.right - h.left, CBMPCutModel::kHandleSize);
    EXPECT_EQ(h.bottom - h.top, CBMPCutModel::kHandleSize);
  }
  EXPECT_EQ(m.Zoom(), (CutZoom{462, 1000}));  // held at the fit
  // At 1:1 from the fit, anchored at the centre: picture (500, 406.9) stays
  // under (231, 188).
  m.ZoomAt({1, 1}, 231, 188);
  EXPECT_EQ(m.HorizontalBar().position, 269);
  EXPECT_EQ(m.VerticalBar().position, 219);
  EXPECT_EQ(m.HorizontalBar().limit, 538);
  // A zoom by hand leaves the fit: a larger area keeps 1:1 and the place.
  m.ApplyLayout({0, 0, 800 + 272, 600});
  EXPECT_EQ(m.Zoom(), CutZoom{});
  EXPECT_EQ(m.HorizontalBar().position, 200);  // held at the new limit
  EXPECT_EQ(m.VerticalBar().position, 219);
}

TEST(CutZoomSteps, AtTheFitTheMinimumAndTheHandleStayInPicturePixels) {
  CBMPCutModel m(kLarge, 4000, 3000);
  m.Open();
  m.ApplyLayout(kClient);
  // Selection (500, 0, 3500, 3000); its handle square starts at client
  // (3501 × 462 / 4000, 3001 × 462 / 4000) = (404, 346).
  EXPECT_EQ(m.HandleSquare(), (CDIBRect{404, 346, 414, 356}));
  ASSERT_TRUE(m.MouseDown(405, 347, true, false));
  ASSERT_TRUE(m.Resizing());
  m.MouseMove(0, 0);
  EXPECT_EQ(m.Selection(), (CDIBRect{500, 0, 556, 56}));
  EXPECT_EQ(m.Handle(), (CutPoint{557, 57}));
  m.MouseUp();
  // A drag moves by the pointer's way in picture pixels.
  m.MouseDown(60, 2, true, false);  // picture (519, 17)
  m.MouseMove(160, 52);             // picture (1385, 450)
  EXPECT_EQ(m.Selection(), (CDIBRect{1366, 433, 1422, 489}));
}

TEST(CutSelection, StartsAtTheTopLeftInTheTargetSize) {
  const CBMPCutModel m(kMedium, 1000, 800);
  EXPECT_EQ(m.Selection(), kMedium);
  EXPECT_EQ(m.Handle(), (CutPoint{97, 121}));
  EXPECT_EQ(m.DragOffset(), (CutPoint{-1, -1}));
  EXPECT_FALSE(m.Resizing());
  EXPECT_FALSE(m.Dragging());
}

TEST(CutSelection, ResizeKeepsTheAspectAndTheLimits) {
  struct Case {
    const char* name;
    CDIBRect target;
    int pw, ph;
    CutPoint to;
    CDIBRect selection;
    CutPoint handle;
  } cases[] = {
      // 300 × 120 > 200 × 96: the height follows the width.
      {"medium, wider", kMedium, 1000, 800, {301, 201}, {0, 0, 300, 375}, {301, 201}},
      {"medium, taller", kMedium, 1000, 800, {101, 401}, {0, 0, 320, 400}, {101, 401}},
      {"large, held at the minimum", kLarge, 1000, 800, {10, 10}, {0, 0, 56, 56}, {57, 57}},
      {"large, held at the picture", kLarge, 300, 200, {1000, 1000}, {0, 0, 200, 200}, {301, 201}},
      {"small, exact", kSmall, 500, 500, {101, 101}, {0, 0, 100, 100}, {101, 101}},
      // A picture smaller than the minimum: the handle range runs from the
      // picture's edge to the minimum.
      {"tiny picture", kSmall, 40, 30, {5, 5}, {0, 0, 30, 30}, {41, 31}},
  };
  for (const Case& c : cases) {
    CBMPCutModel m(c.target, c.pw, c.ph);
    m.ResizeSelection(c.to.x, c.to.y);
    EXPECT_EQ(m.Selection(), c.selection) << c.name;
    EXPECT_EQ(m.Handle(), c.handle) << c.name;
  }
}

TEST(CutSelection, MoveStaysInsideThePicture) {
  CBMPCutModel m(kMedium, 1000, 800);
  m.MoveSelection(950, -5);
  EXPECT_EQ(m.Selection(), (CDIBRect{904, 0, 1000, 120}));
  EXPECT_EQ(m.Handle(), (CutPoint{1001, 121}));
  m.MoveSelection(-3, 700);
  EXPECT_EQ(m.Selection(), (CDIBRect{0, 680, 96, 800}));

  // A picture smaller than the selection holds the corner at 0.
  CBMPCutModel small(kLarge, 100, 300);
  small.MoveSelection(50, 50);
  EXPECT_EQ(small.Selection(), (CDIBRect{0, 50, 240, 290}));
}

TEST(CutScroll, RangesAndCodes) {
  CBMPCutModel m(kMedium, 1000, 800);
  m.ApplyLayout(kClient);
  EXPECT_TRUE(m.HorizontalBar().enabled);
  EXPECT_EQ(m.HorizontalBar().limit, 538);
  EXPECT_TRUE(m.VerticalBar().enabled);
  EXPECT_EQ(m.VerticalBar().limit, 424);

  struct Step {
    int code;
    int thumb;
    int expected;
  } steps[] = {
      {kScrollLineUp, 0, 0},         {kScrollPageDown, 0, 115},    {kScrollLineDown, 0, 116},
      {kScrollPageUp, 0, 1},         {kScrollPageUp, 0, 0},        {kScrollThumbTrack, 500, 500},
      {kScrollPageDown, 0, 538},     {kScrollLineDown, 0, 538},    {kScrollTop, 0, 0},
      {kScrollBottom, 0, 538},       {kScrollThumbPosition, 7, 7}, {kScrollThumbPosition, 9999, 538},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(m.Scroll(false, s.code, s.thumb));
    EXPECT_EQ(m.HorizontalBar().position, s.expected) << s.code;
  }
  EXPECT_FALSE(m.Scroll(false, kScrollEnd));
  EXPECT_TRUE(m.Scroll(true, kScrollPageDown));
  EXPECT_EQ(m.VerticalBar().position, 94);  // 376 / 4
  EXPECT_EQ(m.ClientToPicture(10, 20), (CutPoint{548, 114}));

  // A picture that fits disables the bars and shows it from its corner.
  CBMPCutModel fits(kMedium, 400, 300);
  fits.ApplyLayout(kClient);
  EXPECT_FALSE(fits.HorizontalBar().enabled);
  EXPECT_FALSE(fits.VerticalBar().enabled);
  m.ApplyLayout({0, 0, 1352, 900});
  EXPECT_FALSE(m.HorizontalBar().enabled);
  EXPECT_EQ(m.HorizontalBar().position, 0);
  EXPECT_EQ(m.ClientToPicture(10, 20), (CutPoint{10, 20}));
}

TEST(CutScroll, WheelMovesAPageANotchWithinTheRange) {
  CBMPCutModel m(kMedium, 1000, 800);
  m.ApplyLayout(kClient);  // pages of 115 across and 94 down
  struct Turn {
    bool vertical;
    int delta;
    bool moved;
    int expected;
  } turns[] = {
      {true, 120, false, 0},   {true, -120, true, 94},  {true, -240, true, 282}, {true, -240, true, 424},
      {true, -120, false, 424}, {true, 120, true, 330},  {false, -60, true, 57},  {false, 8, true, 50},
      {false, 120 * 10, true, 0},
  };
  for (const Turn& t : turns) {
    EXPECT_EQ(m.Wheel(t.vertical, t.delta), t.moved) << t.delta;
    EXPECT_EQ((t.vertical ? m.VerticalBar() : m.HorizontalBar()).position, t.expected) << t.delta;
  }
  CBMPCutModel fits(kMedium, 400, 300);
  fits.ApplyLayout(kClient);
  EXPECT_FALSE(fits.Wheel(true, -120));
  EXPECT_EQ(fits.VerticalBar().position, 0);
}

TEST(CutScroll, DraggingPastTheAreaScrollsAndTheSelectionFollows) {
  CBMPCutModel m(kMedium, 1000, 800);
  m.ApplyLayout(kClient);  // area 462 × 376
  EXPECT_FALSE(m.AutoScroll(600, 10));  // nothing dragged

  m.MouseDown(10, 20, true, false);
  m.MouseMove(400, 100);
  EXPECT_EQ(m.Selection(), (CDIBRect{390, 80, 486, 200}));
  // Up to 5 pixels past the edge is still near enough.
  EXPECT_FALSE(m.AutoScroll(467, 100));
  EXPECT_EQ(m.HorizontalBar().position, 0);
  EXPECT_TRUE(m.AutoScroll(468, 100));
  EXPECT_EQ(m.HorizontalBar().position, 20);
  // The selection sits where the pointer would be at the area's edge.
  EXPECT_EQ(m.Selection(), (CDIBRect{20 + 461 - 10, 80, 20 + 461 - 10 + 96, 200}));
  for (int i = 0; i < 40; ++i) m.AutoScroll(600, 100);
  EXPECT_EQ(m.HorizontalBar().position, 538);
  EXPECT_EQ(m.Selection(), (CDIBRect{904, 80, 1000, 200}));
  EXPECT_FALSE(m.AutoScroll(600, 100));  // at the end of the range
  EXPECT_TRUE(m.AutoScroll(-6, 100));
  EXPECT_EQ(m.HorizontalBar().position, 518);
  EXPECT_FALSE(m.AutoScroll(-5, 100));
  m.MouseUp();
  EXPECT_FALSE(m.AutoScroll(-100, 100));
  EXPECT_EQ(m.HorizontalBar().position, 518);

  // The handle dragged below the area: the view scrolls down and the
  // selection grows with it in the face's aspect.
  m.Scroll(false, kScrollTop);
  m.MoveSelection(0, 0);
  m.MouseDown(98, 122, true, false);  // on the handle at (97, 121)
  ASSERT_TRUE(m.Resizing());
  EXPECT_TRUE(m.AutoScroll(50, 400));
  EXPECT_EQ(m.VerticalBar().position, 20);
  EXPECT_EQ(m.HorizontalBar().position, 0);
  // Handle at picture point (49, 394): the height decides, right = 393 × 96 / 120.
  EXPECT_EQ(m.Handle(), (CutPoint{57, 394}));
  EXPECT_EQ(m.Selection(), (CDIBRect{0, 0, 314, 393}));
}

TEST(CutMouse, DragMovesAndTheHandleResizes) {
  CBMPCutModel m(kMedium, 1000, 800);
  m.ApplyLayout(kClient);
  EXPECT_TRUE(m.MouseDown(10, 20, true, false));
  EXPECT_EQ(m.DragOffset(), (CutPoint{10, 20}));
  EXPECT_TRUE(m.Dragging());
  EXPECT_FALSE(m.Resizing());
  EXPECT_TRUE(m.MouseMove(110, 70));
  EXPECT_EQ(m.Selection(), (CDIBRect{100, 50, 196, 170}));
  m.MouseUp();
  EXPECT_EQ(m.DragOffset(), (CutPoint{-1, -1}));
  EXPECT_FALSE(m.MouseMove(300, 300));
  EXPECT_EQ(m.Selection(), (CDIBRect{100, 50, 196, 170}));

  // Outside the picture area nothing is picked up; the capture decision
  // follows the key state and a running capture.
  EXPECT_TRUE(m.MouseDown(470, 10, true, false));
  EXPECT_FALSE(m.Dragging());
  EXPECT_FALSE(m.MouseDown(10, 20, false, false));
  m.MouseUp();
  EXPECT_FALSE(m.MouseDown(150, 60, true, true));
  EXPECT_TRUE(m.Dragging());
  m.MouseUp();

  // The handle square starts at (197, 171).
  m.MouseDown(199, 173, true, false);
  EXPECT_TRUE(m.Resizing());
  EXPECT_EQ(m.DragOffset(), (CutPoint{2, 2}));
  m.MouseMove(403, 273);  // handle to (401, 271)
  EXPECT_EQ(m.Handle(), (CutPoint{401, 271}));
  // 300 × 120 > 220 × 96: bottom = 50 + 300 × 120 / 96.
  EXPECT_EQ(m.Selection(), (CDIBRect{100, 50, 400, 425}));
  m.MouseUp();
  EXPECT_FALSE(m.Resizing());

  // A move outside the area while dragging leaves the selection.
  m.MouseDown(150, 60, true, false);
  EXPECT_FALSE(m.MouseMove(470, 60));
  EXPECT_EQ(m.Selection(), (CDIBRect{100, 50, 400, 425}));
}

TEST(CutMouse, DoubleClickMovesTheCornerUpToThePictureEdge) {
  CBMPCutModel m(kMedium, 1000, 800);
  m.ApplyLayout(kClient);
  m.Scroll(false, kScrollBottom);
  m.Scroll(true, kScrollBottom);
  EXPECT_TRUE(m.DoubleClick(460, 370));
  EXPECT_EQ(m.Selection(), (CDIBRect{904, 680, 1000, 800}));
  EXPECT_FALSE(m.DoubleClick(500, 10));
  EXPECT_EQ(m.Selection(), (CDIBRect{904, 680, 1000, 800}));
}

TEST(CutFace, OneToOneCopiesTheSelection) {
  CDIB picture;
  MakeGradient(picture, 200, 150);
  CBMPCutModel m(kSmall, 200, 150);
  m.MoveSelection(30, 40);
  CDIB face;
  ASSERT_TRUE(m.Cut(picture, face));
  EXPECT_EQ(face.GetWidth(), 60);
  EXPECT_EQ(face.GetHeight(), 60);
  EXPECT_EQ(face.GetBitCount(), 24);
  EXPECT_FALSE(face.IsTopDown());
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(Px(face, x, y), Grad(30 + x, 40 + y)) << x << "," << y;
}

TEST(CutFace, NearestPixelMapsCornerToCorner) {
  CDIB picture;
  MakeGradient(picture, 250, 250);
  struct Case {
    CDIBRect target;
    CutPoint from;
    CutPoint handle;
  } cases[] = {
      {kLarge, {0, 0}, {57, 57}},        // 56 × 56 up to 240 × 240
      {kSmall, {5, 7}, {205, 207}},      // 199 × 199 down to 60 × 60
      {kMedium, {0, 0}, {193, 241}},     // 192 × 240 down to 96 × 120
  };
  for (const Case& c : cases) {
    CBMPCutModel m(c.target, 250, 250);
    m.MoveSelection(c.from.x, c.from.y);
    m.ResizeSelection(c.handle.x, c.handle.y);
    const CDIBRect s = m.Selection();
    CDIB face;
    ASSERT_TRUE(m.CutByNearestPixel(picture, face));
    const int w = c.target.right, h = c.target.bottom;
    ASSERT_EQ(face.GetWidth(), w);
    ASSERT_EQ(face.GetHeight(), h);
    EXPECT_EQ(Px(face, 0, 0), Grad(s.left, s.top));
    EXPECT_EQ(Px(face, w - 1, 0), Grad(s.right - 1, s.top));
    EXPECT_EQ(Px(face, 0, h - 1), Grad(s.left, s.bottom - 1));
    EXPECT_EQ(Px(face, w - 1, h - 1), Grad(s.right - 1, s.bottom - 1));
    // Nearest pixel: every face pixel is some picture pixel of the selection.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t v = Px(face, x, y);
        const int px = static_cast<int>(v >> 16), py = static_cast<int>((v >> 8) & 0xFF);
        ASSERT_TRUE(px >= s.left && px < s.right && py >= s.top && py < s.bottom) << x << "," << y;
      }
  }
}

TEST(CutFace, ALargerSelectionIsAveragedASmallerOneTakesTheNearestPixel) {
  CDIB picture;
  MakeGradient(picture, 250, 250);
  struct Case {
    const char* name;
    CDIBRect target;
    CDIBRect selection;
    bool averaged;
  } cases[] = {
      {"smaller", kLarge, {10, 20, 66, 76}, false},
      {"equal", kSmall, {10, 20, 70, 80}, false},
      {"larger", kSmall, {5, 7, 204, 206}, true},
      {"wider only", kMedium, {0, 0, 100, 110}, true},
      {"taller only", kMedium, {0, 0, 90, 121}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBMPCutModel m(c.target, 250, 250);
    m.SetSelection(c.selection);
    EXPECT_EQ(m.AveragesCut(), c.averaged);
    CDIB face, expected;
    ASSERT_TRUE(m.Cut(picture, face));
    EXPECT_FALSE(face.IsTopDown());
    const int w = c.target.right, h = c.target.bottom;
    if (c.averaged)
      ASSERT_TRUE(kaocg_import::ScaleByAreaAverage(
          picture, {c.selection.left, c.selection.top, c.selection.right - c.selection.left,
                    c.selection.bottom - c.selection.top},
          w, h, expected));
    else
      ASSERT_TRUE(m.CutByNearestPixel(picture, expected));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(Px(face, x, y), Px(expected, x, y)) << x << "," << y;
  }
}

TEST(CutFace, SelectionOutsideThePictureStaysBlack) {
  CDIB picture;
  MakeGradient(picture, 40, 100);
  CBMPCutModel m(kSmall, 40, 100);
  CDIB face;
  ASSERT_TRUE(m.Cut(picture, face));
  EXPECT_EQ(Px(face, 39, 10), Grad(39, 10));
  EXPECT_EQ(Px(face, 40, 10), 0u);
  EXPECT_EQ(Px(face, 59, 59), 0u);
}

TEST(CutFace, PalettedPictureAndAnEarlierFace) {
  CDIB picture;
  ASSERT_TRUE(picture.Create(60, 60, nullptr, 8));
  picture.GetColorTable()[3] = {0x11, 0x22, 0x33, 0};
  picture.Fill(3);
  CDIB face;
  ASSERT_TRUE(face.Create(10, 10, nullptr, 8));
  CBMPCutModel m(kSmall, 60, 60);
  ASSERT_TRUE(m.Cut(picture, face));
  EXPECT_EQ(face.GetBitCount(), 24);
  EXPECT_EQ(Px(face, 30, 30), 0x112233u);
}

}  // namespace
