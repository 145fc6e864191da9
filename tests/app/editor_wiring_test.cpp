// The windows as the application wires them: the document, the frame with
// its preview bar and the officer list view made by
// CreateDocumentFrameAndView, over a roster that differs from its saved and
// default faces and pictures painted in code.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/MainFrame.h"
#include "app/PlainMessage.h"
#include "app/S13KaoCgEditApp.h"
#include "app/S13KaoCgEditDoc.h"
#include "facedata/Bushou.h"
#include "facedata/Installation.h"
#include "support/FakeFaces.h"
#include "ui/CGDialogBar.h"
#include "ui/S13KaoCgEditView.h"
#include "ui/ThumbnailList.h"

namespace {

using kaocg_test::ColourOf;
using kaocg_test::TopLeft;

int FaceToImageNumber(int face, int size) { return ::FaceToImageNumber(face, size, kaocg::kEditionExpansion); }

class EditorWiring : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    const std::string user = tmp.path().toStdString() + "/";
    kaocg_ui::SetPlainMessageHandler([this](const QString& t) { messages << t; });
    app.CreateDocumentFrameAndView({kaocg::kEditionExpansion, "/nonexistent/", user},
                                   std::make_unique<kaocg_test::FakeFaceStore>());
    auto roster = std::make_unique<bushou_manager>();
    roster->Init(kaocg::kEditionExpansion);
    // Officer 4 shows another face than its saved and default one.
    otherFace = roster->GetOfficer(40)->GetDefaultFace();
    roster->GetOfficer(4)->SetFace(otherFace);
    app.CurrentDocument()->AdoptRoster(std::move(roster));
    frame = app.Frame();
    view = app.ListView();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    view->FillOfficerList();
    QTest::qWait(20);
  }
  void TearDown() override {
    kaocg_ui::SetPlainMessageHandler({});
    kaocg_ui::GetThumbnailList().Destroy();
  }

  bushou* Officer(int i) { return app.CurrentDocument()->Roster()->GetOfficer(i); }

  QTemporaryDir tmp;
  QStringList messages;
  int otherFace = 0;
  CS13KaoCgEditApp app;
  CMainFrame* frame = nullptr;
  CS13KaoCgEditView* view = nullptr;
};

TEST_F(EditorWiring, AFillRefreshesTheTitleAndMenuAndPreviewsInTheFramesBar) {
  // Modified: the title carries the mark, save and reset are on.
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("『セルヴァリン』 顔変更エディタ(変更あり)"));
  EXPECT_TRUE(frame->CommandAction(57603)->isEnabled());
  EXPECT_TRUE(frame->CommandAction(32784)->isEnabled());

  CCGDialogBar* bar = frame->PreviewBar();
  EXPECT_EQ(bar->NameText(), QString::fromUtf16(Officer(0)->GetDisplayName()));
  const int f = Officer(0)->GetFace();
  EXPECT_EQ(bar->Face(2).size(), QSize(256, 256));
  EXPECT_EQ(TopLeft(bar->Face(2)), ColourOf(FaceToImageNumber(f, 2)));
  EXPECT_EQ(bar->NameFont(), app.CurrentDocument()->NameFont());
  EXPECT_EQ(view->font(), app.CurrentDocument()->ListFont());

  // A click in the list reaches the bar.
  const QModelIndex i = view->model()->index(4, 0);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(i).center());
  EXPECT_EQ(bar->NameText(), QString::fromUtf16(Officer(4)->GetDisplayName()));
  EXPECT_EQ(TopLeft(bar->Face(2)), ColourOf(FaceToImageNumber(otherFace, 2)));

  // Put back and refilled: the title and menu follow the roster again.
  Officer(4)->SetFace(Officer(4)->GetDefaultFace());
  view->FillOfficerList();
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("『セルヴァリン』 顔変更エディタ"));
  EXPECT_FALSE(frame->CommandAction(57603)->isEnabled());
  EXPECT_FALSE(frame->CommandAction(32784)->isEnabled());
  EXPECT_TRUE(messages.isEmpty());
}

}  // namespace
