/*
 * Exercises the face selection dialog against fakes: a real roster, fake user slots that record
 * which slots are asked about, fake thumbnails, a fake document holding guide settings and the
 * last category position, and a fake prompt that records every guide shown. Each test sets that
 * state, builds a dialog in change or register mode over Services(), and drives it through
 * RunWith. Afterwards it checks the dialog's result, SelectedFace() and what the fakes recorded.
 * Fixture state is always set before the dialog is constructed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "facedata/Bushou.h"
#include "facedata/FaceCategories.h"
#include "facedata/Installation.h"
#include "support/FakeDialogServices.h"
#include "ui/KaoSelectDlg.h"
#include "ui/ThumbnailList.h"

namespace {

using kaocg::kFaceSelectChange;
using kaocg::kFaceSelectRegister;
using kaocg_test::ThumbnailColour;

// The guides by their settings' numbers ("GUIDE_MSG_0", "GUIDE_MSG_1").
namespace GuideMessage {
// Keys into settings.values. A stored value of 1 means the guide's box was ticked, and register
// mode then skips that guide. Tests that are not about guides set both keys to 1.
constexpr int kChooseSlot = 0;
constexpr int kRegistered = 1;
}  // namespace GuideMessage

// kGuide407 appears when a register dialog opens, before the dialog is visible. kGuide414 appears
// after a register choice is confirmed.
const QString kGuide407 = QStringLiteral("取り込んだ画像を顔CGとして登録します。\n割り当てる場所を選んでください。");
const QString kGuide414 = QStringLiteral(
    "取り込んだ画像を顔ＣＧとして登録しました。\n「画像変更」で登録した画像を選択すると、\n武将の顔ＣＧとして使用することができます。");

// Runs the dialog modally and lets `act` work on it once it shows.
int RunWith(CKaoSelectDlg& dlg, std::function<void(CKaoSelectDlg&)> act) {
  // The zero-delay timer only fires once DoModal's event loop is running, so `act` works on a live
  // modal dialog. `act` is captured by value so it stays valid inside the queued call.
  QTimer::singleShot(0, &dlg, [&dlg, act] {
    // This is EXPECT rather than ASSERT so that a failed wait still reaches the reject below.
    // Returning early would leave DoModal blocked for ever.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    act(dlg);
    // Whatever the steps left open ends here.
    if (dlg.isVisible()) dlg.reject();
  });
  // Returns QDialog::Accepted or QDialog::Rejected. A dialog that `act` left open ends as
  // Rejected.
  return dlg.DoModal();
}

QStringList ComboTexts(QComboBox* combo) {
  QStringList texts;
  for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

QModelIndex Item(CKaoSelectDlg& d, int row) { return d.FaceList()->model()->index(row, 0); }

void ClickItem(CKaoSelectDlg& d, int row) {
  d.FaceList()->scrollTo(Item(d, row));
  // The test scrolls first so the row's visual rectangle lies inside the viewport. Otherwise a
  // click on an off-screen row would miss it.
  QTest::mouseClick(d.FaceList()->viewport(), Qt::LeftButton, {}, d.FaceList()->visualRect(Item(d, row)).center());
}

QRgb PictureOf(CKaoSelectDlg& d, int row) {
  const QVariant v = Item(d, row).data(Qt::DecorationRole);
  // Gives 0 when the item has no decoration, so a missing picture never matches a thumbnail
  // colour.
  return v.isValid() ? v.value<QPixmap>().toImage().pixel(0, 0) : 0;
}

QString TextOf(CKaoSelectDlg& d, int row) { return Item(d, row).data(Qt::DisplayRole).toString(); }

QString Name(const bushou* b) {
  // The name is a sequence of UTF-16 units, converted with its explicit length.
  return QString::fromUtf16(b->GetName().data(), static_cast<qsizetype>(b->GetName().size()));
}

// A roster of one edition in which every officer uses the last user face
// until a test gives some another one.
class KaoSelectDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { UseEdition(kaocg::kEditionExpansion); }

  void UseEdition(int edition) {
    roster.Init(edition);
    // Pointing everyone at 2699 leaves the faces that tests inspect unused, unless a test assigns
    // one to an officer.
    for (int i = 0; i < roster.GetCount(); ++i) roster.GetOfficer(i)->SetFace(2699);
  }

  kaocg_ui::ViewServices Services() {
    // The roster pointer is reassigned on every call, so a UseEdition made since the last call is
    // seen.
    settings.roster = &roster;
    kaocg_ui::ViewServices s;
    s.document = &settings;
    s.faces = &userSlots;
    s.thumbnails = &thumbnails;
    s.messages = &prompt;
    return s;
  }

  bushou_manager roster;
  kaocg_test::FakeThumbnails thumbnails;
  kaocg_test::FakeUserSlots userSlots;
  // The document: the roster, the guide settings and the last category
  // position.
  kaocg_test::FakeDocument settings;
  // This is an alias: writing it sets the document's value that the dialog reads and stores.
  int& lastCategoryPosition = settings.lastCategoryPosition;
  kaocg_test::FakePrompt prompt;
};

// Position 3 opens 史実武将④ in change mode. Register mode lists only the five user categories and
// opens at 0 despite the remembered 3.
TEST_F(KaoSelectDlgTest, EachModeAndEditionOpensOnItsCategories) {
  const QStringList shipped = {"史実武将①", "史実武将②", "史実武将③", "史実武将④", "史実武将⑤",
                               "姫",        "文化人",     "イベント",   "諸勢力",     "登録武将"};
  const QStringList user = {"追加①", "追加②", "追加③", "追加④", "追加⑤"};
  struct Case {
    int edition;
    int mode;
    QStringList categories;
    QString title;
    int openPosition;   // with the remembered position 3
    int firstItemFace;  // of the category opened
  };
  const Case cases[] = {
      {0, kFaceSelectChange, shipped + user, "顔ＣＧ選択", 3, 720},
      {1, kFaceSelectChange, shipped + QStringList{"ＶＴ追加"} + user, "顔ＣＧ選択", 3, 720},
      {0, kFaceSelectRegister, user, "顔ＣＧ登録", 0, 1700},
      {1, kFaceSelectRegister, user, "顔ＣＧ登録", 0, 1700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "edition " << c.edition << " mode " << c.mode);
    UseEdition(c.edition);
    lastCategoryPosition = 3;
    // With the first guide ticked, register mode opens without showing a guide.
    settings.values[GuideMessage::kChooseSlot] = 1;
    CKaoSelectDlg dlg(c.mode, Services());
    const int result = RunWith(dlg, [&](CKaoSelectDlg& d) {
      EXPECT_EQ(d.windowTitle(), c.title);
      EXPECT_EQ(ComboTexts(d.CategoryCombo()), c.categories);
      EXPECT_EQ(d.CategoryCombo()->currentIndex(), c.openPosition);
      // The item data is the category id: ＶＴ追加 is 10, 追加① 11.
      EXPECT_EQ(d.CategoryCombo()->itemData(d.CategoryCombo()->count() - 5).toInt(), 11);
      // Both 史実武将④ and 追加① hold 240 faces. User faces therefore run in blocks of 240 from 1700:
      // 追加⑤ starts at 2660.
      EXPECT_EQ(d.FaceList()->model()->rowCount(), 240);
      ASSERT_FALSE(d.Items().empty());
      EXPECT_EQ(d.Items().front().face, c.firstItemFace);
      EXPECT_FALSE(d.OkButton()->isEnabled());
      EXPECT_EQ(d.OkButton()->text(), QStringLiteral("確定"));
      EXPECT_EQ(qobject_cast<QPushButton*>(d.GetDlgItem(2))->text(), QStringLiteral("中止"));
      EXPECT_EQ(qobject_cast<QLabel*>(d.GetDlgItem(1030))->text(), QStringLiteral("顔ＣＧ種類"));
      QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // A cancelled dialog reports -1.
    EXPECT_EQ(dlg.SelectedFace(), -1);
    // Opening is not a category change of the user's.
    EXPECT_EQ(lastCategoryPosition, 3);
  }
}

TEST_F(KaoSelectDlgTest, ItemsShowEachFacesThumbnailAndTheOfficerUsingIt) {
  bushou* b = roster.GetOfficer(10);
  b->SetFace(1219);
  CKaoSelectDlg dlg(kFaceSelectChange, Services());
  RunWith(dlg, [&](CKaoSelectDlg& d) {
    QComboBox* combo = d.CategoryCombo();
    combo->setFocus();
    // From 史実武将① down to ＶＴ追加 with the keyboard.
    for (int i = 0; i < 10; ++i) QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentText(), QStringLiteral("ＶＴ追加"));
    EXPECT_EQ(lastCategoryPosition, 10);
    ASSERT_EQ(d.FaceList()->model()->rowCount(), 125);
    // Item 6 shows 1219, whose picture is that of 1198: small image
    // 6502 + 1198, thumbnail 1100 + 1198.
    EXPECT_EQ(TextOf(d, 6), Name(b) + QStringLiteral("(変更)"));
    EXPECT_EQ(PictureOf(d, 6), ThumbnailColour(1100 + 1198));
    EXPECT_EQ(TextOf(d, 7), QStringLiteral("未登録"));
    EXPECT_EQ(PictureOf(d, 0), ThumbnailColour(1100 + 1192));

    // Unlike opening, a programmatic category change is stored as the last position.
    combo->setCurrentIndex(11);  // 追加①: user slot k is thumbnail k
    EXPECT_EQ(lastCategoryPosition, 11);
    EXPECT_EQ(PictureOf(d, 3), ThumbnailColour(3));
    EXPECT_FALSE(d.OkButton()->isEnabled());
  });
}

TEST_F(KaoSelectDlgTest, OkButtonFollowsTheSelectionAndAskedUserSlots) {
  // In the fake, only user slot 3 holds a picture. Row k of 追加① is face 1700 + k.
  userSlots.withPicture = {3};
  lastCategoryPosition = 11;  // 追加①
  CKaoSelectDlg dlg(kFaceSelectChange, Services());
  const int result = RunWith(dlg, [&](CKaoSelectDlg& d) {
    ClickItem(d, 3);
    EXPECT_TRUE(d.OkButton()->isEnabled());
    ClickItem(d, 4);
    EXPECT_FALSE(d.OkButton()->isEnabled());  // an empty slot cannot be a face
    ClickItem(d, 3);
    EXPECT_TRUE(d.OkButton()->isEnabled());
    // A keyboard move to the empty slot: the button and Enter refuse it.
    QTest::keyClick(d.FaceList(), Qt::Key_Right);
    ASSERT_EQ(d.FaceList()->currentIndex().row(), 4);
    EXPECT_FALSE(d.OkButton()->isEnabled());
    QTest::keyClick(d.FaceList(), Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    // A category change leaves nothing selected.
    QTest::keyClick(d.FaceList(), Qt::Key_Left);
    EXPECT_TRUE(d.OkButton()->isEnabled());
    d.CategoryCombo()->setCurrentIndex(0);
    EXPECT_FALSE(d.OkButton()->isEnabled());
    d.CategoryCombo()->setCurrentIndex(11);
    ClickItem(d, 3);
    QTest::keyClick(d.FaceList(), Qt::Key_Return);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dlg.SelectedFace(), 1703);
  // The dialog asked the store about slot 4 at least once. It may ask again on each selection.
  EXPECT_TRUE(std::count(userSlots.asked.begin(), userSlots.asked.end(), 4) > 0);
  // Refusing an empty slot shows no message.
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(KaoSelectDlgTest, ShippedFacesAndRegisterSlotsNeedOnlyASelection) {
  lastCategoryPosition = 9;  // 登録武将
  CKaoSelectDlg change(kFaceSelectChange, Services());
  RunWith(change, [&](CKaoSelectDlg& d) {
    // 登録武将 is position 9, and its row 21 holds the shipped face 8022. Shipped faces are confirmed
    // without asking the slots.
    ASSERT_EQ(d.Items()[21].face, 8022);
    ClickItem(d, 21);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  EXPECT_EQ(change.SelectedFace(), 8022);

  settings.values[GuideMessage::kChooseSlot] = 1;
  settings.values[GuideMessage::kRegistered] = 1;
  CKaoSelectDlg reg(kFaceSelectRegister, Services());
  const int result = RunWith(reg, [&](CKaoSelectDlg& d) {
    // In register mode the combo lists only user categories, so position 4 is 追加⑤. Row 39 is 2660
    // + 39 = 2699.
    d.CategoryCombo()->setCurrentIndex(4);  // 追加⑤
    ClickItem(d, 39);
    EXPECT_TRUE(d.OkButton()->isEnabled());
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(reg.SelectedFace(), 2699);
  // Register mode never asks whether a slot is filled.
  EXPECT_TRUE(userSlots.asked.empty());
}

TEST_F(KaoSelectDlgTest, ADoubleClickConfirmsAFaceExactlyWhenOkWould) {
  userSlots.withPicture = {3};
  struct Case {
    int mode;
    int category;  // combo position
    int row;
    bool confirms;
    int face;
  };
  const Case cases[] = {
      {kFaceSelectChange, 11, 3, true, 1703},   // a user slot with a picture
      {kFaceSelectChange, 11, 4, false, -1},    // an empty one: 確定 stays grey
      {kFaceSelectChange, 9, 21, true, 8022},   // a shipped face
      {kFaceSelectRegister, 0, 4, true, 1704},  // any slot takes a picture
  };
  settings.values[GuideMessage::kChooseSlot] = 1;
  settings.values[GuideMessage::kRegistered] = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.category << " " << c.row);
    lastCategoryPosition = c.category;
    CKaoSelectDlg dlg(c.mode, Services());
    bool okEnabled = false;
    bool stayedOpen = false;
    const int result = RunWith(dlg, [&](CKaoSelectDlg& d) {
      ClickItem(d, c.row);
      okEnabled = d.OkButton()->isEnabled();
      QTest::mouseDClick(d.FaceList()->viewport(), Qt::LeftButton, {},
                         d.FaceList()->visualRect(Item(d, c.row)).center());
      stayedOpen = d.isVisible();
    });
    // A double-click confirms exactly when 確定 was enabled after the single click.
    EXPECT_EQ(okEnabled, c.confirms);
    EXPECT_EQ(stayedOpen, !c.confirms);
    EXPECT_EQ(result, c.confirms ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(dlg.SelectedFace(), c.face);
  }
}

TEST_F(KaoSelectDlgTest, TheItemShowing1219ConfirmsAs1198ForTheCommandToCorrect) {
  lastCategoryPosition = 10;
  CKaoSelectDlg dlg(kFaceSelectChange, Services());
  RunWith(dlg, [&](CKaoSelectDlg& d) {
    ASSERT_EQ(d.Items()[6].face, 1219);
    ClickItem(d, 6);
    QTest::keyClick(&d, Qt::Key_Enter, Qt::KeypadModifier);
  });
  // The dialog reports 1198 for the item showing 1219. FaceForOfficer maps 1198 back to 1219.
  EXPECT_EQ(dlg.SelectedFace(), 1198);
  EXPECT_EQ(kaocg::FaceForOfficer(dlg.SelectedFace(), true), 1219);
}

TEST_F(KaoSelectDlgTest, RegisterModeGuidesShowUntilTheBoxIsTicked) {
  QWidget owner;
  std::vector<bool> dialogVisibleAtGuide;
  CKaoSelectDlg* running = nullptr;
  // The callback records, for each guide, whether the dialog was already visible.
  prompt.onShow = [&] { dialogVisibleAtGuide.push_back(running && running->isVisible()); };
  // The fake prompt ticks the "show no more" box on every guide.
  prompt.tickBox = true;
  {
    CKaoSelectDlg dlg(kFaceSelectRegister, Services(), &owner);
    running = &dlg;
    RunWith(dlg, [&](CKaoSelectDlg& d) {
      EXPECT_EQ(prompt.Texts(), QStringList{kGuide407});
      d.CategoryCombo()->setCurrentIndex(2);  // 追加③
      ClickItem(d, 0);
      QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    });
    // 追加③ starts at 1700 + 2 × 240 = 2180, so row 0 is 2180.
    EXPECT_EQ(dlg.SelectedFace(), 2180);
  }
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(prompt.Texts(), (QStringList{kGuide407, kGuide414}));
  for (const auto& s : prompt.shown) {
    EXPECT_EQ(s.buttonSet, 0);
    EXPECT_TRUE(s.showBox);
  }
  // The first guide comes before the dialog shows.
  EXPECT_EQ(dialogVisibleAtGuide, (std::vector<bool>{false, true}));
  // Ticking stored 1 under each guide's key.
  EXPECT_EQ(settings.values[GuideMessage::kChooseSlot], 1u);
  EXPECT_EQ(settings.values[GuideMessage::kRegistered], 1u);

  // Ticked: neither guide shows again; the register position was stored.
  prompt.shown.clear();
  running = nullptr;
  CKaoSelectDlg again(kFaceSelectRegister, Services());
  RunWith(again, [&](CKaoSelectDlg& d) {
    ClickItem(d, 1);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  // Register mode opens at 0 (追加①), so row 1 is 1701.
  EXPECT_EQ(again.SelectedFace(), 1701);
  EXPECT_TRUE(prompt.shown.empty());
  // The register position 2 opens the change mode on 史実武将③.
  EXPECT_EQ(lastCategoryPosition, 2);
  CKaoSelectDlg change(kFaceSelectChange, Services());
  RunWith(change, [&](CKaoSelectDlg& d) {
    EXPECT_EQ(d.CategoryCombo()->currentText(), QStringLiteral("史実武将③"));
  });
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(KaoSelectDlgTest, AnUntickedOrUnstoredGuideShowsAgainAndCancelSkipsTheSecond) {
  // The fake document refuses writes. The ticked box is therefore lost and the first guide shows
  // again on the next run.
  settings.writable = false;
  prompt.tickBox = true;
  for (int run = 0; run < 2; ++run) {
    prompt.shown.clear();
    CKaoSelectDlg dlg(kFaceSelectRegister, Services());
    EXPECT_EQ(RunWith(dlg, [](CKaoSelectDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }), QDialog::Rejected);
    // Escape cancels the dialog, so the second guide never appears.
    EXPECT_EQ(prompt.Texts(), QStringList{kGuide407}) << run;
  }
  // One write attempt was made per run, for the first guide.
  EXPECT_EQ(settings.writes.size(), 2u);
}

TEST_F(KaoSelectDlgTest, ChangeModeNeverTouchesTheGuides) {
  lastCategoryPosition = 0;
  CKaoSelectDlg dlg(kFaceSelectChange, Services());
  RunWith(dlg, [&](CKaoSelectDlg& d) {
    ClickItem(d, 5);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
  });
  // In 史実武将①, row k is face k.
  EXPECT_EQ(dlg.SelectedFace(), 5);
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_TRUE(settings.writes.empty());
}

TEST_F(KaoSelectDlgTest, TabWalksTheControlsInTemplateOrderAndEnterPressesTheFocusedButton) {
  lastCategoryPosition = 0;
  CKaoSelectDlg dlg(kFaceSelectChange, Services());
  const int result = RunWith(dlg, [&](CKaoSelectDlg& d) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    ClickItem(d, 0);
    d.CategoryCombo()->setFocus();
    QWidget* cancel = d.GetDlgItem(2);
    std::vector<QWidget*> order;
    for (int i = 0; i < 4; ++i) {
      order.push_back(QApplication::focusWidget());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Tab visits the combo, the list, 確定 and 中止, then wraps back to the combo.
    EXPECT_EQ(order, (std::vector<QWidget*>{d.CategoryCombo(), d.FaceList(), d.OkButton(), cancel}));
    EXPECT_EQ(QApplication::focusWidget(), d.CategoryCombo());
    // Enter on 中止 cancels, though an item is selected.
    cancel->setFocus();
    QTest::keyClick(cancel, Qt::Key_Return);
  });
  EXPECT_EQ(result, QDialog::Rejected);
  EXPECT_EQ(dlg.SelectedFace(), -1);
}

TEST_F(KaoSelectDlgTest, TheDialogBorrowsTheThumbnailList) {
  kaocg_ui::CThumbnailList list;
  // The list holds two thumbnails, so only user slots 0 and 1 have pictures.
  list.Create(2);
  QPixmap red(60, 60);
  red.fill(Qt::red);
  list.Add(red);
  list.Add(red);
  kaocg_ui::ViewServices s = Services();
  s.thumbnails = &list;
  lastCategoryPosition = 11;
  {
    CKaoSelectDlg dlg(kFaceSelectChange, s);
    RunWith(dlg, [&](CKaoSelectDlg& d) {
      EXPECT_EQ(PictureOf(d, 1), qRgb(255, 0, 0));
      // Slot 2 has no picture in this list.
      EXPECT_FALSE(Item(d, 2).data(Qt::DecorationRole).isValid());
    });
  }
  // After the dialog is destroyed, the caller's list still holds its two images unchanged.
  EXPECT_EQ(list.GetImageCount(), 2);
  EXPECT_EQ(list.GetImage(1).toImage().pixel(0, 0), qRgb(255, 0, 0));
}

}  // namespace
