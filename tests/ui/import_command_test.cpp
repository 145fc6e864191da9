// The import command of the officer list view from the menu to the refilled
// list: the real import, range selection and face selection dialogs driven
// on screen, the file dialog answered by the test, and the faces written
// into editable archives on disk (of their full length, sparse).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ImportDialogDriver.h"
#include "facedata/Bushou.h"
#include "facedata/FaceMask.h"
#include "facedata/FaceStore.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/KaoCGImageArchive.h"
#include "import/DIB.h"
#include "res/strings.h"
#include "support/FakeDialogServices.h"
#include "support/FakeFaces.h"
#include "support/SparseArchives.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"
#include "ui/BMPCutDlg.h"
#include "ui/BMPReadDlg.h"
#include "ui/KaoSelectDlg.h"
#include "ui/S13KaoCgEditView.h"

namespace {

using kaocg_func::kFaceLarge;
using kaocg_func::kFaceMedium;
using kaocg_func::kFaceSmall;
using kaocg_test::WhenModal;

constexpr int kImportCommand = 32782;
constexpr int kOk = 1, kCancel = 2;
constexpr int kRead[3] = {1015, 1014, 1013};  // 読込 by face size

QString Text(int id) { return QString::fromUtf8(res::LoadString(id)); }

QPushButton* Button(CGameDlg& d, int id) { return qobject_cast<QPushButton*>(d.GetDlgItem(id)); }

class AnsweredFiles final : public kaocg_ui::IPictureFileDialog {
 public:
  QString AskPictureFile(QWidget*, const QString& folder) override {
    folders << folder;
    if (answers.empty()) return QString();
    const QString a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<QString> answers;
  QStringList folders;
};

// A store whose writes all fail and whose reads give what the real one
// holds.
class UnwritableStore final : public kaocg_func::IFaceStore {
 public:
  explicit UnwritableStore(kaocg_func::IFaceStore& real) : real_(real) {}
  bool ReadFace(int n, CDIB* bitmap, bool withHeader = true) override { return real_.ReadFace(n, bitmap, withHeader); }
  bool WriteFace(int n, CDIB*) override {
    written.push_back(n);
    return false;
  }
  std::vector<int> written;

 private:
  kaocg_func::IFaceStore& real_;
};

// The expansion edition with empty editable archives, one officer on user
// face 1700 (slot 0) and the view over it.
class ImportCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    user = dir.folder() + "user/";
    kaocg_test::MakeEditableArchives(user);
    installation = {kaocg::kEditionExpansion, dir.folder() + "game/grp/", user};
    store = std::make_unique<kaocg_func::CArchiveFaceStore>(installation);
    roster.Init(kaocg::kEditionExpansion);
    officer = roster.GetOfficer(5);
    officer->SetFace(kaocg_func::kFirstUserFace);
    document.roster = &roster;
    MakePictures();
  }

  void MakeView(kaocg_func::IFaceStore* faces) {
    services = {&document, faces, &thumbnails, &messages, &game, nullptr, &files};
    view = std::make_unique<CS13KaoCgEditView>(services);
    view->resize(800, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->FillOfficerList();
  }

  // Pictures of a smooth colour field, so that every face cut from them
  // differs from its neighbours' and from the black around it.
  void MakePictures() {
    QImage photo(320, 280, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
      for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x + y) % 256));
    jpeg = Path("写真.jpg");
    png = Path("face.png");
    ASSERT_TRUE(photo.save(jpeg, "JPG", 90));
    ASSERT_TRUE(photo.save(png, "PNG"));
    CDIB gradient;
    kaocg_test::MakeGradient(gradient, 200, 150);
    bmp = Path("顔.bmp");
    ASSERT_TRUE(gradient.SaveToFile(std::filesystem::path(bmp.toStdU16String())));
  }
  QString Path(const char* name) const { return QString::fromStdString(dir.folder()) + QString::fromUtf8(name); }

  // The officer's item in the list.
  int OfficerRow() const {
    for (int r = 0; r < view->Items()->GetItemCount(); ++r)
      if (view->Items()->GetItem(r)->officer == officer) return r;
    return -1;
  }
  QImage OfficerThumbnail() const {
    return view->model()->index(OfficerRow(), 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
  }

  // Drives the import dialog: cuts each size of the files answered, keeps
  // copies of the cut faces and ends with 確定, then lets pick act on the
  // face selection dialog.
  void CutAllAndConfirm(std::function<void(CKaoSelectDlg&)> pick) {
    WhenModal<CBMPReadDlg>([this, pick](CBMPReadDlg& d) {
      for (int size : {kFaceLarge, kFaceMedium, kFaceSmall}) {
        WhenModal<CBMPCutDlg>([](CBMPCutDlg& c) { QTest::mouseClick(Button(c, kOk), Qt::LeftButton); });
        QTest::mouseClick(Button(d, kRead[size]), Qt::LeftButton);
        ASSERT_TRUE(d.HasFace(size)) << size;
        cut[size] = std::make_unique<CDIB>();
        ASSERT_TRUE(cut[size]->Copy(d.Face(size)));
      }
      WhenModal<CKaoSelectDlg>(pick);
      QTest::mouseClick(Button(d, kOk), Qt::LeftButton);
    });
  }

  static void ChooseFirstSlot(CKaoSelectDlg& s) {
    EXPECT_EQ(s.CategoryCombo()->currentText(), QStringLiteral("追加①"));
    const QModelIndex first = s.FaceList()->model()->index(0, 0);
    QTest::mouseClick(s.FaceList()->viewport(), Qt::LeftButton, {}, s.FaceList()->visualRect(first).center());
    QTest::mouseClick(s.OkButton(), Qt::LeftButton);
  }

  // The stored picture of a size of slot 0 must be the cut face on black,
  // masked: colour and alpha of every texture pixel.
  void ExpectStoredAsMasked(int size) {
    SCOPED_TRACE(size);
    const auto& g = kaocg_func::kFaceGeometry[static_cast<std::size_t>(size)];
    CDIB stored;
    ASSERT_TRUE(kaocg_func::TransferFaceImage(installation, kaocg_func::UserSlotImageNumber(0, size), &stored,
                                              kaocg_func::kModeRead, true));
    ASSERT_EQ(stored.GetWidth(), g.textureSide);
    ASSERT_EQ(stored.GetHeight(), g.textureSide);
    std::vector<std::uint8_t> want(static_cast<std::size_t>(g.textureSide) * g.textureSide * 4, 0);
    for (int y = 0; y < g.visibleHeight; ++y)
      for (int x = 0; x < g.visibleWidth; ++x) {
        const std::uint32_t rgb = kaocg_test::Rgb(*cut[size], x, y);
        std::uint8_t* p = &want[(static_cast<std::size_t>(y) * g.textureSide + x) * 4];
        p[0] = rgb >> 16 & 0xFF;
        p[1] = rgb >> 8 & 0xFF;
        p[2] = rgb & 0xFF;
      }
    kaocg_func::ApplyFaceMask(size, want.data());
    int wrong = 0;
    for (int y = 0; y < g.textureSide; ++y)
      for (int x = 0; x < g.textureSide; ++x) {
        const std::uint8_t* s = stored.GetPixelAddress(x, y);  // blue, green, red, alpha
        const std::uint8_t* w = &want[(static_cast<std::size_t>(y) * g.textureSide + x) * 4];
        if ((s[2] != w[0] || s[1] != w[1] || s[0] != w[2] || s[3] != w[3]) && ++wrong <= 3)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
      }
    EXPECT_EQ(wrong, 0);
  }

  std::map<std::string, std::string> Archives() { return kaocg_test::TreeSnapshot(user + "GRP"); }
  // Size, modification and change time of each archive: even a read moves
  // the change time, since it makes the archive writable and read-only
  // again.
  std::map<std::string, std::string> ArchiveStamps() {
    std::map<std::string, std::string> stamps;
    for (const auto& e : std::filesystem::directory_iterator(user + "GRP")) {
#ifdef _WIN32
      // Windows keeps no change time: size and modification time only.
      stamps[e.path().filename().string()] = std::to_string(std::filesystem::file_size(e.path())) + " " +
          std::to_string(std::filesystem::last_write_time(e.path()).time_since_epoch().count());
#else
      struct stat st {};
      ::stat(e.path().c_str(), &st);
      auto time = [](const timespec& t) { return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec); };
      stamps[e.path().filename().string()] =
          std::to_string(st.st_size) + " " + time(st.st_mtim) + " " + time(st.st_ctim);
#endif
    }
    return stamps;
  }

  kaocg_test::TempDir dir;
  std::string user;
  kaocg::Installation installation;
  std::unique_ptr<kaocg_func::CArchiveFaceStore> store;
  bushou_manager roster;
  bushou* officer = nullptr;
  kaocg_test::FakeDocument document;
  kaocg_test::FakeThumbnails thumbnails;
  kaocg_test::FakeMessages messages;
  kaocg_test::FakeGameCheck game;
  AnsweredFiles files;
  kaocg_ui::ViewServices services;
  std::unique_ptr<CS13KaoCgEditView> view;
  QString jpeg, bmp, png;
  std::array<std::unique_ptr<CDIB>, 3> cut;
};

TEST_F(ImportCommand, RegistersThreeSizesFromJpegBmpAndPngAndTheOfficerShowsTheNewFace) {
  MakeView(store.get());
  const QImage before = OfficerThumbnail();
  ASSERT_EQ(before.pixel(30, 30), kaocg_test::ThumbnailColour(0));
  const int officerFace = officer->GetFace();

  files.answers = {jpeg, bmp, png};
  CutAllAndConfirm(ChooseFirstSlot);
  view->OnCommand(kImportCommand);

  EXPECT_EQ(game.checks, 1);
  EXPECT_TRUE(files.answers.empty());
  // The registration's guides, and no failure.
  EXPECT_EQ(messages.asked, (QStringList{Text(res::IDS_GUIDE_REGISTER), Text(res::IDS_GUIDE_REGISTERED)}));
  EXPECT_TRUE(messages.messages.isEmpty());
  for (int size : {kFaceLarge, kFaceMedium, kFaceSmall}) ExpectStoredAsMasked(size);

  // Thumbnail 0 is the stored small face's visible part, and the officer on
  // face 1700 shows it after the refill; its assignment is unchanged.
  EXPECT_EQ(officer->GetFace(), officerFace);
  const QImage shown = OfficerThumbnail();
  ASSERT_EQ(shown.size(), QSize(60, 60));
  EXPECT_EQ(shown, thumbnails.GetImage(0).toImage());
  for (QPoint p : {QPoint(30, 30), QPoint(7, 7), QPoint(59, 30)})
    EXPECT_EQ(shown.pixel(p) & 0xFFFFFF, kaocg_test::Rgb(*cut[kFaceSmall], p.x(), p.y())) << p.x() << "," << p.y();
  EXPECT_EQ(view->SelectedRow(), 0);

  // The next import opens where the last picture was picked.
  files.folders.clear();
  WhenModal<CBMPReadDlg>([](CBMPReadDlg& d) {
    QTest::mouseClick(Button(d, kRead[kFaceSmall]), Qt::LeftButton);
    QTest::mouseClick(Button(d, kCancel), Qt::LeftButton);
  });
  view->OnCommand(kImportCommand);
  EXPECT_EQ(files.folders, QStringList{QFileInfo(png).absolutePath()});
}

// Every way of leaving the flow early: nothing on disk changes and the
// list keeps its pictures.
TEST_F(ImportCommand, ACancelledDialogOrARunningGameWritesNothing) {
  struct Case {
    const char* name;
    std::function<void()> drive;
  };
  const auto cancelRead = [](CBMPReadDlg& d) { QTest::mouseClick(Button(d, kCancel), Qt::LeftButton); };
  const Case cases[] = {
      {"the file dialog, then the import dialog",
       [this, cancelRead] {
         WhenModal<CBMPReadDlg>([cancelRead](CBMPReadDlg& d) {
           QTest::mouseClick(Button(d, kRead[kFaceLarge]), Qt::LeftButton);
           EXPECT_FALSE(d.HasFace(kFaceLarge));
           cancelRead(d);
         });
         view->OnCommand(kImportCommand);
       }},
      {"the range selection, then the import dialog",
       [this, cancelRead] {
         files.answers = {jpeg};
         WhenModal<CBMPReadDlg>([cancelRead](CBMPReadDlg& d) {
           WhenModal<CBMPCutDlg>([](CBMPCutDlg& c) { QTest::mouseClick(Button(c, kCancel), Qt::LeftButton); });
           QTest::mouseClick(Button(d, kRead[kFaceLarge]), Qt::LeftButton);
           EXPECT_FALSE(d.HasFace(kFaceLarge));
           cancelRead(d);
         });
         view->OnCommand(kImportCommand);
       }},
      {"the face selection",
       [this] {
         files.answers = {jpeg, jpeg, jpeg};
         CutAllAndConfirm([](CKaoSelectDlg& s) { s.reject(); });
         view->OnCommand(kImportCommand);
       }},
      {"the running game",
       [this] {
         game.running = true;
         kaocg_test::ModalCloser<CBMPReadDlg> guard;
         view->OnCommand(kImportCommand);
         EXPECT_EQ(guard.count, 0);
         EXPECT_TRUE(files.folders.isEmpty());
       }},
  };
  MakeView(store.get());
  const auto archives = Archives();
  const auto untouched = ArchiveStamps();
  const QImage thumbnail = OfficerThumbnail();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.running = false;
    files.folders.clear();
    c.drive();
    EXPECT_EQ(game.checks, 1);
    game.checks = 0;
    EXPECT_EQ(ArchiveStamps(), untouched);
    EXPECT_EQ(OfficerThumbnail(), thumbnail);
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_FALSE(messages.asked.contains(Text(res::IDS_SAVE_FAILED)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  // Every byte as it was, after all of them.
  EXPECT_EQ(Archives(), archives);
}

// A registration that cannot be written says so once; the slot's thumbnail
// shows what the archives hold: the face registered there before, also when
// only the large archive is gone (the three sizes are registered together
// or not at all).
TEST_F(ImportCommand, AFailedWriteIsToldOnceAndTheListShowsWhatIsOnDisk) {
  CDIB old[3];
  for (int size : {kFaceLarge, kFaceMedium, kFaceSmall}) {
    CDIB face;
    kaocg_test::MakePlain(face, 240, 240, 0x30, 0xA0, 0x50);
    ASSERT_TRUE(kaocg_func::MakeFaceCanvas(face, size, &old[size]));
  }
  ASSERT_TRUE(
      kaocg_func::RegisterImportedFace(installation, 1700, &old[kFaceLarge], &old[kFaceMedium], &old[kFaceSmall]).All());

  UnwritableStore unwritable(*store);
  for (bool onlyLargeMissing : {false, true}) {
    SCOPED_TRACE(onlyLargeMissing ? "the large archive is missing" : "no write succeeds");
    if (onlyLargeMissing) {
      // Windows deletes no read-only file.
      const auto large = kaocg_test::EditableArchivePath(user, kaocg_func::kArchiveEditableLarge);
      std::filesystem::permissions(large, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
      ASSERT_TRUE(std::filesystem::remove(large));
    }
    MakeView(onlyLargeMissing ? static_cast<kaocg_func::IFaceStore*>(store.get()) : &unwritable);
    messages.asked.clear();
    files.answers = {png, png, png};
    CutAllAndConfirm(ChooseFirstSlot);
    view->OnCommand(kImportCommand);

    EXPECT_EQ(messages.asked.count(Text(res::IDS_SAVE_FAILED)), 1);
    EXPECT_TRUE(messages.messages.isEmpty());  // the slot's small picture reads
    const QImage shown = OfficerThumbnail();
    EXPECT_EQ(shown, thumbnails.GetImage(0).toImage());
    if (onlyLargeMissing) {
      for (int size : {kFaceMedium, kFaceSmall}) {
        CDIB stored;
        ASSERT_TRUE(store->ReadFace(kaocg_func::UserSlotImageNumber(0, size), &stored));
        const std::uint8_t* p = stored.GetPixelAddress(30, 30);  // blue, green, red, alpha
        EXPECT_EQ(qRgb(p[2], p[1], p[0]), qRgb(0x30, 0xA0, 0x50)) << size;
      }
      EXPECT_EQ(shown.pixel(30, 30), qRgb(0x30, 0xA0, 0x50));
    } else {
      EXPECT_EQ(unwritable.written, (std::vector<int>{1, 1102, 2203}));
      EXPECT_EQ(shown.pixel(30, 30), qRgb(0x30, 0xA0, 0x50));
    }
  }
}

}  // namespace
