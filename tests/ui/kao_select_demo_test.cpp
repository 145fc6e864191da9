// The face selection dialog over a demo installation of each edition: the
// shipped faces' thumbnails built from its archives, and user slots read
// from editable archives with one registered face.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListView>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "facedata/Bushou.h"
#include "facedata/FaceStore.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGImageArchive.h"
#include "import/DIB.h"
#include "support/FakeDialogServices.h"
#include "support/SparseArchives.h"
#include "support/TempDir.h"
#include "ui/KaoSelectDlg.h"
#include "ui/ThumbnailList.h"

namespace {

// The colour of the registered face, stored blue, green, red.
constexpr uint8_t kRegistered[3] = {0x20, 0x90, 0xE0};

class KaoSelectOnDemo : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "makes its demo installation through a POSIX shell command line";
#endif
    const int edition = GetParam();
    const std::string cmd = std::string(KAOCG_BINARY_DIR) + "/tools/kaocgtool demo-install '" + dir.path().string() +
                            "' --edition " + (edition == 1 ? "expansion" : "base") +
                            " --shipped-faces 40 --quiet >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    data = dir.folder() + "game/grp/";
    user = dir.folder() + "user/";
    const kaocg::Installation installation{edition, data, user};
    faces = std::make_unique<kaocg_func::CArchiveFaceStore>(installation);
    kaocg_test::MakeEditableArchives(user);
    CDIB large, medium, small;
    for (auto [dib, side] : {std::pair{&large, 256}, std::pair{&medium, 128}, std::pair{&small, 64}}) {
      ASSERT_TRUE(dib->Create(side, side, nullptr, 24));
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) std::memcpy(dib->GetPixelAddress(x, y), kRegistered, 3);
    }
    ASSERT_TRUE(kaocg_func::RegisterImportedFace(installation, 1702, &large, &medium, &small).All());
    // The pictures the demo leaves out are read failures: recorded, not shown.
    BuildThumbnails(list, *faces, prompt, edition == 1, {});
    roster.Init(edition);
    settings.roster = &roster;
  }

  kaocg_ui::ViewServices Services() {
    kaocg_ui::ViewServices s;
    s.document = &settings;
    s.faces = faces.get();
    s.thumbnails = &list;
    s.messages = &prompt;
    return s;
  }

  kaocg_test::TempDir dir;
  std::string data, user;
  kaocg_ui::CThumbnailList list;
  std::unique_ptr<kaocg_func::CArchiveFaceStore> faces;
  // The document: the roster, the guide settings and the last category
  // position.
  kaocg_test::FakeDocument settings;
  kaocg_test::FakePrompt prompt;
  bushou_manager roster;
};

QImage PictureOf(CKaoSelectDlg& d, int row) {
  return d.FaceList()->model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
}

void ClickItem(CKaoSelectDlg& d, int row) {
  const QModelIndex i = d.FaceList()->model()->index(row, 0);
  d.FaceList()->scrollTo(i);
  QTest::mouseClick(d.FaceList()->viewport(), Qt::LeftButton, {}, d.FaceList()->visualRect(i).center());
}

TEST_P(KaoSelectOnDemo, ShowsTheInstallationsFacesAndConfirmsOnlyFilledUserSlots) {
  CKaoSelectDlg dlg(kaocg::kFaceSelectChange, Services());
  QTimer::singleShot(0, &dlg, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // 史実武将①: face k is the k-th shipped small picture, thumbnail 1100 + k,
    // drawn by the demo for the first forty.
    for (int k : {0, 7, 39}) {
      const QImage shown = PictureOf(dlg, k);
      ASSERT_FALSE(shown.isNull()) << k;
      EXPECT_EQ(shown, list.GetImage(1100 + k).toImage()) << k;
      EXPECT_NE(shown.pixel(30, 30), qRgb(0, 0, 0)) << k;
    }
    dlg.CategoryCombo()->setCurrentIndex(dlg.CategoryCombo()->findText(QStringLiteral("追加①")));
    EXPECT_EQ(PictureOf(dlg, 2).pixel(30, 30), qRgb(kRegistered[2], kRegistered[1], kRegistered[0]));
    ClickItem(dlg, 3);
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    ClickItem(dlg, 2);
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
  });
  EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
  EXPECT_EQ(dlg.SelectedFace(), 1702);

  // Registering offers the empty slot next to it.
  CKaoSelectDlg reg(kaocg::kFaceSelectRegister, Services());
  QTimer::singleShot(0, &reg, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reg));
    ClickItem(reg, 3);
    QTest::keyClick(&reg, Qt::Key_Return);
  });
  EXPECT_EQ(reg.DoModal(), QDialog::Accepted);
  EXPECT_EQ(reg.SelectedFace(), 1703);
}

// Reads each picture alone, as the thumbnail build did before it read
// through one session.
class EachReadAlone final : public kaocg_func::IFaceStore {
 public:
  explicit EachReadAlone(kaocg_func::IFaceStore& inner) : inner_(inner) {}
  bool ReadFace(int imageNumber, CDIB* bitmap, bool withHeader) override {
    return inner_.ReadFace(imageNumber, bitmap, withHeader);
  }
  bool WriteFace(int imageNumber, CDIB* bitmap) override { return inner_.WriteFace(imageNumber, bitmap); }

 private:
  kaocg_func::IFaceStore& inner_;
};

TEST_P(KaoSelectOnDemo, TheBuildShowsWhatSingleReadsShow) {
  // The build's run holds the small archives until every picture is read.
  list.WaitUntilAllDecoded();
  kaocg_ui::CThumbnailList alone;
  kaocg_test::FakePrompt alonePrompt;
  EachReadAlone store(*faces);
  BuildThumbnails(alone, store, alonePrompt, GetParam() == 1, {});
  alone.WaitUntilAllDecoded();
  ASSERT_EQ(alone.GetImageCount(), list.GetImageCount());
  for (int i = 0; i < list.GetImageCount(); ++i)
    ASSERT_EQ(list.GetImage(i).toImage(), alone.GetImage(i).toImage()) << "thumbnail " << i;
  // The same pictures failed, each with its message.
  EXPECT_EQ(prompt.plain, alonePrompt.plain);
  EXPECT_FALSE(prompt.plain.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(BothEditions, KaoSelectOnDemo, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? "Expansion" : "Base"; });

}  // namespace
