// The view's menu commands with fakes behind its interfaces: the face
// change through the real selection dialog, save and reset through a
// document, game check and progress window that record, and the search
// dialog the view owns walking the view's own list. The expansion roster.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include "ImportDialogDriver.h"
#include "facedata/Bushou.h"
#include "facedata/Installation.h"
#include "support/FakeDialogServices.h"
#include "support/FakeFaces.h"
#include "ui/KaoSelectDlg.h"
#include "ui/RetrieveDlg.h"
#include "ui/S13KaoCgEditView.h"

namespace {

constexpr int kChangeFace = 32783;
constexpr int kSave = 57603;
constexpr int kResetAll = 32784;
constexpr int kFind = 32787;

const QString kResetQuestion =
    QStringLiteral("顔データを出荷時の状態に戻します。\nこれまでの変更は全て破棄されますが、よろしいですか？");
const QString kNotFound = QStringLiteral("武将が見つかりません。");

int SmallImage(int face) { return FaceToImageNumber(face, 0, kaocg::kEditionExpansion); }
int Thumb(int face) { return kaocg_ui::ThumbnailIndexOfFace(face, true, SmallImage); }

class ViewCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    roster.Init(kaocg::kEditionExpansion);
    document.roster = &roster;
    services.document = &document;
    services.faces = &userSlots;
    services.thumbnails = &thumbnails;
    services.messages = &messages;
    services.game = &game;
    services.progress = &progress;
    view = std::make_unique<CS13KaoCgEditView>(services);
    view->resize(800, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->OnInitialUpdate();
    view->FillOfficerList();
    QObject::connect(view.get(), &CS13KaoCgEditView::previewRequested, [this](bushou* b) { previews.push_back(b); });
    QObject::connect(view.get(), &CS13KaoCgEditView::titleAndMenuRefreshRequested, [this] { ++titleRefreshes; });
  }

  bushou* Officer(int i) { return roster.GetOfficer(i); }
  QString ItemText(int row) { return view->Items()->GetItem(row)->text; }

  // Runs the change command, confirming the item that shows `face` in
  // category `label`.
  void ChangeTo(const QString& label, int face) {
    kaocg_test::WhenModal<CKaoSelectDlg>([label, face](CKaoSelectDlg& d) {
      d.CategoryCombo()->setCurrentIndex(d.CategoryCombo()->findText(label));
      const auto& items = d.Items();
      const auto it = std::find_if(items.begin(), items.end(), [face](const auto& i) { return i.face == face; });
      if (it == items.end()) {
        ADD_FAILURE() << "no item shows face " << face;
        d.reject();
        return;
      }
      const QModelIndex i = d.FaceList()->model()->index(static_cast<int>(it - items.begin()), 0);
      d.FaceList()->scrollTo(i);
      QTest::mouseClick(d.FaceList()->viewport(), Qt::LeftButton, {}, d.FaceList()->visualRect(i).center());
      QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    });
    view->OnCommand(kChangeFace);
  }

  bushou_manager roster;
  kaocg_test::FakeDocument document;
  kaocg_test::FakeUserSlots userSlots;
  kaocg_test::FakeThumbnails thumbnails;
  kaocg_test::FakeMessages messages;
  kaocg_test::FakeGameCheck game;
  kaocg_test::FakeProgress progress;
  kaocg_ui::ViewServices services;
  std::unique_ptr<CS13KaoCgEditView> view;
  // What the view asked of the frame since the set-up's fill.
  std::vector<bushou*> previews;
  int titleRefreshes = 0;
};

TEST_F(ViewCommands, ChangeFaceRewritesTheSelectedItemAndAsksForPreviewAndTitle) {
  struct Case {
    const char* category;
    int shown;     // the face the dialog's item shows
    int expected;  // the face the officer gets
  };
  // ＶＴ追加 from 1219 on: the dialog answers 21 lower, the command adds it
  // back.
  const Case cases[] = {{"史実武将②", 300, 300}, {"ＶＴ追加", 1219, 1219}, {"ＶＴ追加", 1193, 1193}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    view->SelectRow(5);
    previews.clear();
    titleRefreshes = 0;
    ChangeTo(QString::fromUtf8(c.category), c.shown);
    EXPECT_EQ(Officer(5)->GetFace(), c.expected);
    EXPECT_EQ(ItemText(5), QString::fromUtf16(Officer(5)->GetName().data(), int(Officer(5)->GetName().size())) +
                               QStringLiteral("(変更)"));
    EXPECT_EQ(view->Items()->GetItem(5)->image, Thumb(c.expected));
    EXPECT_EQ(previews, std::vector<bushou*>{Officer(5)});
    EXPECT_EQ(titleRefreshes, 1);
    // Only the item was rewritten: the selection stays.
    EXPECT_EQ(view->SelectedRow(), 5);
    // One step of the document's, named after the officer.
    ASSERT_FALSE(document.steps.empty());
    EXPECT_EQ(document.steps.back().text, QStringLiteral("顔の変更 ") + QString::fromUtf16(Officer(5)->GetName().data(),
                                                                                       int(Officer(5)->GetName().size())));
    EXPECT_EQ(document.steps.back().officerAndFace, (std::vector<std::pair<int, int>>{{5, c.expected}}));
  }
  EXPECT_EQ(document.steps.size(), std::size(cases));
}

TEST_F(ViewCommands, FacesTheDocumentChangedShowInTheirItemsThePreviewAndTheTitle) {
  // One officer (a step walked back or forth): its item is rewritten,
  // selected and previewed.
  view->SelectRow(2);
  Officer(9)->SetFace(300);
  view->OnFacesChanged({9});
  EXPECT_TRUE(ItemText(9).endsWith(QStringLiteral("(変更)")));
  EXPECT_EQ(view->Items()->GetItem(9)->image, Thumb(300));
  EXPECT_EQ(view->SelectedRow(), 9);
  EXPECT_EQ(previews, std::vector<bushou*>{Officer(9)});
  EXPECT_EQ(titleRefreshes, 1);

  // Several: the items follow, the selection stays, and the bar follows
  // only when it shows one of them.
  Officer(9)->SetFace(Officer(9)->GetDefaultFace());
  Officer(40)->SetFace(301);
  view->OnFacesChanged({9, 40});
  EXPECT_EQ(ItemText(9), QString::fromUtf16(Officer(9)->GetDisplayName()));
  EXPECT_FALSE(ItemText(9).endsWith(QStringLiteral("(変更)")));
  EXPECT_EQ(view->Items()->GetItem(40)->image, Thumb(301));
  EXPECT_EQ(view->SelectedRow(), 9);
  EXPECT_EQ(previews, (std::vector<bushou*>{Officer(9), Officer(9)}));
  Officer(40)->SetFace(Officer(40)->GetDefaultFace());
  view->OnFacesChanged({40, 41});
  EXPECT_EQ(previews.size(), 2u);
  EXPECT_EQ(titleRefreshes, 3);
}

TEST_F(ViewCommands, ChangeFaceWithNothingSelectedDropsTheChoice) {
  view->selectionModel()->clearSelection();
  ASSERT_EQ(view->SelectedRow(), -1);
  ChangeTo(QStringLiteral("史実武将②"), 300);
  EXPECT_FALSE(roster.IsModified());
  EXPECT_TRUE(previews.empty());
  EXPECT_EQ(titleRefreshes, 0);

  // Cancelled: nothing either.
  view->SelectRow(3);
  kaocg_test::WhenModal<CKaoSelectDlg>([](CKaoSelectDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  view->OnCommand(kChangeFace);
  EXPECT_FALSE(roster.IsModified());
  EXPECT_TRUE(previews.empty());
  EXPECT_EQ(titleRefreshes, 0);
}

TEST_F(ViewCommands, SaveAndResetStopWhileTheGameRuns) {
  Officer(2)->SetFace(Officer(9)->GetDefaultFace());
  game.running = true;
  messages.answer = 1;
  view->OnCommand(kSave);
  view->OnCommand(kResetAll);
  EXPECT_EQ(game.checks, 2);
  EXPECT_EQ(document.saves, 0);
  EXPECT_TRUE(messages.asked.isEmpty());
  EXPECT_TRUE(progress.calls.isEmpty());
  EXPECT_EQ(Officer(2)->GetFace(), Officer(9)->GetDefaultFace());
}

TEST_F(ViewCommands, SaveRefillsOnlyWhenTheDocumentSaved) {
  Officer(4)->SetFace(Officer(9)->GetDefaultFace());
  view->SelectRow(7);
  view->OnCommand(kSave);
  EXPECT_EQ(document.saves, 1);
  EXPECT_EQ(view->SelectedRow(), 7);

  document.saveResult = true;
  Officer(4)->SetSavedFace(Officer(4)->GetFace());  // what the document's save does
  view->OnCommand(kSave);
  EXPECT_EQ(document.saves, 2);
  EXPECT_EQ(view->SelectedRow(), 0);
  EXPECT_EQ(ItemText(4), QString::fromUtf16(Officer(4)->GetDisplayName()));
  EXPECT_FALSE(ItemText(4).endsWith(QStringLiteral("(変更)")));
}

TEST_F(ViewCommands, ResetAsksThenPutsEveryListedOfficersDefaultFaceBackUnderTheProgressWindow) {
  for (int i : {1, 30, 500}) Officer(i)->SetFace(Officer(i + 1)->GetDefaultFace());
  roster.GetOfficer(100)->SetSavedFace(Officer(101)->GetDefaultFace());
  int fixedFaces[2] = {};
  std::vector<bushou*> fixed;
  for (int i = 0; i < roster.GetCount(); ++i)
    if (kaocg::HasFixedFace(Officer(i)->GetSlot())) fixed.push_back(Officer(i));
  ASSERT_EQ(fixed.size(), 2u);
  for (int k = 0; k < 2; ++k) fixedFaces[k] = fixed[k]->GetFace();

  // いいえ keeps everything.
  messages.answer = 2;
  view->OnCommand(kResetAll);
  EXPECT_EQ(messages.asked, QStringList{kResetQuestion});
  EXPECT_EQ(messages.buttonSets, std::vector<int>{1});
  EXPECT_TRUE(progress.calls.isEmpty());
  EXPECT_NE(Officer(30)->GetFace(), Officer(30)->GetDefaultFace());

  view->SelectRow(30);
  messages.answer = 1;
  view->OnCommand(kResetAll);
  EXPECT_EQ(progress.calls, (QStringList{QStringLiteral("open 初期化しています。しばらくお待ちください。 5"),
                                         QStringLiteral("step"), QStringLiteral("step"), QStringLiteral("close")}));
  EXPECT_FALSE(roster.DiffersFromDefault());
  for (int k = 0; k < 2; ++k) EXPECT_EQ(fixed[k]->GetFace(), fixedFaces[k]);
  // Rebuilt: item 0 selected; the one whose saved face is not its default
  // shows as changed until saved.
  EXPECT_EQ(view->SelectedRow(), 0);
  for (int i : {1, 30, 500}) EXPECT_EQ(ItemText(i), QString::fromUtf16(Officer(i)->GetDisplayName())) << i;
  EXPECT_TRUE(ItemText(100).endsWith(QStringLiteral("(変更)")));
  EXPECT_FALSE(ItemText(30).endsWith(QStringLiteral("(変更)")));
  EXPECT_TRUE(QApplication::overrideCursor() == nullptr);
  // One step for all officers, each listed officer named once.
  ASSERT_EQ(document.steps.size(), 1u);
  EXPECT_EQ(document.steps[0].text, QStringLiteral("全初期化"));
  EXPECT_EQ(document.steps[0].officerAndFace.size(), static_cast<std::size_t>(view->Items()->GetItemCount()));
}

// The search dialog over the view's items.
class ViewSearch : public ViewCommands {
 protected:
  void Open(const QString& text) {
    view->OnCommand(kFind);
    dlg = view->RetrieveDlg();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    auto* edit = qobject_cast<QLineEdit*>(dlg->GetDlgItem(1003));
    edit->clear();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
  }
  // The rows found by `times` presses of 次を検索.
  std::vector<int> Find(int times) {
    std::vector<int> rows;
    for (int k = 0; k < times; ++k) {
      QTest::mouseClick(dlg->GetDlgItem(1002), Qt::LeftButton);
      rows.push_back(view->SelectedRow());
    }
    return rows;
  }
  // Every row whose officer's name holds text, in list order.
  std::vector<int> RowsNamed(const std::u16string& text) {
    std::vector<int> rows;
    for (int r = 0; r < view->Items()->GetItemCount(); ++r)
      if (view->Items()->GetItem(r)->officer->GetName().find(text) != std::u16string_view::npos) rows.push_back(r);
    return rows;
  }

  CRetrieveDlg* dlg = nullptr;
};

TEST_F(ViewSearch, FindsByPartOfTheNameBothWaysWithWrapAround) {
  // A character of a name that few, but several, officers share.
  const std::u16string name(Officer(10)->GetName());
  std::u16string text;
  std::vector<int> matches;
  for (char16_t c : name) {
    const std::vector<int> rows = RowsNamed(std::u16string(1, c));
    if (rows.size() >= 2 && (matches.empty() || rows.size() < matches.size())) {
      matches = rows;
      text = std::u16string(1, c);
    }
  }
  ASSERT_GE(matches.size(), 2u);
  ASSERT_NO_FATAL_FAILURE(Open(QString::fromStdU16String(text)));
  const QPoint place = dlg->pos();

  // Downward from the last match: wraps to the first, then the next.
  view->SelectRow(matches.back());
  previews.clear();
  EXPECT_EQ(Find(2), (std::vector<int>{matches[0], matches[1]}));
  EXPECT_EQ(previews, (std::vector<bushou*>{view->Items()->GetItem(matches[0])->officer,
                                            view->Items()->GetItem(matches[1])->officer}));

  // Upward from the second: the first, then around to the last.
  QTest::mouseClick(dlg->GetDlgItem(1004), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(Find(2), (std::vector<int>{matches[0], matches.back()}));

  // 武将検索 again leaves the open dialog where it is.
  dlg->move(place + QPoint(30, 20));
  const QPoint moved = dlg->pos();
  view->OnCommand(kFind);
  EXPECT_EQ(dlg->pos(), moved);
  EXPECT_TRUE(messages.asked.isEmpty());
}

TEST_F(ViewSearch, NoMatchSaysSoAndKeepsTheSelection) {
  // "変更" is only in the changed mark, which the search does not see.
  Officer(6)->SetFace(Officer(7)->GetDefaultFace());
  view->FillOfficerList();
  ASSERT_TRUE(RowsNamed(u"変更").empty());
  for (const QString& text : {QStringLiteral("変更"), QStringLiteral("ZZ")}) {
    view->SelectRow(12);
    ASSERT_NO_FATAL_FAILURE(Open(text));
    Find(1);
    EXPECT_EQ(view->SelectedRow(), 12);
  }
  EXPECT_EQ(messages.asked, (QStringList{kNotFound, kNotFound}));
}

}  // namespace
