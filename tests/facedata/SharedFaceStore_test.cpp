// The faces as the window thread and the thumbnail worker share them: one
// session for a run and the reads beside it, closed by a write and by the
// end of the run, and no two calls inside the store at once.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "facedata/SharedFaceStore.h"
#include "import/DIB.h"

namespace {

using kaocg_func::CSharedFaceStore;
using kaocg_func::IFaceReader;
using kaocg_func::IFaceStore;

// Counts what reaches it and notices two calls inside it at once.
class CountingStore final : public IFaceStore {
 public:
  class Session final : public IFaceReader {
   public:
    explicit Session(CountingStore& s) : s_(s) { ++s_.sessionsOpened; }
    ~Session() override { ++s_.sessionsClosed; }
    bool ReadFace(int, CDIB*) override {
      Inside in(s_);
      ++s_.sessionReads;
      return true;
    }

   private:
    CountingStore& s_;
  };

  bool ReadFace(int, CDIB*, bool) override {
    Inside in(*this);
    ++singleReads;
    return true;
  }
  bool WriteFace(int, CDIB*) override {
    Inside in(*this);
    // A write while a session is open would meet its exclusive open.
    if (sessionsOpened != sessionsClosed) ++writesBesideSession;
    ++writes;
    return true;
  }
  std::unique_ptr<IFaceReader> BeginReads() override { return std::make_unique<Session>(*this); }

  std::atomic<int> singleReads{0}, sessionReads{0}, writes{0}, writesBesideSession{0};
  std::atomic<int> sessionsOpened{0}, sessionsClosed{0};
  std::atomic<int> overlaps{0};

 private:
  struct Inside {
    explicit Inside(CountingStore& s) : s_(s) {
      if (s_.inside_.fetch_add(1) != 0) ++s_.overlaps;
      std::this_thread::yield();
    }
    ~Inside() { s_.inside_.fetch_sub(1); }
    CountingStore& s_;
  };
  std::atomic<int> inside_{0};
};

TEST(SharedFaceStore, AWriteClosesTheRunsSessionAndTheRunsEndClosesIt) {
  CountingStore inner;
  CSharedFaceStore shared(inner);
  CDIB dib;
  {
    std::unique_ptr<IFaceReader> run = shared.BeginReads();
    EXPECT_FALSE(shared.SessionOpen());  // opened by the first read
    EXPECT_TRUE(run->ReadFace(2203, &dib));
    EXPECT_TRUE(run->ReadFace(2204, &dib));
    EXPECT_EQ(inner.sessionsOpened, 1);
    // A read with the header beside the run goes through its session; one
    // without closes it and reads alone.
    EXPECT_TRUE(shared.ReadFace(3304, &dib, true));
    EXPECT_EQ(inner.sessionReads, 3);
    EXPECT_EQ(inner.singleReads, 0);
    EXPECT_TRUE(shared.ReadFace(1, &dib, false));
    EXPECT_EQ(inner.singleReads, 1);
    EXPECT_FALSE(shared.SessionOpen());
    EXPECT_TRUE(run->ReadFace(2205, &dib));
    EXPECT_EQ(inner.sessionsOpened, 2);

    // A write needs the archive to itself: the session goes first, and the
    // run's next read opens a new one, which sees what was written.
    EXPECT_TRUE(shared.WriteFace(2205, &dib));
    EXPECT_EQ(inner.writesBesideSession, 0);
    EXPECT_FALSE(shared.SessionOpen());
    EXPECT_TRUE(shared.RegisterFace(3, &dib, &dib, &dib));
    EXPECT_EQ(inner.writesBesideSession, 0);
    EXPECT_TRUE(run->ReadFace(2205, &dib));
    EXPECT_EQ(inner.sessionsOpened, 3);
    // Work that opens the archives itself (a face pack) runs as a write:
    // the run's session is closed before it, and its answer comes back.
    bool sessionClosed = false;
    EXPECT_FALSE(shared.RunExclusively([&] {
      sessionClosed = inner.sessionsClosed == inner.sessionsOpened.load();
      return false;
    }));
    EXPECT_TRUE(sessionClosed);
    EXPECT_TRUE(run->ReadFace(2205, &dib));
    EXPECT_EQ(inner.sessionsOpened, 4);
  }
  // The run is over: no archive stays held.
  EXPECT_FALSE(shared.SessionOpen());
  EXPECT_EQ(inner.sessionsClosed, inner.sessionsOpened.load());
  // Outside a run every read is a single one.
  EXPECT_TRUE(shared.ReadFace(3304, &dib, true));
  EXPECT_EQ(inner.singleReads, 2);
}

TEST(SharedFaceStore, AWorkerRunAndTheWindowThreadsWritesNeverMeet) {
  CountingStore inner;
  CSharedFaceStore shared(inner);
  std::thread worker([&] {
    std::unique_ptr<IFaceReader> run = shared.BeginReads();
    CDIB dib;
    for (int i = 0; i < 2000; ++i) run->ReadFace(2203 + i % 1100, &dib);
  });
  CDIB dib;
  for (int i = 0; i < 200; ++i) {
    if (i % 3 == 0)
      shared.RegisterFace(i, &dib, &dib, &dib);
    else
      shared.ReadFace(2203 + i, &dib, i % 2 == 0);
  }
  worker.join();
  EXPECT_EQ(inner.overlaps, 0);
  EXPECT_EQ(inner.writesBesideSession, 0);
  EXPECT_EQ(inner.sessionReads + inner.singleReads, 2000 + 200 - 67);
  EXPECT_EQ(inner.sessionsClosed, inner.sessionsOpened.load());
}

}  // namespace
