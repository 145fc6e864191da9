// The editor's start on a demo installation made by kaocgtool: the first
// run's copies, the second run that copies nothing, the list after an ID
// archive that changes faces, and a missing shipped archive.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/PlainMessage.h"
#include "app/ProgressWindow.h"
#include "app/S13KaoCgEditApp.h"
#include "app/S13KaoCgEditDoc.h"
#include "app/startup/Environment.h"
#include "facedata/Bushou.h"
#include "facedata/ImageArchiveFormat.h"
#include "facedata/Installation.h"
#include "facedata/RegistrationJournal.h"
#include "import/DIB.h"
#include "platform/Display.h"
#include "platform/File.h"
#include "platform/PersonalFolder.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/WindowFinder.h"
#include "ui/CGDialogBar.h"
#include "ui/S13KaoCgEditView.h"
#include "ui/ThumbnailList.h"

namespace {

// The demo installations here are of the expansion edition.
int FaceToImageNumber(int face, int size) { return ::FaceToImageNumber(face, size, kaocg::kEditionExpansion); }

struct OkDisplay : platform::IDisplay {
  platform::DisplayMetrics PrimaryScreen() override { return {32, 1024, 768}; }
};
struct NoWindow : platform::IWindowFinder {
  bool ActivateWindowByTitle(std::string_view) override { return false; }
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

QByteArray Digest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.read(1 << 20), QCryptographicHash::Sha1);
}

uint32_t Le32(const QByteArray& b, int at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

class DemoStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    root = dir.path().toStdString();
    const std::string cmd = std::string(KAOCG_BINARY_DIR) + "/tools/kaocgtool demo-install '" + root +
                            "' --edition expansion --shipped-faces 40 --quiet >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    home = std::make_unique<ScopedEnv>("HOME", root + "/home");
    config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", root + "/home/.config");
    registry = std::make_unique<platform::FileRegistry>(root + "/home/.config/ZEVA/registry.reg");
    services = std::make_unique<platform::ScopedServices>(
        platform::Services{registry.get(), nullptr, &documents, nullptr, nullptr, nullptr});
    kaocg_ui::SetPlainMessageHandler([this](const QString& t) { messages << t; });
    grp = QString::fromStdString(root) + QStringLiteral("/home/Documents/ZEVA/Velmora13/GRP/");
  }
  void TearDown() override {
    kaocg_ui::SetPlainMessageHandler({});
    kaocg_ui::GetThumbnailList().Destroy();
  }

  QTemporaryDir dir;
  std::string root;
  QString grp;
  std::unique_ptr<ScopedEnv> home, config;
  std::unique_ptr<platform::FileRegistry> registry;
  platform::XdgPersonalFolder documents;
  std::unique_ptr<platform::ScopedServices> services;
  QStringList messages;
  OkDisplay display;
  NoWindow windows;
};

TEST_F(DemoStart, FirstRunCopiesAndPreparesSecondRunTouchesNothing) {
  {
    CS13KaoCgEditApp app;
    ASSERT_TRUE(app.InitInstance(display, windows));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(LastClosedProgressPosition(), 43);
    EXPECT_EQ(FindProgressWindow(), nullptr);
    for (const char* name : {"EDIT_KAO_L.S13", "EDIT_KAO_M.S13", "EDIT_KAO_S.S13"})
      EXPECT_TRUE(QFileInfo::exists(grp + QLatin1String(name))) << name;

    // Every info record of the large copy says 240 x 240; the copy is
    // read-only.
    QFile large(grp + QStringLiteral("EDIT_KAO_L.S13"));
    ASSERT_TRUE(large.open(QIODevice::ReadOnly));
    const QByteArray header = large.read(32);
    const uint32_t count = Le32(header, 4), info = Le32(header, 16);
    ASSERT_GT(count, 0u);
    ASSERT_TRUE(large.seek(info));
    const QByteArray records = large.read(qint64(12) * count);
    ASSERT_EQ(records.size(), qint64(12) * count);
    for (uint32_t i = 0; i < count; ++i) {
      const int at = int(12 * i);
      ASSERT_EQ(uint8_t(records[at + 8]) | uint8_t(records[at + 9]) << 8, 240) << i;
      ASSERT_EQ(uint8_t(records[at + 10]) | uint8_t(records[at + 11]) << 8, 240) << i;
    }
    EXPECT_FALSE(QFileInfo(large).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));

    // The window: every officer listed, the plain title, save and reset grey.
    CMainFrame* frame = app.Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(app.ListView()->model()->rowCount(), app.CurrentDocument()->Roster()->GetCount() - 2);
    EXPECT_EQ(kaocg_ui::GetThumbnailList().GetImageCount(), 2699);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("『セルヴァリン』 顔変更エディタ"));
    EXPECT_FALSE(frame->CommandAction(57603)->isEnabled());
    EXPECT_FALSE(frame->CommandAction(32784)->isEnabled());
    EXPECT_EQ(frame->PreviewBar()->Face(2).size(), QSize(256, 256));
    EXPECT_EQ(frame->PreviewBar()->Face(0).size(), QSize(64, 64));
    EXPECT_TRUE(frame->close());
  }
  const QByteArray before = Digest(grp + QStringLiteral("EDIT_KAO_L.S13"));
  const QDateTime mtime = QFileInfo(grp + QStringLiteral("EDIT_KAO_L.S13")).lastModified();
  {
    CS13KaoCgEditApp app;
    ASSERT_TRUE(app.InitInstance(display, windows));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(LastClosedProgressPosition(), 43);
    app.Frame()->close();
  }
  EXPECT_EQ(Digest(grp + QStringLiteral("EDIT_KAO_L.S13")), before);
  EXPECT_EQ(QFileInfo(grp + QStringLiteral("EDIT_KAO_L.S13")).lastModified(), mtime);
}

TEST_F(DemoStart, TheListShowsWhatTheIdArchiveChanged) {
  const std::string user = root + "/home/Documents/ZEVA/Velmora13/";
  QDir().mkpath(QString::fromStdString(user));
  // Shipped faces 40 are drawn, so officer 1 gets a face that has a picture.
  {
    bushou_manager r;
    r.Init(kaocg::kEditionExpansion);
    r.GetOfficer(1)->SetFace(3);
    ASSERT_TRUE(r.SaveFaces(user));
  }
  CS13KaoCgEditApp app;
  ASSERT_TRUE(app.InitInstance(display, windows));
  COfficerListModel* items = app.ListView()->Items();
  EXPECT_EQ(items->data(items->index(1), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
  EXPECT_EQ(items->data(items->index(0), Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
  EXPECT_EQ(items->GetItem(1)->image,
            kaocg_ui::ThumbnailIndexOfFace(3, true, [](int f) { return FaceToImageNumber(f, 0); }));
  EXPECT_FALSE(items->GetItem(1)->text.endsWith(QStringLiteral("(変更)")));
  // Saved but not the shipped face: reset is possible, save is not.
  EXPECT_FALSE(app.Frame()->CommandAction(57603)->isEnabled());
  EXPECT_TRUE(app.Frame()->CommandAction(32784)->isEnabled());

  // A click on officer 1 previews it.
  CS13KaoCgEditView* view = app.ListView();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(items->index(1)).center());
  EXPECT_EQ(app.Frame()->PreviewBar()->NameText(), items->GetItem(1)->text);
  EXPECT_TRUE(messages.isEmpty());
  app.Frame()->close();
}

// A registration that a crash left unfinished is undone before any face is
// read. One whose writer still holds the journal is left to it, and the
// start says once that a file could not be read.
TEST_F(DemoStart, AnUnfinishedRegistrationIsUndoneBeforeTheListIsBuilt) {
  {
    CS13KaoCgEditApp first;
    ASSERT_TRUE(first.InitInstance(display, windows));
    first.Frame()->close();
  }
  // The small archive's reserved header bytes stand for the bytes a
  // registration changed: the journal holds their old value.
  const std::string small = (grp + QStringLiteral("EDIT_KAO_S.S13")).toStdString();
  const std::string journal = (grp + QString::fromLatin1(kaocg_func::kJournalFileName)).toStdString();
  const std::vector<std::uint8_t> old(12, 0);
  {
    std::ofstream out(journal, std::ios::binary);
    const std::vector<std::uint8_t> bytes = kaocg_func::EncodeJournal({{kaocg_func::kArchiveEditableSmall, 20, old}});
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::permissions(small, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  {
    std::fstream io(small, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(20);
    io.write("halfwritten!", 12);
  }
  auto reserved = [&] {
    std::ifstream in(small, std::ios::binary);
    in.seekg(20);
    std::vector<std::uint8_t> b(12);
    in.read(reinterpret_cast<char*>(b.data()), 12);
    return b;
  };
  {
    platform::PosixFiles files;
    std::unique_ptr<platform::File> writer = files.Open(journal, platform::kModeRead | platform::kShareExclusive);
    ASSERT_TRUE(writer);
    CS13KaoCgEditApp app;
    ASSERT_TRUE(app.InitInstance(display, windows));
    EXPECT_EQ(messages, QStringList{QStringLiteral("ファイルの読み込みに失敗しました。")});
    EXPECT_NE(reserved(), old);
    app.Frame()->close();
  }
  messages.clear();
  {
    CS13KaoCgEditApp app;
    ASSERT_TRUE(app.InitInstance(display, windows));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    app.Frame()->close();
  }
  EXPECT_EQ(reserved(), old);
  EXPECT_FALSE(std::filesystem::exists(journal));
  EXPECT_EQ(std::filesystem::status(small).permissions() & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

TEST_F(DemoStart, AMissingShippedArchiveEndsTheLoadWithMessage429) {
  const QString shippedM = QString::fromStdString(root) + QStringLiteral("/game/grp/EDIT_KAO_M.S13");
  ASSERT_TRUE(QFile::remove(shippedM));
  CS13KaoCgEditApp app;
  EXPECT_FALSE(app.InitInstance(display, windows));
  EXPECT_EQ(messages, QStringList{QStringLiteral(
                          "『セルヴァリン』、または『セルヴァリン ヴェルタ』の顔データが見つかりません。")});
  // The large copy was made before the medium one failed.
  EXPECT_TRUE(QFileInfo::exists(grp + QStringLiteral("EDIT_KAO_L.S13")));
  EXPECT_FALSE(QFileInfo::exists(grp + QStringLiteral("EDIT_KAO_M.S13")));
  // The progress window stays open until the program ends.
  EXPECT_NE(FindProgressWindow(), nullptr);
}

// The benchmark's ways to start the editor: the program ends by itself,
// with status 0, once its list is painted with the visible rows' faces, or
// once every face is decoded too.
TEST_F(DemoStart, TheProgramWithAnExitOptionEndsByItself) {
  const std::string runtime = root + "/run";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(runtime)));
  QFile::setPermissions(QString::fromStdString(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  for (const char* option : {"--exit-when-filled", "--exit-when-all-decoded"}) {
    SCOPED_TRACE(option);
    const pid_t editor = ::fork();
    if (editor == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      const std::string program = std::string(KAOCG_BINARY_DIR) + "/app/S13KaoCgEdit";
      ::execl(program.c_str(), program.c_str(), option, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(editor, 0);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 1200 && !ended; ++i) {
      ended = ::waitpid(editor, &status, WNOHANG) == editor;
      if (!ended) QTest::qWait(50);
    }
    if (!ended) {
      ::kill(editor, SIGKILL);
      ::waitpid(editor, &status, 0);
    }
    ASSERT_TRUE(ended) << "the editor did not end by itself";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // It ran the whole load: the first run's copies are there.
    EXPECT_TRUE(QFileInfo::exists(grp + QStringLiteral("EDIT_KAO_S.S13")));
  }
}

// The list is shown before its faces are decoded. A face registered while
// the worker still reads is written (the worker's hold of the archives
// gives way) and its thumbnail is the new picture; closing the editor in
// the middle of the decoding joins the worker and lets the archives go.
TEST_F(DemoStart, RegisteringAndClosingWhileTheFacesAreDecoded) {
  const std::string small = (grp + QStringLiteral("EDIT_KAO_S.S13")).toStdString();
  {
    CS13KaoCgEditApp app;
    ASSERT_TRUE(app.InitInstance(display, windows));
    kaocg_ui::CThumbnailList& thumbnails = kaocg_ui::GetThumbnailList();
    ASSERT_EQ(thumbnails.GetImageCount(), 2699);
    CDIB canvases[3];
    for (int s = 0; s < 3; ++s) {
      const int side = kaocg_func::kFaceGeometry[s].textureSide;
      ASSERT_TRUE(canvases[s].Create(side, side, nullptr, 24));
      canvases[s].Fill(0x3366CC);
    }
    kaocg_func::IFaceStore* faces = app.ListView()->Services().faces;
    // Far enough down that the worker is still reading when it is asked.
    const int slot = 990;
    EXPECT_TRUE(faces->RegisterFace(slot, &canvases[kaocg_func::kFaceLarge], &canvases[kaocg_func::kFaceMedium],
                                    &canvases[kaocg_func::kFaceSmall]));
    ReplaceThumbnail(thumbnails, *faces, app.Messages(), slot);
    const QRgb registered = thumbnails.GetImage(slot).toImage().pixel(30, 30);
    EXPECT_NE(registered & 0xFFFFFF, 0u);
    thumbnails.WaitUntilAllDecoded();
    EXPECT_EQ(thumbnails.GetImage(slot).toImage().pixel(30, 30), registered);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    app.Frame()->close();
  }
  {
    CS13KaoCgEditApp app;
    ASSERT_TRUE(app.InitInstance(display, windows));
    kaocg_ui::GetThumbnailList().DecodeTheRest();
    app.Frame()->close();
  }
  EXPECT_FALSE(kaocg_ui::GetThumbnailList().Decoding());
  // No session is left holding the archive.
  platform::PosixFiles files;
  EXPECT_NE(files.Open(small, platform::kModeRead | platform::kShareExclusive), nullptr);
}

// The window's size, place and maximised state, the selected officer and
// the list's scroll position are stored at the close and come back at the
// next start; a place on no screen comes back inside one.
TEST_F(DemoStart, TheWindowAndTheListComeBackAsTheyWereClosed) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QRect placed;
  int row = 0, scrollX = 0, scrollY = 0;
  {
    CS13KaoCgEditApp app;
    ASSERT_TRUE(app.InitInstance(display, windows));
    CMainFrame* f = app.Frame();
    // Smaller than the screen and against its bottom right corner.
    const QSize size(std::max(f->minimumWidth(), screen.width() - 90), std::max(f->minimumHeight(), screen.height() - 13));
    placed = QRect(screen.right() - size.width() + 1, screen.bottom() - size.height() + 1, size.width(), size.height());
    f->setGeometry(placed);
    QTest::qWait(20);
    ASSERT_EQ(f->geometry(), placed);
    CS13KaoCgEditView* view = app.ListView();
    row = view->ItemCount() - 5;
    view->ShowFoundItem(row);
    QScrollBar* bar = view->verticalScrollBar()->maximum() > 0 ? view->verticalScrollBar() : view->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Scrolled away from the selection, which must not pull it back.
    bar->setValue(bar->maximum() / 3);
    scrollX = view->horizontalScrollBar()->value();
    scrollY = view->verticalScrollBar()->value();
    EXPECT_TRUE(f->close());
  }
  kaocg_ui::GetThumbnailList().Destroy();
  {
    CS13KaoCgEditApp app;
    ASSERT_TRUE(app.InitInstance(display, windows));
    CMainFrame* f = app.Frame();
    EXPECT_EQ(f->geometry(), placed);
    EXPECT_FALSE(f->isMaximized());
    CS13KaoCgEditView* view = app.ListView();
    EXPECT_EQ(view->SelectedRow(), row);
    EXPECT_EQ(view->horizontalScrollBar()->value(), scrollX);
    EXPECT_EQ(view->verticalScrollBar()->value(), scrollY);
    f->showMaximized();
    QTest::qWait(20);
    ASSERT_TRUE(f->isMaximized());
    EXPECT_TRUE(f->close());
  }
  kaocg_ui::GetThumbnailList().Destroy();
  {
    CS13KaoCgEditApp app;
    ASSERT_TRUE(app.InitInstance(display, windows));
    EXPECT_TRUE(app.Frame()->isMaximized());
    // Un-maximised, it goes back to where it was before.
    app.Frame()->showNormal();
    QTest::qWait(20);
    EXPECT_EQ(app.Frame()->geometry(), placed);
    EXPECT_TRUE(app.Frame()->close());
  }
  kaocg_ui::GetThumbnailList().Destroy();
  // A screen that is gone: the place is far off every screen there is.
  ASSERT_TRUE(kaocg::WriteSetting("WINDOW_LEFT", static_cast<std::uint32_t>(-30000)));
  ASSERT_TRUE(kaocg::WriteSetting("WINDOW_TOP", 20000));
  ASSERT_TRUE(kaocg::WriteSetting("WINDOW_MAXIMIZED", 0));
  {
    CS13KaoCgEditApp app;
    ASSERT_TRUE(app.InitInstance(display, windows));
    EXPECT_TRUE(screen.contains(app.Frame()->geometry())) << app.Frame()->geometry().x() << ","
                                                          << app.Frame()->geometry().y();
    EXPECT_EQ(app.Frame()->geometry().size(), placed.size());
  }
}

}  // namespace
