/*
 * Drives the modal range-selection dialog CBMPCutDlg over generated pictures and checks its
 * layout, texts, focus order, scroll bars, wheel, zoom, drawing, moving and resizing of the
 * selection, and the face it writes. Each test builds the dialog from a target face rectangle, a
 * source picture and an output CDIB. It then runs the dialog modally through RunModal with a
 * lambda that acts on the shown dialog and ends it. The result code and the output face are
 * checked afterwards. Most checks compare the Qt widgets with the dialog's Model(), so bar values
 * and model positions must agree after every action.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <memory>

#include "ImportDialogDriver.h"
#include "import/DIB.h"
#include "import/FaceCut.h"
#include "ui/BMPCutDlg.h"
#include "ui/FaceBitmap.h"

namespace {

using kaocg_test::Drag;
using kaocg_test::MakeGradient;
using kaocg_test::Rgb;

// Target face sizes whose left and top are zero, so right and bottom serve as width and height;
// the handle test reads them that way.
const CDIBRect kLarge{0, 0, 240, 240};
const CDIBRect kMedium{0, 0, 96, 120};

// The template's 392 × 273 dialog units are a 588 × 444 pixel client area;
// the dialog opens 152 wider, for the preview in the right column, and the
// picture takes all of it but 272 on the right and 24 below.
const QRect kArea(0, 0, 468, 420);
// 588 + 152 = 740 wide by 444 high: both the size the dialog opens at and its minimum size.
const QSize kSmallest(740, 444);

// Looks a control up by its dialog id; ids 1 and 2 are 決定 and 中止, as the first test checks.
// qobject_cast yields null if the item is not a QPushButton.
QPushButton* Button(CBMPCutDlg& d, int id) { return qobject_cast<QPushButton*>(d.GetDlgItem(id)); }

// The picture 1:1 from its top-left corner, as the dialog showed every
// picture before it zoomed.
void OneToOneFromTheCorner(CBMPCutDlg& d) {
  // Key 1 sets 100%, and both bars then go to their minimum so that client (0, 0) shows picture
  // (0, 0); the zoom and scroll tests build on this known origin.
  QTest::keyClick(&d, Qt::Key_1);
  d.HorizontalBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  d.VerticalBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  ASSERT_EQ(d.Model().ZoomPercent(), 100);
  ASSERT_EQ(d.Model().ClientToPicture(0, 0), (CutPoint{0, 0}));
}

// The face that area averaging makes of a selection.
std::unique_ptr<CDIB> Averaged(const CDIB& picture, const CDIBRect& s, int w, int h) {
  auto out = std::make_unique<CDIB>();
  // The selection is passed as left, top, width and height. A failed scale is recorded but the
  // (possibly empty) result is still returned for comparison.
  EXPECT_TRUE(
      kaocg_import::ScaleByAreaAverage(picture, {s.left, s.top, s.right - s.left, s.bottom - s.top}, w, h, *out));
  return out;
}

// Sizes are compared first so the pixel loop cannot index past either bitmap; the first differing
// pixel stops the check and reports its x,y.
void ExpectSamePixels(const CDIB& got, const std::unique_ptr<CDIB>& wantPtr) {
  const CDIB& want = *wantPtr;
  ASSERT_EQ(got.GetWidth(), want.GetWidth());
  ASSERT_EQ(got.GetHeight(), want.GetHeight());
  for (int y = 0; y < want.GetHeight(); ++y)
    for (int x = 0; x < want.GetWidth(); ++x) ASSERT_EQ(Rgb(got, x, y), Rgb(want, x, y)) << x << "," << y;
}

// Returns the dialog's exit code (Accepted or Rejected) after act has run on the shown dialog.
int RunModal(CBMPCutDlg& dlg, std::function<void(CBMPCutDlg&)> act) {
  return kaocg_test::RunModal<CBMPCutDlg>(dlg, std::move(act));
}

class CutDlg : public ::testing::Test {
 protected:
  // Every test except those that build their own picture uses this 1000 × 800 gradient; face
  // starts empty and receives the cut on 決定.
  void SetUp() override { MakeGradient(picture, 1000, 800); }
  CDIB picture;
  CDIB face;
};

TEST_F(CutDlg, TextsAreaAndScrollBars) {
  CBMPCutDlg dlg(kMedium, picture, face);
  const int r = RunModal(dlg, [](CBMPCutDlg& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("範囲選択"));
    EXPECT_EQ(Button(d, 1)->text(), QStringLiteral("決定"));
    EXPECT_EQ(Button(d, 2)->text(), QStringLiteral("中止"));
    EXPECT_TRUE(Button(d, 1)->isDefault());
    // Only the two buttons take the focus, 決定 first.
    d.activateWindow();
    // Focus checks need an active window; without it focusWidget() would not reflect Tab presses.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(d.focusWidget(), Button(d, 1));
    QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d.focusWidget(), Button(d, 2));
    QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d.focusWidget(), Button(d, 1));
    EXPECT_EQ(d.size(), kSmallest);
    EXPECT_EQ(d.minimumSize(), kSmallest);
    // 740 − 272 = 468 and 444 − 24 = 420, as the constant's comment derives.
    EXPECT_EQ(d.PictureArea(), kArea);
    EXPECT_EQ(Button(d, 1)->geometry(), QRect(652, 16, 80, 24));
    EXPECT_EQ(Button(d, 2)->geometry(), QRect(652, 56, 80, 24));
    // The bars sit just outside the area, 16 pixels thick: the vertical one from x 468, the
    // horizontal one from y 420.
    EXPECT_EQ(d.VerticalBar()->geometry(), QRect(468, 0, 16, 420));
    EXPECT_EQ(d.HorizontalBar()->geometry(), QRect(0, 420, 468, 16));

    // The picture opens fitted, 468 / 1000, with no bar to move.
    QScrollBar* h = d.HorizontalBar();
    QScrollBar* v = d.VerticalBar();
    EXPECT_FALSE(h->isEnabled());
    EXPECT_FALSE(v->isEnabled());
    // 468 / 1000 is 46.8%, shown rounded to 47. At that scale the 800 rows take 374 of the 420
    // available, so neither bar has anything to scroll.
    EXPECT_EQ(d.ZoomText()->text(), QStringLiteral("表示倍率 47%"));
    EXPECT_TRUE(d.ZoomText()->isVisible());

    // At 1:1, ranges of picture minus area; a page is a quarter of the area.
    OneToOneFromTheCorner(d);
    EXPECT_EQ(d.ZoomText()->text(), QStringLiteral("表示倍率 100%"));
    EXPECT_TRUE(h->isEnabled());
    // At 1:1 a bar's range is the hidden part: 1000 − 468 = 532 columns, 800 − 420 = 380 rows.
    EXPECT_EQ(h->maximum(), 1000 - 468);
    EXPECT_TRUE(v->isEnabled());
    EXPECT_EQ(v->maximum(), 800 - 420);
    // Each step is applied from where the previous one left the bar. A page is 468 / 4 = 117 or
    // 420 / 4 = 105, a single step is 1, and every move clamps to [0, maximum]; for example 118 −
    // 117 = 1, then 1 − 117 clamps to 0.
    struct Step {
      QScrollBar* bar;
      QAbstractSlider::SliderAction action;
      int expected;
    } steps[] = {
        {h, QAbstractSlider::SliderPageStepAdd, 117},  {h, QAbstractSlider::SliderSingleStepAdd, 118},
        {h, QAbstractSlider::SliderPageStepSub, 1},    {h, QAbstractSlider::SliderPageStepSub, 0},
        {h, QAbstractSlider::SliderSingleStepSub, 0},  {h, QAbstractSlider::SliderToMaximum, 532},
        {h, QAbstractSlider::SliderPageStepAdd, 532},  {h, QAbstractSlider::SliderToMinimum, 0},
        {v, QAbstractSlider::SliderPageStepAdd, 105},  {v, QAbstractSlider::SliderToMaximum, 380},
        {v, QAbstractSlider::SliderSingleStepAdd, 380}, {v, QAbstractSlider::SliderSingleStepSub, 379},
    };
    for (const Step& s : steps) {
      s.bar->triggerAction(s.action);
      // The model bar matching the widget is checked as well, so the widget and the model cannot
      // drift apart.
      const CutScrollBar& m = s.bar == h ? d.Model().HorizontalBar() : d.Model().VerticalBar();
      EXPECT_EQ(m.position, s.expected) << s.action;
      EXPECT_EQ(s.bar->value(), s.expected) << s.action;
    }
    // Dragging the thumb.
    h->setSliderPosition(300);
    h->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(d.Model().HorizontalBar().position, 300);
    // Client (10, 20) adds the bar positions: 10 + 300 = 310 across, 20 + 379 = 399 down, with the
    // vertical bar left at 379 by the last step.
    EXPECT_EQ(d.Model().ClientToPicture(10, 20), (CutPoint{310, 399}));
    Button(d, 2)->click();
  });
  EXPECT_EQ(r, QDialog::Rejected);

  // A picture that fits leaves both bars disabled.
  CDIB small;
  // 300 × 200 fits inside 468 × 420, so there is nothing to scroll.
  MakeGradient(small, 300, 200);
  CBMPCutDlg fits(kMedium, small, face);
  RunModal(fits, [](CBMPCutDlg& d) {
    EXPECT_FALSE(d.HorizontalBar()->isEnabled());
    EXPECT_FALSE(d.VerticalBar()->isEnabled());
    d.close();
  });
}

TEST_F(CutDlg, DrawsThePictureTheInvertedOutlineTheHandleAndThePreview) {
  CDIB plain;
  kaocg_test::MakePlain(plain, 300, 200, 0x20, 0x60, 0xA0);
  CBMPCutDlg dlg(kMedium, plain, face);
  RunModal(dlg, [](CBMPCutDlg& d) {
    // 1:1, the largest centred 4 : 5 cut: 160 × 200 from (70, 0).
    ASSERT_EQ(d.Model().Selection(), (CDIBRect{70, 0, 230, 200}));
    // The short wait lets the first paint finish before grab() takes the picture.
    QTest::qWait(20);
    const QImage shot = d.grab().toImage();
    const QRgb picture = qRgb(0x20, 0x60, 0xA0);
    // Each channel inverted, 255 − value: 0x20 → 0xDF, 0x60 → 0x9F, 0xA0 → 0x5F.
    const QRgb inverted = qRgb(0xDF, 0x9F, 0x5F);
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    struct Spot {
      QPoint at;
      QRgb colour;
    } spots[] = {
        {{50, 50}, picture},     {{150, 100}, picture},   {{240, 60}, picture},
        // The outline: edges and corners, each inverted exactly once.
        {{70, 0}, inverted},     {{229, 0}, inverted},    {{70, 199}, inverted},  {{229, 199}, inverted},
        {{150, 0}, inverted},    {{70, 100}, inverted},   {{229, 100}, inverted}, {{150, 199}, inverted},
        // The 10 × 10 handle at (231, 201), on the black below the picture:
        // white border, black inside.
        {{231, 201}, white},     {{240, 210}, white},     {{235, 201}, white},    {{232, 202}, black},
        {{239, 209}, black},     {{242, 205}, black},
        // Past the picture's right and bottom the area is black.
        {{300, 50}, black},      {{467, 419}, black},     {{50, 200}, black},     {{299, 199}, picture},
        // The 96 × 120 face centred in the preview's 240 × 240 box at
        // (492, 124).
        {{564, 184}, picture},   {{659, 303}, picture},   {{612, 244}, picture},
    };
    for (const Spot& s : spots)
      EXPECT_EQ(shot.pixel(s.at), s.colour) << s.at.x() << "," << s.at.y() << " " << std::hex << shot.pixel(s.at);
    // One pixel left of and one right of the preview's corners lie outside the face, which shows
    // the preview is exactly 96 × 120.
    EXPECT_NE(shot.pixel(563, 184), picture);
    EXPECT_NE(shot.pixel(660, 303), picture);
    d.close();
  });
}

TEST_F(CutDlg, ALargePhotoOpensFittedWithTheCentredSelection) {
  CDIB photo;
  kaocg_test::MakePlain(photo, 4000, 3000, 0x20, 0x60, 0xA0);
  CBMPCutDlg dlg(kLarge, photo, face);
  RunModal(dlg, [](CBMPCutDlg& d) {
    // The largest centred square of a 4000 × 3000 picture: 3000 wide, from (4000 − 3000) / 2 =
    // 500.
    EXPECT_EQ(d.Model().Selection(), (CDIBRect{500, 0, 3500, 3000}));
    // The zoom is kept as a fraction. The width limits here: 468 / 4000 is smaller than 420 /
    // 3000. 468 / 4000 is 11.7%, shown as 12.
    EXPECT_EQ(d.Model().Zoom(), (CutZoom{468, 4000}));
    EXPECT_EQ(d.ZoomText()->text(), QStringLiteral("表示倍率 12%"));
    EXPECT_FALSE(d.HorizontalBar()->isEnabled());
    EXPECT_FALSE(d.VerticalBar()->isEnabled());
    QTest::qWait(20);
    const QImage shot = d.grab().toImage();
    const QRgb picture = qRgb(0x20, 0x60, 0xA0);
    const QRgb inverted = qRgb(0xDF, 0x9F, 0x5F);
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    // The picture is 468 × 351 on the screen; the selection's columns 500
    // and 3499 fall on 58 and 408, its last row on 350; the handle at
    // picture (3501, 3001) is on the screen at (409, 351).
    struct Spot {
      QPoint at;
      QRgb colour;
    } spots[] = {
        {{30, 100}, picture},  {{467, 350}, picture}, {{200, 100}, picture}, {{58, 100}, inverted},
        {{408, 100}, inverted}, {{200, 0}, inverted},  {{200, 350}, inverted}, {{200, 351}, black},
        {{409, 351}, white},    {{418, 360}, white},   {{412, 354}, black},
    };
    for (const Spot& s : spots)
      EXPECT_EQ(shot.pixel(s.at), s.colour) << s.at.x() << "," << s.at.y() << " " << std::hex << shot.pixel(s.at);
    d.close();
  });
}

TEST_F(CutDlg, DragMovesTheSelectionAndDecideAveragesIt) {
  CBMPCutDlg dlg(kMedium, picture, face);
  const int r = RunModal(dlg, [this](CBMPCutDlg& d) {
    // Fitted at 468 / 1000, the centred 640 × 800 selection from (180, 0).
    ASSERT_EQ(d.Model().Selection(), (CDIBRect{180, 0, 820, 800}));
    // 50 screen pixels to the left are 107 picture pixels.
    Drag(&d, {200, 100}, {{150, 100}});
    // 50 screen pixels at 468 / 1000 are about 106.8 picture pixels, taken as 107: 180 − 107 = 73,
    // and the right edge moves the same to 713.
    EXPECT_EQ(d.Model().Selection(), (CDIBRect{73, 0, 713, 800}));
    EXPECT_FALSE(d.Model().Dragging());
    // The window itself stays where it is.
    const QPoint before = d.pos();
    // (520, 200) is in the preview column, outside the picture area, so the press starts no drag
    // of the selection or of the window.
    Drag(&d, {520, 200}, {{560, 260}});
    EXPECT_EQ(d.pos(), before);
    // Once the selection rests the preview is the face 決定 makes.
    ASSERT_TRUE(kaocg_test::WaitFor([&] { return d.PreviewExact(); }));
    // The exact preview arrives after the drag ends, so it is waited for rather than read at once.
    EXPECT_EQ(d.Preview(), kaocg_ui::DibToQImage(*Averaged(picture, {73, 0, 713, 800}, 96, 120)));
    QTest::mouseClick(Button(d, 1), Qt::LeftButton);
  });
  ASSERT_EQ(r, QDialog::Accepted);
  // The face written on 決定 is 24 bits per pixel and bottom-up.
  EXPECT_EQ(face.GetBitCount(), 24);
  EXPECT_FALSE(face.IsTopDown());
  ExpectSamePixels(face, Averaged(picture, {73, 0, 713, 800}, 96, 120));
}

TEST_F(CutDlg, ThePreviewFollowsADragByNearestPixel) {
  CBMPCutDlg dlg(kMedium, picture, face);
  RunModal(dlg, [this](CBMPCutDlg& d) {
    QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(200, 100));
    QTest::mouseMove(&d, QPoint(150, 100));
    // While the button is held the preview is the quick nearest-pixel cut, not the averaged one.
    EXPECT_FALSE(d.PreviewExact());
    // A separate model with the same target and picture size, given the dragged selection,
    // reproduces that quick cut.
    CBMPCutModel nearest(kMedium, 1000, 800);
    nearest.SetSelection({73, 0, 713, 800});
    CDIB quick;
    ASSERT_TRUE(nearest.CutByNearestPixel(picture, quick));
    EXPECT_EQ(d.Preview(), kaocg_ui::DibToQImage(quick));
    QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(150, 100));
    // Only after release does the averaged preview replace it.
    EXPECT_TRUE(kaocg_test::WaitFor([&] { return d.PreviewExact(); }));
    d.close();
  });
}

TEST_F(CutDlg, HandleKeepsTheAspectAndTheMinimumInPicturePixels) {
  // Fitted at 468 / 1000: the handle squares of the centred selections lie
  // at the screen's (384, 374) (medium) and (421, 374) (large).
  struct Case {
    // The list of cases below is run in order, each on a fresh dialog and output.
    const char* name;
    CDIBRect target;
    QPoint press, to;
    CDIBRect selection;
    CutPoint handle;
    // True when the selection is at least the face size and is averaged down; false when it is
    // smaller and is spread over the face instead.
    bool averaged;
  } cases[] = {
      // Handle to picture (424, 318): 243 × 120 < 317 × 96, so the width
      // follows, 180 + 317 × 96 / 120.
      {"aspect", kMedium, {386, 376}, {200, 150}, {180, 0, 433, 317}, {424, 318}, true},
      // The handle comes no closer than 57 picture pixels to the corner.
      {"minimum", kLarge, {423, 376}, {10, 10}, {100, 0, 156, 56}, {157, 57}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDIB out;
    CBMPCutDlg dlg(c.target, picture, out);
    const int r = RunModal(dlg, [&](CBMPCutDlg& d) {
      QTest::mousePress(&d, Qt::LeftButton, {}, c.press);
      // A press inside the handle square starts resizing rather than moving the selection.
      EXPECT_TRUE(d.Model().Resizing());
      QTest::mouseMove(&d, c.to);
      EXPECT_EQ(d.Model().Selection(), c.selection);
      EXPECT_EQ(d.Model().Handle(), c.handle);
      QTest::mouseRelease(&d, Qt::LeftButton, {}, c.to);
      EXPECT_FALSE(d.Model().Resizing());
      // Return triggers the default button 決定, so the dialog ends Accepted.
      QTest::keyClick(&d, Qt::Key_Return);
    });
    ASSERT_EQ(r, QDialog::Accepted);
    // Width and height come from the target's right and bottom, since its origin is (0, 0).
    const int w = c.target.right, h = c.target.bottom;
    if (c.averaged) {
      ExpectSamePixels(out, Averaged(picture, c.selection, w, h));
    } else {
      // A selection smaller than the face: its corners become the face's.
      ASSERT_EQ(out.GetWidth(), w);
      ASSERT_EQ(out.GetHeight(), h);
      EXPECT_EQ(Rgb(out, 0, 0), Rgb(picture, c.selection.left, c.selection.top));
      EXPECT_EQ(Rgb(out, w - 1, h - 1), Rgb(picture, c.selection.right - 1, c.selection.bottom - 1));
    }
  }
}

TEST_F(CutDlg, DoubleClickAtTheCornerEndsAtThePictureEdge) {
  CBMPCutDlg dlg(kMedium, picture, face);
  const int r = RunModal(dlg, [](CBMPCutDlg& d) {
    // Fitted, the area's corner lies past the picture's.
    const QPoint corner(kArea.right() - 1, kArea.bottom() - 1);
    // A plain click comes first because a real double click is delivered as press, release and
    // then the double-click press.
    QTest::mouseClick(&d, Qt::LeftButton, {}, corner);
    QTest::mouseDClick(&d, Qt::LeftButton, {}, corner);
    QTest::mouseRelease(&d, Qt::LeftButton, {}, corner);
    // The selection keeps its 640 × 800 size and ends at the picture's right and bottom: 1000 −
    // 640 = 360.
    EXPECT_EQ(d.Model().Selection(), (CDIBRect{360, 0, 1000, 800}));
    // Outside the area a double click moves nothing.
    QTest::mouseDClick(&d, Qt::LeftButton, {}, QPoint(540, 200));
    QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(540, 200));
    EXPECT_EQ(d.Model().Selection(), (CDIBRect{360, 0, 1000, 800}));
    // Enter on the keypad accepts just as Return does.
    QTest::keyClick(&d, Qt::Key_Enter, Qt::KeypadModifier);
  });
  ASSERT_EQ(r, QDialog::Accepted);
  // Only the selection moved, so the face is the average of that moved 640 × 800 rectangle.
  ExpectSamePixels(face, Averaged(picture, {360, 0, 1000, 800}, 96, 120));
}

TEST_F(CutDlg, CancelInAnyWayLeavesTheFace) {
  // A known 10 × 10 face, so any write to it during a cancelled run would show.
  kaocg_test::MakePlain(face, 10, 10, 1, 2, 3);
  const std::vector<std::uint8_t> before = kaocg_test::Pixels(face);
  const std::pair<const char*, std::function<void(CBMPCutDlg&)>> ways[] = {
      {"中止", [](CBMPCutDlg& d) { QTest::mouseClick(Button(d, 2), Qt::LeftButton); }},
      {"Esc", [](CBMPCutDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"close", [](CBMPCutDlg& d) { d.close(); }},
      {"Enter on 中止",
       [](CBMPCutDlg& d) {
         // With 中止 focused, Return presses it rather than the default 決定.
         Button(d, 2)->setFocus();
         QTest::keyClick(Button(d, 2), Qt::Key_Return);
       }},
  };
  for (const auto& [name, end] : ways) {
    SCOPED_TRACE(name);
    CBMPCutDlg dlg(kMedium, picture, face);
    const int r = RunModal(dlg, [&](CBMPCutDlg& d) {
      const CDIBRect start = d.Model().Selection();
      Drag(&d, {200, 100}, {{150, 100}});
      EXPECT_NE(d.Model().Selection(), start);
      end(d);
    });
    // Every way ends Rejected, and the face keeps its size and pixels even though the selection
    // had moved.
    EXPECT_EQ(r, QDialog::Rejected);
    EXPECT_EQ(face.GetWidth(), 10);
    EXPECT_EQ(kaocg_test::Pixels(face), before);
  }
}

TEST_F(CutDlg, WheelScrollsDownAndShiftWheelAcross) {
  CBMPCutDlg dlg(kMedium, picture, face);
  RunModal(dlg, [](CBMPCutDlg& d) {
    OneToOneFromTheCorner(d);
    // Each turn is applied from the position the previous one left. One notch of 120 scrolls a
    // page: 105 rows or 117 columns. A negative delta scrolls down or right.
    struct Turn {
      QWidget* over;
      QPoint delta;
      Qt::KeyboardModifiers modifiers;
      int h, v;
    } turns[] = {
        {&d, {0, -120}, {}, 0, 105},
        {&d, {0, 120}, {}, 0, 0},
        {&d, {0, -120}, Qt::ShiftModifier, 117, 0},
        {&d, {-120, 0}, Qt::ShiftModifier, 234, 0},
        {&d, {-120, 0}, {}, 351, 0},  // a tilted wheel
        {d.HorizontalBar(), {0, 120}, {}, 234, 0},
        {d.VerticalBar(), {0, -240}, {}, 234, 210},
    };
    // A wheel turned while Shift is held, or a tilted wheel's horizontal delta, scrolls across.
    // Over a bar the turn moves that bar: +120 over the horizontal bar takes 351 back to 234, and
    // −240 over the vertical one is two pages, 210.
    for (const Turn& t : turns) {
      kaocg_test::SendWheel(t.over, QPoint(5, 5), t.delta, t.modifiers);
      EXPECT_EQ(d.Model().HorizontalBar().position, t.h);
      EXPECT_EQ(d.Model().VerticalBar().position, t.v);
      EXPECT_EQ(d.HorizontalBar()->value(), t.h);
      EXPECT_EQ(d.VerticalBar()->value(), t.v);
    }
    d.close();
  });
}

TEST_F(CutDlg, DraggingPastTheEdgeScrollsWhileTheButtonIsHeld) {
  // Lower than the face: the selection starts at the corner, 96 × 120.
  CDIB wide;
  // 100 rows is less than the face's 120, so the selection cannot keep the face's shape and is the
  // 96 × 120 rectangle at the corner.
  MakeGradient(wide, 1000, 100);
  CBMPCutDlg dlg(kMedium, wide, face);
  RunModal(dlg, [](CBMPCutDlg& d) {
    OneToOneFromTheCorner(d);
    ASSERT_EQ(d.Model().Selection(), kMedium);
    QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(10, 10));
    // The auto-scroll timer starts with the press, even before the pointer leaves the area.
    EXPECT_TRUE(d.AutoScrollRunning());
    QTest::mouseMove(&d, QPoint(600, 10));
    // The bar advances on timer ticks while the button is held, so the test waits until it has
    // moved at least 60 columns.
    EXPECT_TRUE(kaocg_test::WaitFor([&] { return d.Model().HorizontalBar().position >= 60; }));
    // The selection rides along at the area's edge.
    const int h = d.Model().HorizontalBar().position;
    // The grabbed point, 10 columns into the selection, stays on the area's last column, picture
    // column h + 467; the selection's left is 10 less.
    EXPECT_EQ(d.Model().Selection().left, h + kArea.right() - 10);
    EXPECT_EQ(d.HorizontalBar()->value(), h);
    QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(600, 10));
    EXPECT_FALSE(d.AutoScrollRunning());
    // Three ticks after release the position has not changed, so the timer stopped with the
    // button.
    QTest::qWait(3 * CBMPCutDlg::kAutoScrollMs);
    EXPECT_EQ(d.Model().HorizontalBar().position, h);
    d.close();
  });
}

// Whether a picture point stayed under a client point through a zoom: within
// the whole-pixel rounding of the bars, or held by a bar's end.
::testing::AssertionResult StayedUnder(const CBMPCutDlg& d, CutPoint before, QPoint at) {
  const CutPoint after = d.Model().ClientToPicture(at.x(), at.y());
  const CutZoom z = d.Model().Zoom();
  // Allowed drift in picture pixels: one more than picture pixels per screen pixel, so 1 + 2 = 3
  // at 468 / 1000.
  const int slack = 1 + static_cast<int>(z.den / z.num);
  // A disabled bar, or one at either end, cannot move to keep the point under the pointer, so any
  // drift is accepted there.
  auto ok = [slack](int a, int b, const CutScrollBar& bar) {
    return std::abs(a - b) <= slack || !bar.enabled || bar.position == 0 || bar.position == bar.limit;
  };
  if (ok(after.x, before.x, d.Model().HorizontalBar()) && ok(after.y, before.y, d.Model().VerticalBar()))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << before.x << "," << before.y << ") became (" << after.x << ","
                                       << after.y << ")";
}

TEST_F(CutDlg, ZoomKeysAndCtrlWheelKeepTheSelectionOnItsPicturePixels) {
  CBMPCutDlg dlg(kMedium, picture, face);
  RunModal(dlg, [this](CBMPCutDlg& d) {
    // The selection must come through every zoom unchanged.
    const CDIBRect selection = d.Model().Selection();
    const QPoint centre(kArea.width() / 2, kArea.height() / 2);
    struct Act {
      const char* name;
      std::function<void()> act;
      QPoint anchor;
      int percent;
    } acts[] = {
        {"+", [&] { QTest::keyClick(&d, Qt::Key_Plus); }, centre, 50},
        {"+", [&] { QTest::keyClick(&d, Qt::Key_Plus); }, centre, 67},
        {"Ctrl+wheel up", [&] { kaocg_test::SendWheel(&d, {100, 100}, {0, 120}, Qt::ControlModifier); }, {100, 100}, 100},
        {"+ on the keypad", [&] { QTest::keyClick(&d, Qt::Key_Plus, Qt::KeypadModifier); }, centre, 150},
        {"+", [&] { QTest::keyClick(&d, Qt::Key_Plus); }, centre, 200},
        {"1", [&] { QTest::keyClick(&d, Qt::Key_1); }, centre, 100},
        {"Ctrl+wheel down", [&] { kaocg_test::SendWheel(&d, {300, 50}, {0, -120}, Qt::ControlModifier); }, {300, 50}, 67},
        {"-", [&] { QTest::keyClick(&d, Qt::Key_Minus); }, centre, 50},
        {"-", [&] { QTest::keyClick(&d, Qt::Key_Minus); }, centre, 47},
        {"- at the fit", [&] { QTest::keyClick(&d, Qt::Key_Minus); }, centre, 47},
        {"two notches", [&] { kaocg_test::SendWheel(&d, {10, 10}, {0, 240}, Qt::ControlModifier); }, {10, 10}, 67},
    };
    // The steps run in order from the fitted 47%. + climbs 50, 67, 100, 150, 200. Key 1 returns to
    // 100. − goes back down and stops at the fit, 47, where a further − changes nothing. Two
    // Ctrl+wheel notches take 47 through 50 to 67.
    for (const Act& a : acts) {
      SCOPED_TRACE(a.name);
      // The picture point under the anchor is taken before the action: the pointer for the wheel,
      // the area's centre for keys.
      const CutPoint before = d.Model().ClientToPicture(a.anchor.x(), a.anchor.y());
      a.act();
      EXPECT_EQ(d.Model().ZoomPercent(), a.percent);
      EXPECT_EQ(d.ZoomText()->text(), QStringLiteral("表示倍率 %1%").arg(a.percent));
      EXPECT_TRUE(StayedUnder(d, before, a.anchor));
      EXPECT_EQ(d.Model().Selection(), selection);
      EXPECT_EQ(d.HorizontalBar()->value(), d.Model().HorizontalBar().position);
      EXPECT_EQ(d.VerticalBar()->value(), d.Model().VerticalBar().position);
      if (a.percent == 200) {
        // Each picture pixel is a 2 × 2 block of the screen.
        QTest::qWait(10);
        const QImage shot = d.grab().toImage();
        // Mapping the client point to the picture and back gives the top-left of that pixel's 2 ×
        // 2 block, so offsets (0, 0) and (1, 1) both fall inside it.
        const CutPoint p = d.Model().ClientToPicture(101, 101);
        const CutPoint at = d.Model().PictureToClient(p);
        for (const QPoint& o : {QPoint(0, 0), QPoint(1, 1)})
          EXPECT_EQ(shot.pixel(at.x + o.x(), at.y + o.y()) & 0xFFFFFF, Rgb(picture, p.x, p.y));
      }
    }
    d.close();
  });
}

TEST_F(CutDlg, ALargerDialogShowsMoreOfThePicture) {
  CBMPCutDlg dlg(kMedium, picture, face);
  RunModal(dlg, [this](CBMPCutDlg& d) {
    // Never smaller than it opens.
    d.resize(300, 200);
    // Resizing below the minimum is clamped back to the opening size.
    EXPECT_EQ(d.size(), kSmallest);
    // Fitted, the picture grows with the area: 668 × 520 fits 650 / 1000.
    d.resize(kSmallest + QSize(200, 100));
    // The area widens by 200 and heightens by 100. Fitted, the height limits: 520 / 800 = 650 /
    // 1000, below 668 / 1000. The area is polled because the relayout after resize may come later.
    ASSERT_TRUE(kaocg_test::WaitFor([&] { return d.PictureArea() == QRect(0, 0, 668, 520); }));
    EXPECT_EQ(d.ZoomText()->text(), QStringLiteral("表示倍率 65%"));
    // The buttons keep their distance from the right edge, moving 200 to the right.
    EXPECT_EQ(Button(d, 1)->geometry(), QRect(852, 16, 80, 24));
    EXPECT_EQ(d.VerticalBar()->geometry(), QRect(668, 0, 16, 520));
    // At 1:1 the bars move over less.
    OneToOneFromTheCorner(d);
    // The bars' ranges shrink with the larger area: 1000 − 668 and 800 − 520.
    EXPECT_EQ(d.HorizontalBar()->maximum(), 1000 - 668);
    EXPECT_EQ(d.VerticalBar()->maximum(), 800 - 520);
    QTest::qWait(10);
    const QImage shot = d.grab().toImage();
    // At 1:1 from the corner each client pixel shows the picture pixel with the same coordinates,
    // up to the area's last one at (667, 519); the mask drops the alpha byte.
    for (const QPoint& p : {QPoint(600, 480), QPoint(667, 519), QPoint(0, 0)})
      EXPECT_EQ(shot.pixel(p) & 0xFFFFFF, Rgb(picture, p.x(), p.y())) << p.x() << "," << p.y();
    d.close();
  });
}

}  // namespace
