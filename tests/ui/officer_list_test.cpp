// The officer list view alone, made with fakes behind its interfaces: a
// document over a real roster, faces painted in code, recorded messages and
// its own thumbnail list. No application object, frame or face archive.
#include <gtest/gtest.h>

#include <QDir>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "facedata/Bushou.h"
#include "facedata/Installation.h"
#include "res/templates.h"
#include "support/FakeFaces.h"
#include "ui/CGDialogBar.h"
#include "ui/DialogTemplate.h"
#include "ui/S13KaoCgEditView.h"
#include "ui/ThumbnailList.h"

namespace {

using kaocg_test::ColourOf;
using kaocg_test::TopLeft;

// These tests run on the expansion edition.
int FaceToImageNumber(int face, int size) { return ::FaceToImageNumber(face, size, kaocg::kEditionExpansion); }
int SmallImage(int face) { return FaceToImageNumber(face, 0); }
int Thumb(int face) { return kaocg_ui::ThumbnailIndexOfFace(face, true, SmallImage); }

// The document as the view sees it: a roster and the two fonts.
class FakeDocument final : public kaocg_ui::IViewDocument {
 public:
  bushou_manager* Roster() const override { return roster.get(); }
  const QFont& ListFont() const override { return listFont; }
  const QFont& NameFont() const override { return nameFont; }
  bool SaveDocument() override { return false; }
  void ApplyFaceAssignments(const std::vector<std::pair<int, int>>& officerAndFace, const QString&) override {
    for (const auto& [officer, face] : officerAndFace) roster->GetOfficer(officer)->SetFace(face);
  }
  int LastCategoryPosition() const override { return 0; }
  void SetLastCategoryPosition(int) override {}
  std::uint32_t ReadGuideSetting(int) override { return 0; }
  void WriteGuideSetting(int, std::uint32_t) override {}

  std::unique_ptr<bushou_manager> roster;
  QFont listFont = kaocg_ui::MakeListFont();
  QFont nameFont = kaocg_ui::MakeNameFont();
};

// The expansion edition with an ID archive that changes some faces, and
// the view over it with a preview bar on its preview signal.
class OfficerList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    user = QDir(tmp.path()).filePath(QStringLiteral("user")).toStdString() + "/";
    QDir().mkpath(QString::fromStdString(user));

    // Saved assignments: officer 3 has another shipped face, officer 5 a
    // user face, officer 7 another face that the user then puts back.
    bushou_manager saved;
    saved.Init(kaocg::kEditionExpansion);
    otherFace = saved.GetOfficer(40)->GetDefaultFace();
    saved.GetOfficer(3)->SetFace(otherFace);
    saved.GetOfficer(5)->SetFace(1705);
    saved.GetOfficer(7)->SetFace(otherFace);
    ASSERT_TRUE(saved.SaveFaces(user));

    auto roster = std::make_unique<bushou_manager>();
    roster->Init(kaocg::kEditionExpansion);
    ASSERT_TRUE(roster->LoadFaces(user));
    bushou* b7 = roster->GetOfficer(7);
    b7->SetFace(b7->GetDefaultFace());
    roster->GetOfficer(4)->SetFace(otherFace);

    BuildThumbnails(thumbnails, reader, boxes, true, {});
    doc.roster = std::move(roster);
    const kaocg_ui::ViewServices services{&doc, &reader, &thumbnails, &boxes, nullptr, nullptr};
    bar = std::make_unique<CCGDialogBar>(services);
    view = std::make_unique<CS13KaoCgEditView>(services);
    QObject::connect(view.get(), &CS13KaoCgEditView::previewRequested, bar.get(), &CCGDialogBar::ShowOfficerFaces);
    QObject::connect(view.get(), &CS13KaoCgEditView::previewRequested, [this](bushou* b) { previewed.push_back(b); });
    QObject::connect(view.get(), &CS13KaoCgEditView::titleAndMenuRefreshRequested, [this] { ++refreshes; });
    view->OnInitialUpdate();
    view->resize(800, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->FillOfficerList();
    QTest::qWait(20);
    // The faces the tests look at, visible or not.
    thumbnails.WaitUntilAllDecoded();
  }

  bushou* Officer(int i) { return doc.roster->GetOfficer(i); }
  QModelIndex Index(int row) { return view->model()->index(row, 0); }
  QPoint Centre(int row) { return view->visualRect(Index(row)).center(); }

  QTemporaryDir tmp;
  std::string user;
  int otherFace = 0;
  kaocg_test::FakeFaceStore reader;
  kaocg_test::FakeMessages boxes;
  QStringList& messages = boxes.messages;
  kaocg_ui::CThumbnailList thumbnails;
  FakeDocument doc;
  std::unique_ptr<CCGDialogBar> bar;
  std::unique_ptr<CS13KaoCgEditView> view;
  std::vector<bushou*> previewed;
  int refreshes = 0;
};

TEST_F(OfficerList, ListsEveryOfficerButTheTwoFixedSlotsInRosterOrder) {
  const int count = doc.Roster()->GetCount();
  ASSERT_EQ(view->model()->rowCount(), count - 2);
  for (int i = 0; i < count - 2; ++i) {
    bushou* b = Officer(i);
    const COfficerListModel::Item* item = view->Items()->GetItem(i);
    ASSERT_EQ(item->officer, b) << i;
    EXPECT_NE(b->GetSlot(), 338);
    EXPECT_NE(b->GetSlot(), 2274);
    EXPECT_EQ(item->image, Thumb(b->GetFace())) << i;
  }
  EXPECT_EQ(Officer(count - 1)->GetSlot(), 338);
  EXPECT_EQ(Officer(count - 2)->GetSlot(), 2274);
}

TEST_F(OfficerList, TextsPicturesAndColoursFollowTheFaces) {
  struct Case {
    int row;
    bool changedMark;  // face differs from the saved face
    bool red;          // face differs from the default face
  };
  const Case cases[] = {
      {0, false, false},
      {3, false, true},   // saved other face: red, no mark
      {4, true, true},    // changed now: red and marked
      {5, false, true},   // user face
      {7, true, false},   // back on its default but not saved: black and marked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const QModelIndex i = Index(c.row);
    const QString name = QString::fromUtf16(Officer(c.row)->GetName().data(),
                                            static_cast<int>(Officer(c.row)->GetName().size()));
    EXPECT_EQ(i.data(Qt::DisplayRole).toString(),
              c.changedMark ? name + QStringLiteral("(変更)") : name);
    EXPECT_EQ(i.data(Qt::ForegroundRole).value<QColor>(), c.red ? QColor(255, 0, 0) : QColor(0, 0, 0));
  }
  // The pictures are the thumbnails of the faces: a shipped face, a user slot.
  EXPECT_EQ(TopLeft(Index(3).data(Qt::DecorationRole).value<QPixmap>()), ColourOf(SmallImage(otherFace)));
  EXPECT_EQ(TopLeft(Index(5).data(Qt::DecorationRole).value<QPixmap>()), ColourOf(2203 + 5));
  EXPECT_EQ(view->gridSize(), QSize(126, 105));
  // The document's list font reaches the view.
  EXPECT_EQ(view->font().pixelSize(), 16);
  EXPECT_FALSE(view->font().bold());
  EXPECT_EQ(view->viewMode(), QListView::IconMode);
  EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(OfficerList, AFillSelectsAndPreviewsTheFirstOfficerAndRefreshesTheTitle) {
  EXPECT_EQ(view->SelectedRow(), 0);
  EXPECT_EQ(previewed, std::vector<bushou*>{Officer(0)});
  EXPECT_EQ(bar->NameText(), QString::fromUtf16(Officer(0)->GetDisplayName()));
  const int f = Officer(0)->GetFace();
  EXPECT_EQ(bar->Face(2).size(), QSize(256, 256));
  EXPECT_EQ(bar->Face(1).size(), QSize(128, 128));
  EXPECT_EQ(bar->Face(0).size(), QSize(64, 64));
  EXPECT_EQ(TopLeft(bar->Face(2)), ColourOf(FaceToImageNumber(f, 2)));
  EXPECT_EQ(TopLeft(bar->Face(1)), ColourOf(FaceToImageNumber(f, 1)));
  EXPECT_EQ(TopLeft(bar->Face(0)), ColourOf(FaceToImageNumber(f, 0)));
  EXPECT_EQ(bar->NameFont().pixelSize(), 18);
  EXPECT_TRUE(bar->NameFont().bold());

  // The frame is asked to refresh its title and menu (tests/app check what
  // it then shows).
  EXPECT_EQ(refreshes, 1);

  // Whatever was selected, a refill selects item 0 again.
  view->SelectRow(12);
  view->FillOfficerList();
  EXPECT_EQ(view->SelectedRow(), 0);
  EXPECT_EQ(refreshes, 2);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(OfficerList, LeftClickPreviewsRightClickAndArrowKeysDoNot) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Centre(4));
  EXPECT_EQ(view->SelectedRow(), 4);
  EXPECT_EQ(bar->NameText(), QString::fromUtf16(Officer(4)->GetDisplayName()));
  EXPECT_EQ(TopLeft(bar->Face(2)), ColourOf(FaceToImageNumber(otherFace, 2)));

  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, Centre(9));
  EXPECT_EQ(view->SelectedRow(), 4);
  EXPECT_EQ(bar->NameText(), QString::fromUtf16(Officer(4)->GetDisplayName()));

  view->setFocus();
  QTest::keyClick(view.get(), Qt::Key_Right);
  EXPECT_EQ(view->SelectedRow(), 5);
  EXPECT_EQ(bar->NameText(), QString::fromUtf16(Officer(4)->GetDisplayName()));
  EXPECT_EQ(previewed, (std::vector<bushou*>{Officer(0), Officer(4)}));
}

TEST_F(OfficerList, AFaceWithoutPictureShowsNoneAndThreeMessages) {
  Officer(2)->SetFace(99999);
  view->FillOfficerList();
  EXPECT_LT(view->Items()->GetItem(2)->image, 0);
  EXPECT_FALSE(Index(2).data(Qt::DecorationRole).isValid());
  messages.clear();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Centre(2));
  EXPECT_EQ(messages.size(), 3);
  for (int s = 0; s < 3; ++s) EXPECT_TRUE(bar->Face(s).isNull());
  EXPECT_EQ(bar->NameText(), QString::fromUtf16(Officer(2)->GetDisplayName()));
}

TEST_F(OfficerList, EveryItemHasOneSizeLongNamesAreCutAndWholeInTheTipAndWhenSelected) {
  EXPECT_TRUE(view->uniformItemSizes());
  // The longest name of the roster, with the changed mark after it.
  int longest = 0;
  for (int r = 0; r < view->model()->rowCount(); ++r)
    if (Officer(r)->GetName().size() > Officer(longest)->GetName().size()) longest = r;
  Officer(longest)->SetFace(Officer(longest)->GetSavedFace() == otherFace ? 1 : otherFace);
  view->FillOfficerList();
  const QString name = Index(longest).data().toString();
  ASSERT_TRUE(name.endsWith(QStringLiteral("(変更)")));
  QStyleOptionViewItem option;
  option.font = view->font();
  EXPECT_EQ(view->itemDelegate()->sizeHint(option, Index(longest)), view->itemDelegate()->sizeHint(option, Index(0)));

  const QRect cell = view->visualRect(Index(0));
  const QRect area = COfficerItemDelegate::TextArea(cell);
  EXPECT_GE(area.top(), cell.top() + 60);
  EXPECT_LE(area.bottom(), cell.bottom());
  const QFontMetrics metrics(view->font());
  ASSERT_GT(metrics.horizontalAdvance(name), area.width()) << "no name is long enough to be cut";
  const QString shown = COfficerItemDelegate::ShownName(metrics, name, area.width());
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  EXPECT_LE(metrics.horizontalAdvance(shown), area.width());
  EXPECT_EQ(Index(longest).data(Qt::ToolTipRole).toString(), name);
  // A short name is shown whole.
  EXPECT_EQ(COfficerItemDelegate::ShownName(metrics, QStringLiteral("アイ"), area.width()), QStringLiteral("アイ"));

  // Selected, the whole name wraps within the item's own cell.
  const QFont whole = COfficerItemDelegate::WholeNameFont(view->font(), name, area.size());
  const QRect used = QFontMetrics(whole).boundingRect(QRect(0, 0, area.width(), 1000),
                                                      Qt::AlignHCenter | Qt::TextWrapAnywhere, name);
  EXPECT_LE(used.height(), area.height());
  EXPECT_LE(used.width(), area.width());
  EXPECT_GE(whole.pixelSize(), 8);
  EXPECT_EQ(COfficerItemDelegate::WholeNameFont(view->font(), QStringLiteral("アイ"), area.size()), view->font());
}

// As painted: the selected item's whole name, "(変更)" and all, in the list's
// own font, lies inside its own cell, so no next row can hide any of it.
TEST_F(OfficerList, TheSelectedWholeNameIsPaintedInsideItsOwnCell) {
  int longest = 0;
  for (int r = 0; r < view->model()->rowCount(); ++r)
    if (Officer(r)->GetName().size() > Officer(longest)->GetName().size()) longest = r;
  Officer(longest)->SetFace(Officer(longest)->GetSavedFace() == otherFace ? 1 : otherFace);
  view->FillOfficerList();
  ASSERT_TRUE(Index(longest).data().toString().endsWith(QStringLiteral("(変更)")));

  const QSize cell = view->visualRect(Index(0)).size();
  QStyleOptionViewItem option;
  option.rect = QRect(QPoint(cell.width(), cell.height()), cell);
  option.font = view->font();
  option.palette = view->palette();
  option.state = QStyle::State_Selected | QStyle::State_Enabled;
  QImage canvas(cell.width() * 3, cell.height() * 3, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter p(&canvas);
    view->itemDelegate()->paint(&p, option, Index(longest));
  }
  const QRgb highlight = option.palette.color(QPalette::Highlight).rgba();
  int outside = 0, highlighted = 0, onBottomRow = 0;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      const QRgb c = canvas.pixel(x, y);
      if (!option.rect.contains(x, y)) outside += qAlpha(c) != 0;
      if (c != highlight) continue;
      ++highlighted;
      onBottomRow += y == option.rect.bottom();
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(highlighted, 0);
  // The name's box ends inside the cell: it was not cut at the cell's edge.
  EXPECT_EQ(onBottomRow, 0);
}

TEST_F(OfficerList, FillWithoutRosterLeavesTheListAsItWas) {
  const int rows = view->model()->rowCount();
  doc.roster.reset();
  view->FillOfficerList();
  EXPECT_EQ(view->model()->rowCount(), rows);
  EXPECT_EQ(refreshes, 1);
}

// The start as the user meets it: a list over faces that take a while to
// read, shown before they are decoded.
class OfficerListStart : public ::testing::Test {
 protected:
  void SetUp() override {
    doc.roster = std::make_unique<bushou_manager>();
    doc.roster->Init(kaocg::kEditionExpansion);
  }
  // A worker held in its reads is let go before the list joins it.
  void TearDown() override { Release(); }
  void HoldReads() {
    reader.beforeRead = [this](int) {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [this] { return open; });
    };
  }
  void Release() {
    {
      const std::lock_guard<std::mutex> hold(m);
      open = true;
      held = false;
    }
    cv.notify_all();
  }
  // The list shown and filled; no event handled yet.
  void ShowAndFill() {
    BuildThumbnails(thumbnails, reader, boxes, true, {});
    const kaocg_ui::ViewServices services{&doc, &reader, &thumbnails, &boxes, nullptr, nullptr};
    view = std::make_unique<CS13KaoCgEditView>(services);
    painted = std::make_unique<QSignalSpy>(view.get(), &CS13KaoCgEditView::visibleFacesPainted);
    view->OnInitialUpdate();
    view->resize(800, 600);
    view->show();
    view->FillOfficerList();
  }
  void Show() {
    ShowAndFill();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  // The thumbnail indexes of the rows inside the viewport.
  std::vector<int> VisibleThumbnails() {
    std::vector<int> v;
    for (int r = 0; r < view->model()->rowCount(); ++r)
      if (view->visualRect(view->model()->index(r, 0)).intersects(view->viewport()->rect()))
        v.push_back(view->Items()->GetItem(r)->image);
    return v;
  }
  QRgb Painted(int row) {
    const QRect r = view->visualRect(view->model()->index(row, 0));
    return view->viewport()->grab().toImage().pixel(r.center().x(), r.top() + 20);
  }
  int ImageNumberOf(int thumbnail) { return thumbnail < 1100 ? 2203 + thumbnail : 6502 + thumbnail - 1100; }
  // The first reads are these thumbnails' faces, in any order.
  void ExpectFirstReads(const std::vector<int>& thumbnailIndexes) {
    std::vector<int> first = reader.Order();
    ASSERT_GE(first.size(), thumbnailIndexes.size());
    first.resize(thumbnailIndexes.size());
    std::vector<int> expected;
    for (int t : thumbnailIndexes) expected.push_back(ImageNumberOf(t));
    std::sort(first.begin(), first.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(first, expected);
  }

  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  bool held = false;
  FakeDocument doc;
  kaocg_test::FakeFaceStore reader;
  kaocg_test::FakeMessages boxes;
  kaocg_ui::CThumbnailList thumbnails;
  std::unique_ptr<CS13KaoCgEditView> view;
  std::unique_ptr<QSignalSpy> painted;
};

TEST_F(OfficerListStart, AShownListAsksForItsVisibleRowsFacesWhenFilledBeforeAnyPaint) {
  ShowAndFill();
  // No event is handled from here on, so no paint asks for any face.
  const std::vector<int> visible = VisibleThumbnails();
  ASSERT_GT(visible.size(), 10u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (reader.Order().size() < visible.size() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ExpectFirstReads(visible);
  EXPECT_EQ(painted->count(), 0);
}

// The list's first paint is its last until something changes: its layout is
// final when it is first shown (no scroll bar appears after it).
TEST_F(OfficerListStart, TheFirstPaintIsTheOnlyOne) {
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  ShowAndFill();
  view->viewport()->installEventFilter(&counter);
  ASSERT_TRUE(QTest::qWaitFor([&] { return painted->count() == 1; }, 5000));
  QTest::qWait(200);
  EXPECT_EQ(counter.paints, 1);
}

TEST_F(OfficerListStart, TheVisibleRowsFacesComeFirstAndAFarRowIsDecodedWhenScrolledTo) {
  // Slow reads, held while the list scrolls (below).
  reader.beforeRead = [this](int) {
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return !held; });
  };
  Show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return painted->count() == 1; }, 5000));
  const std::vector<int> visible = VisibleThumbnails();
  ASSERT_GT(visible.size(), 10u);
  // The first reads are the visible rows' faces, before any other.
  ExpectFirstReads(visible);
  EXPECT_EQ(Painted(0), ColourOf(ImageNumberOf(view->Items()->GetItem(0)->image)));

  // Far down the list: its faces are read ahead of the rows between. The
  // reads are held while the list scrolls and paints, so that what comes
  // next is decided by the scroll, not by how busy the machine is.
  {
    const std::lock_guard<std::mutex> hold(m);
    held = true;
  }
  const int last = view->model()->rowCount() - 1;
  view->scrollTo(view->model()->index(last, 0));
  QTest::qWait(50);
  const std::size_t readBefore = reader.Order().size();
  {
    const std::lock_guard<std::mutex> hold(m);
    held = false;
  }
  cv.notify_all();
  const int image = ImageNumberOf(view->Items()->GetItem(last)->image);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Painted(last) == ColourOf(image); }, 5000));
  const std::vector<int> order = reader.Order();
  const auto at = std::find(order.begin(), order.end(), image);
  ASSERT_NE(at, order.end());
  // At most the read that was under way when the scroll came, then the
  // newly visible rows.
  EXPECT_LE(static_cast<std::size_t>(at - order.begin()), readBefore + 1 + visible.size() + 2);
  EXPECT_EQ(painted->count(), 1);
}

TEST_F(OfficerListStart, FacesNotDecodedYetArePaintedAsPlaceholdersThenAsFaces) {
  HoldReads();
  Show();
  QTest::qWait(100);
  const QRgb grey = kaocg_ui::MakeThumbnailPending().toImage().pixel(0, 0);
  EXPECT_EQ(TopLeft(view->model()->index(0, 0).data(Qt::DecorationRole).value<QPixmap>()), grey);
  EXPECT_EQ(Painted(0), grey);
  EXPECT_EQ(painted->count(), 0);
  Release();
  ASSERT_TRUE(QTest::qWaitFor([&] { return painted->count() == 1; }, 5000));
  const int image = ImageNumberOf(view->Items()->GetItem(0)->image);
  EXPECT_EQ(TopLeft(view->model()->index(0, 0).data(Qt::DecorationRole).value<QPixmap>()), ColourOf(image));
  EXPECT_EQ(Painted(0), ColourOf(image));
}

// The editor's fonts name the families the windows were laid out with; where
// such a family is not installed the font is made with its stand-in at once,
// and must draw exactly what Qt's own substitution of the name draws.
TEST(EditorFonts, DrawTheFamilyTheWindowsNameResolvesTo) {
  const res::DlgTemplate* preview = res::FindDialogTemplate(res::IDD_PREVIEW_BAR);
  const res::DlgTemplate* cut = res::FindDialogTemplate(res::IDD_BMP_CUT);
  ASSERT_TRUE(preview && cut);
  // The font as the windows name it, resolved by Qt's substitution.
  auto named = [](const char* family, int pixels, bool bold = false) {
    QFont f(QString::fromUtf8(family));
    f.setPixelSize(pixels);
    if (bold) f.setWeight(QFont::Bold);
    return f;
  };
  const QFont previewFont = kaocg_ui::TemplateFont(*preview), cutFont = kaocg_ui::TemplateFont(*cut);
  const struct {
    const char* what;
    QFont made, named;
  } cases[] = {
      {"list", kaocg_ui::MakeListFont(), named("ＭＳ ゴシック", 16)},
      {"name", kaocg_ui::MakeNameFont(), named("ＭＳ ゴシック", 18, true)},
      {"system", kaocg_ui::SystemMeasureFont(), named("System", 16)},
      {"preview bar", previewFont, named(preview->font, previewFont.pixelSize())},
      {"range selection", cutFont, named(cut->font, cutFont.pixelSize())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QFontInfo drawn(c.made), expected(c.named);
    EXPECT_EQ(drawn.family(), expected.family());
    EXPECT_EQ(drawn.pixelSize(), expected.pixelSize());
    EXPECT_EQ(drawn.bold(), expected.bold());
    const QString text = QStringLiteral("武将 Officer");
    EXPECT_EQ(QFontMetrics(c.made).horizontalAdvance(text), QFontMetrics(c.named).horizontalAdvance(text));
  }
}

}  // namespace
