/*
 * Tests the officer find dialog against a fake officer list and a fake message prompt. The fixture
 * shows an owner window, builds the dialog with services whose only message sink is that prompt,
 * and reaches its controls through their template IDs. Each test opens the dialog as the find
 * command does, types through an input method commit, then clicks or presses keys. The checks read
 * what the fake list recorded as shown and what the prompt recorded.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>
#include <vector>

#include "support/FakeDialogServices.h"
#include "ui/RetrieveDlg.h"

namespace {

// The officer list as the search sees it; a found item becomes the
// selection, as the view makes it.
class FakeList : public kaocg_ui::IOfficerSearchTarget {
 public:
  bool HasDocument() const override { return hasDocument; }
  int ItemCount() const override { return static_cast<int>(names.size()); }
  int SelectedPosition() const override { return selected; }
  std::u16string_view NameAt(int position) const override { return names.at(static_cast<std::size_t>(position)); }
  // Each found position is appended to shown in order and becomes the selection, so the next
  // search starts from it; the tests compare shown with whole expected sequences.
  void ShowFoundItem(int position) override {
    selected = position;
    shown.push_back(position);
  }

  // Item 2 is empty and starts selected, so searches begin between matches: downward "アカ" from 2
  // finds 3, then wraps to 0, then finds 3 again.
  std::vector<std::u16string> names = {u"アカギ", u"イシダ", u"", u"アカネ", u"ウエダ"};
  int selected = 2;
  bool hasDocument = true;
  std::vector<int> shown;
};

class RetrieveDlgTest : public ::testing::Test {
 protected:
  // The owner must be visible first, because ShowCentred centres on the owner's frame geometry.
  void SetUp() override {
    owner.resize(600, 400);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  }
  // Shows the dialog as the find command does and types the text.
  void Open(const QString& text) {
    dlg.ShowCentred(&owner);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The dialog keeps its text while hidden, so it is cleared before typing.
    Edit()->clear();
    Type(text);
  }
  // Japanese text arrives through the input method, as a commit.
  void Type(const QString& text) {
    // A commit with no preedit inserts the text directly, as a finished input method composition
    // would.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(Edit(), &commit);
  }
  // 1002 to 1006 are the dialog template's control IDs; a missing or mismatched control gives null
  // here.
  QLineEdit* Edit() { return qobject_cast<QLineEdit*>(dlg.GetDlgItem(1003)); }
  QRadioButton* Up() { return qobject_cast<QRadioButton*>(dlg.GetDlgItem(1004)); }
  QRadioButton* Down() { return qobject_cast<QRadioButton*>(dlg.GetDlgItem(1005)); }
  QPushButton* FindButton() { return qobject_cast<QPushButton*>(dlg.GetDlgItem(1002)); }
  QPushButton* CancelButton() { return qobject_cast<QPushButton*>(dlg.GetDlgItem(1006)); }
  void ClickFind(int times) {
    for (int i = 0; i < times; ++i) QTest::mouseClick(FindButton(), Qt::LeftButton);
  }

  QWidget owner;
  FakeList list;
  kaocg_test::FakePrompt prompt;
  // Declared after owner, list and prompt so those members are built first; Services() takes the
  // prompt's address during this initialiser.
  CRetrieveDlg dlg{Services(), &list, &owner};

 private:
  kaocg_ui::ViewServices Services() {
    kaocg_ui::ViewServices s;
    s.messages = &prompt;
    return s;
  }
};

TEST_F(RetrieveDlgTest, StartsHiddenWithTheTemplatesTextsSearchingDownward) {
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.isModal());
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("文字列検索"));
  EXPECT_EQ(Up()->text(), QStringLiteral("上方向"));
  EXPECT_EQ(Down()->text(), QStringLiteral("下方向"));
  EXPECT_TRUE(Down()->isChecked());
  EXPECT_EQ(dlg.Direction(), 1);
  // The carriage return of the template caption is not drawn; F is the
  // mnemonic.
  EXPECT_EQ(FindButton()->text(), QStringLiteral("次を検索(&F)"));
  EXPECT_EQ(CancelButton()->text(), QStringLiteral("キャンセル"));
}

TEST_F(RetrieveDlgTest, TheFindCommandCentresAHiddenDialogAndLeavesAShownOneAlone) {
  dlg.ShowCentred(&owner);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  const QPoint centre = owner.frameGeometry().center();
  // A few pixels of slack allow for rounding when the centre is computed.
  EXPECT_LE((dlg.frameGeometry().center() - centre).manhattanLength(), 4);
  dlg.move(dlg.pos() + QPoint(30, 20));
  const QPoint moved = dlg.pos();
  dlg.ShowCentred(&owner);
  EXPECT_EQ(dlg.pos(), moved);
}

TEST_F(RetrieveDlgTest, DownwardSearchesWrapAroundThroughTheMatches) {
  Open(QStringLiteral("アカ"));
  ClickFind(3);
  EXPECT_EQ(list.shown, (std::vector<int>{3, 0, 3}));
  // Enter in the text box is 次を検索 as well.
  QTest::keyClick(Edit(), Qt::Key_Return);
  EXPECT_EQ(list.shown.back(), 0);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(RetrieveDlgTest, UpwardSearchesWrapAroundTheOtherWay) {
  Open(QStringLiteral("ダ"));
  QTest::mouseClick(Up(), Qt::LeftButton, {}, QPoint(4, Up()->height() / 2));
  ASSERT_TRUE(Up()->isChecked());
  ClickFind(3);
  EXPECT_EQ(dlg.Direction(), 0);
  // Upward "ダ" from item 2 finds 1 (イシダ), wraps to 4 (ウエダ), then 1 again.
  EXPECT_EQ(list.shown, (std::vector<int>{1, 4, 1}));
}

TEST_F(RetrieveDlgTest, NoMatchShowsMessage413AndKeepsTheSelection) {
  Open(QStringLiteral("ヤマ"));
  ClickFind(1);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].text, QStringLiteral("武将が見つかりません。"));
  EXPECT_EQ(prompt.shown[0].buttonSet, 0);
  EXPECT_FALSE(prompt.shown[0].showBox);
  // The failed search leaves the selection where it was.
  EXPECT_EQ(list.selected, 2);
  EXPECT_TRUE(list.shown.empty());

  // An empty list has no match either.
  list.names.clear();
  // -1 stands for no selection in the emptied list.
  list.selected = -1;
  ClickFind(1);
  EXPECT_EQ(prompt.shown.size(), 2u);
}

TEST_F(RetrieveDlgTest, EmptyTextOrNoDocumentDoNothing) {
  Open(QString());
  // Empty text searches nothing and shows no message.
  ClickFind(1);
  list.hasDocument = false;
  Type(QStringLiteral("アカ"));
  ClickFind(1);
  EXPECT_TRUE(list.shown.empty());
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(RetrieveDlgTest, HidingKeepsTextAndDirectionForTheNextTime) {
  Open(QStringLiteral("ウエ"));
  QTest::mouseClick(Up(), Qt::LeftButton, {}, QPoint(4, Up()->height() / 2));
  QTest::mouseClick(CancelButton(), Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
  dlg.ShowCentred(&owner);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(Edit()->text(), QStringLiteral("ウエ"));
  EXPECT_TRUE(Up()->isChecked());
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  dlg.ShowCentred(&owner);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(Edit()->text(), QStringLiteral("ウエ"));
  ClickFind(1);
  // From item 2 with "ウエ", item 4 is the only match.
  EXPECT_EQ(list.shown, std::vector<int>{4});
}

TEST_F(RetrieveDlgTest, KeyboardTabOrderAndTheMnemonic) {
  Open(QStringLiteral("アカ"));
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  Edit()->setFocus();
  std::vector<QWidget*> order;
  // The focused widget is recorded before each of four Tabs; the fourth Tab wraps focus back to
  // the edit box.
  for (int i = 0; i < 4; ++i) {
    order.push_back(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // The direction group is one stop.
  EXPECT_EQ(order, (std::vector<QWidget*>{Edit(), Up(), FindButton(), CancelButton()}));
  EXPECT_EQ(QApplication::focusWidget(), Edit());
  // Inside the group the arrow keys choose the direction.
  QTest::keyClick(Edit(), Qt::Key_Tab);
  // Tab from the edit box lands on the checked Up button, where Right moves to Down.
  QTest::keyClick(Up(), Qt::Key_Right);
  EXPECT_TRUE(Down()->hasFocus() && Down()->isChecked());
  QTest::keyClick(Down(), Qt::Key_Left);
  EXPECT_TRUE(Up()->hasFocus() && Up()->isChecked());
  // A mnemonic clicks its button after the short press animation: upward
  // from item 2, アカ is item 0.
  QTest::keyClick(Up(), Qt::Key_F, Qt::AltModifier);
  // The mnemonic's click comes only after the press animation, so the test waits for it instead of
  // checking at once.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !list.shown.empty(); }));
  EXPECT_EQ(list.shown, std::vector<int>{0});
  EXPECT_EQ(dlg.Direction(), 0);
  // Enter on the focused キャンセル hides rather than searches.
  CancelButton()->setFocus();
  QTest::keyClick(CancelButton(), Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  // Still one entry: the Return on キャンセル ran no search.
  EXPECT_EQ(list.shown.size(), 1u);
}

}  // namespace
