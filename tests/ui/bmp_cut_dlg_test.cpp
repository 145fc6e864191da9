#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include "ImportDialogDriver.h"
#include "import/DIB.h"
#include "ui/BMPCutDlg.h"

namespace {

using kaocg_test::Drag;
using kaocg_test::MakeGradient;
using kaocg_test::Rgb;

const CDIBRect kLarge{0, 0, 240, 240};
const CDIBRect kMedium{0, 0, 96, 120};

// The template's 392 × 273 dialog units are a 588 × 444 pixel client area;
// the picture takes all of it but 120 on the right and 24 below.
const QRect kArea(0, 0, 468, 420);

QPushButton* Button(CBMPCutDlg& d, int id) { return qobject_cast<QPushButton*>(d.GetDlgItem(id)); }

int RunModal(CBMPCutDlg& dlg, std::function<void(CBMPCutDlg&)> act) {
  return kaocg_test::RunModal<CBMPCutDlg>(dlg, std::move(act));
}

class CutDlg : public ::testing::Test {
 protected:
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_EQ(d.focusWidget(), Button(d, 1));
    QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d.focusWidget(), Button(d, 2));
    QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d.focusWidget(), Button(d, 1));
    EXPECT_EQ(d.PictureArea(), kArea);
    EXPECT_EQ(Button(d, 1)->geometry(), QRect(500, 16, 80, 24));
    EXPECT_EQ(Button(d, 2)->geometry(), QRect(500, 56, 80, 24));
    EXPECT_EQ(d.VerticalBar()->geometry(), QRect(468, 0, 16, 420));
    EXPECT_EQ(d.HorizontalBar()->geometry(), QRect(0, 420, 468, 16));

    // Ranges of picture minus area; a page is a quarter of the area.
    QScrollBar* h = d.HorizontalBar();
    QScrollBar* v = d.VerticalBar();
    EXPECT_TRUE(h->isEnabled());
    EXPECT_EQ(h->maximum(), 1000 - 468);
    EXPECT_TRUE(v->isEnabled());
    EXPECT_EQ(v->maximum(), 800 - 420);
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
      const CutScrollBar& m = s.bar == h ? d.Model().HorizontalBar() : d.Model().VerticalBar();
      EXPECT_EQ(m.position, s.expected) << s.action;
      EXPECT_EQ(s.bar->value(), s.expected) << s.action;
    }
    // Dragging the thumb.
    h->setSliderPosition(300);
    h->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(d.Model().HorizontalBar().position, 300);
    EXPECT_EQ(d.Model().ClientToPicture(10, 20), (CutPoint{310, 399}));
    Button(d, 2)->click();
  });
  EXPECT_EQ(r, QDialog::Rejected);

  // A picture that fits leaves both bars disabled.
  CDIB small;
  MakeGradient(small, 300, 200);
  CBMPCutDlg fits(kMedium, small, face);
  RunModal(fits, [](CBMPCutDlg& d) {
    EXPECT_FALSE(d.HorizontalBar()->isEnabled());
    EXPECT_FALSE(d.VerticalBar()->isEnabled());
    d.close();
  });
}

TEST_F(CutDlg, DrawsThePictureTheInvertedOutlineAndTheHandle) {
  CDIB plain;
  kaocg_test::MakePlain(plain, 300, 200, 0x20, 0x60, 0xA0);
  CBMPCutDlg dlg(kMedium, plain, face);
  RunModal(dlg, [](CBMPCutDlg& d) {
    QTest::qWait(20);
    const QImage shot = d.grab().toImage();
    const QRgb picture = qRgb(0x20, 0x60, 0xA0);
    const QRgb inverted = qRgb(0xDF, 0x9F, 0x5F);
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    struct Spot {
      QPoint at;
      QRgb colour;
    } spots[] = {
        {{50, 50}, picture},     {{96, 60}, picture},     {{50, 120}, picture},
        // The outline: edges and corners, each inverted exactly once.
        {{0, 0}, inverted},      {{95, 0}, inverted},     {{0, 119}, inverted},  {{95, 119}, inverted},
        {{50, 0}, inverted},     {{0, 60}, inverted},     {{95, 60}, inverted},  {{50, 119}, inverted},
        // The 10 × 10 handle at (97, 121): white border, black inside.
        {{97, 121}, white},      {{106, 130}, white},     {{101, 121}, white},   {{98, 122}, black},
        {{105, 129}, black},     {{107, 131}, picture},
        // Past the picture's right and bottom the area is black.
        {{300, 50}, black},      {{467, 419}, black},     {{50, 200}, black},    {{299, 199}, picture},
    };
    for (const Spot& s : spots)
      EXPECT_EQ(shot.pixel(s.at), s.colour) << s.at.x() << "," << s.at.y() << " " << std::hex << shot.pixel(s.at);
    d.close();
  });
}

TEST_F(CutDlg, DragMovesTheSelectionAndDecideCutsIt) {
  CBMPCutDlg dlg(kMedium, picture, face);
  const int r = RunModal(dlg, [](CBMPCutDlg& d) {
    Drag(&d, {10, 10}, {{60, 40}, {110, 60}});
    EXPECT_EQ(d.Model().Selection(), (CDIBRect{100, 50, 196, 170}));
    EXPECT_FALSE(d.Model().Dragging());
    // The window itself stays where it is.
    const QPoint before = d.pos();
    Drag(&d, {520, 200}, {{560, 260}});
    EXPECT_EQ(d.pos(), before);
    QTest::mouseClick(Button(d, 1), Qt::LeftButton);
  });
  ASSERT_EQ(r, QDialog::Accepted);
  ASSERT_EQ(face.GetWidth(), 96);
  ASSERT_EQ(face.GetHeight(), 120);
  EXPECT_EQ(face.GetBitCount(), 24);
  EXPECT_FALSE(face.IsTopDown());
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 96; ++x) ASSERT_EQ(Rgb(face, x, y), Rgb(picture, 100 + x, 50 + y)) << x << "," << y;
}

TEST_F(CutDlg, HandleKeepsTheAspectAndTheMinimum) {
  struct Case {
    const char* name;
    CDIBRect target;
    QPoint press, to;
    CDIBRect selection;
    CutPoint handle;
  } cases[] = {
      // 300 × 120 > 200 × 96: the height follows, 0 + 300 × 120 / 96.
      {"aspect", kMedium, {97, 121}, {301, 201}, {0, 0, 300, 375}, {301, 201}},
      // The handle comes no closer than 57 to the corner.
      {"minimum", kLarge, {243, 243}, {10, 10}, {0, 0, 56, 56}, {57, 57}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDIB out;
    CBMPCutDlg dlg(c.target, picture, out);
    const int r = RunModal(dlg, [&](CBMPCutDlg& d) {
      QTest::mousePress(&d, Qt::LeftButton, {}, c.press);
      EXPECT_TRUE(d.Model().Resizing());
      QTest::mouseMove(&d, c.to);
      EXPECT_EQ(d.Model().Selection(), c.selection);
      EXPECT_EQ(d.Model().Handle(), c.handle);
      QTest::mouseRelease(&d, Qt::LeftButton, {}, c.to);
      EXPECT_FALSE(d.Model().Resizing());
      QTest::keyClick(&d, Qt::Key_Return);
    });
    ASSERT_EQ(r, QDialog::Accepted);
    // The selection's corners become the face's corners.
    const int w = c.target.right, h = c.target.bottom;
    ASSERT_EQ(out.GetWidth(), w);
    ASSERT_EQ(out.GetHeight(), h);
    EXPECT_EQ(Rgb(out, 0, 0), Rgb(picture, 0, 0));
    EXPECT_EQ(Rgb(out, w - 1, h - 1), Rgb(picture, c.selection.right - 1, c.selection.bottom - 1));
  }
}

TEST_F(CutDlg, DoubleClickAtTheCornerEndsAtThePictureEdge) {
  CBMPCutDlg dlg(kMedium, picture, face);
  const int r = RunModal(dlg, [](CBMPCutDlg& d) {
    d.HorizontalBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    d.VerticalBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    const QPoint corner(kArea.right() - 2, kArea.bottom() - 2);
    QTest::mouseClick(&d, Qt::LeftButton, {}, corner);
    QTest::mouseDClick(&d, Qt::LeftButton, {}, corner);
    QTest::mouseRelease(&d, Qt::LeftButton, {}, corner);
    EXPECT_EQ(d.Model().Selection(), (CDIBRect{904, 680, 1000, 800}));
    // Outside the area a double click moves nothing.
    QTest::mouseDClick(&d, Qt::LeftButton, {}, QPoint(540, 200));
    QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(540, 200));
    EXPECT_EQ(d.Model().Selection(), (CDIBRect{904, 680, 1000, 800}));
    QTest::keyClick(&d, Qt::Key_Enter, Qt::KeypadModifier);
  });
  ASSERT_EQ(r, QDialog::Accepted);
  EXPECT_EQ(Rgb(face, 0, 0), Rgb(picture, 904, 680));
  EXPECT_EQ(Rgb(face, 95, 119), Rgb(picture, 999, 799));
}

TEST_F(CutDlg, CancelInAnyWayLeavesTheFace) {
  kaocg_test::MakePlain(face, 10, 10, 1, 2, 3);
  const std::vector<std::uint8_t> before = kaocg_test::Pixels(face);
  const std::pair<const char*, std::function<void(CBMPCutDlg&)>> ways[] = {
      {"中止", [](CBMPCutDlg& d) { QTest::mouseClick(Button(d, 2), Qt::LeftButton); }},
      {"Esc", [](CBMPCutDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"close", [](CBMPCutDlg& d) { d.close(); }},
      {"Enter on 中止",
       [](CBMPCutDlg& d) {
         Button(d, 2)->setFocus();
         QTest::keyClick(Button(d, 2), Qt::Key_Return);
       }},
  };
  for (const auto& [name, end] : ways) {
    SCOPED_TRACE(name);
    CBMPCutDlg dlg(kMedium, picture, face);
    const int r = RunModal(dlg, [&](CBMPCutDlg& d) {
      Drag(&d, {10, 10}, {{200, 200}});
      EXPECT_NE(d.Model().Selection(), kMedium);
      end(d);
    });
    EXPECT_EQ(r, QDialog::Rejected);
    EXPECT_EQ(face.GetWidth(), 10);
    EXPECT_EQ(kaocg_test::Pixels(face), before);
  }
}

TEST_F(CutDlg, WheelScrollsDownAndShiftWheelAcross) {
  CBMPCutDlg dlg(kMedium, picture, face);
  RunModal(dlg, [](CBMPCutDlg& d) {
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
  CBMPCutDlg dlg(kMedium, picture, face);
  RunModal(dlg, [](CBMPCutDlg& d) {
    QTest::mousePress(&d, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(d.AutoScrollRunning());
    QTest::mouseMove(&d, QPoint(600, 10));
    EXPECT_TRUE(kaocg_test::WaitFor([&] { return d.Model().HorizontalBar().position >= 60; }));
    // The selection rides along at the area's edge.
    const int h = d.Model().HorizontalBar().position;
    EXPECT_EQ(d.Model().Selection().left, h + kArea.right() - 10);
    EXPECT_EQ(d.HorizontalBar()->value(), h);
    QTest::mouseRelease(&d, Qt::LeftButton, {}, QPoint(600, 10));
    EXPECT_FALSE(d.AutoScrollRunning());
    QTest::qWait(3 * CBMPCutDlg::kAutoScrollMs);
    EXPECT_EQ(d.Model().HorizontalBar().position, h);
    d.close();
  });
}

}  // namespace
