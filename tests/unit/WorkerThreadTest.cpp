// The worker type: a body that waits is stopped and joined; a thread is
// never lost, except one left behind by name, which keeps what it owns.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>

#include "WorkerThread.h"

namespace {
// Opens the worker's thread, to see from outside when it has ended.
HANDLE OpenWorker(const WorkerThread& worker) { return OpenThread(SYNCHRONIZE, FALSE, worker.ThreadId()); }
bool Ended(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }
}  // namespace

TEST(WorkerThread, StopCancelsAWaitingBodyAndJoinsIt) {
  std::atomic<int> stage{0};
  WorkerThread worker;
  ASSERT_TRUE(worker.Start([&stage](const StopRequest& stop) {
    stage = 1;
    WaitForSingleObject(stop.Event(), INFINITE);  // the body's own wait, on the stop event
    Sleep(50);                                    // a slow finish must be waited for too
    stage = 2;
  }));
  EXPECT_FALSE(worker.Start([](const StopRequest&) {}));  // one thread at a time
  while (stage.load() == 0) Sleep(1);
  HANDLE thread = OpenWorker(worker);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(worker.Busy());
  worker.Stop();
  EXPECT_EQ(stage.load(), 2);
  EXPECT_TRUE(Ended(thread));
  EXPECT_FALSE(worker.Started());
  EXPECT_EQ(worker.ThreadId(), 0u);
  CloseHandle(thread);

  // Stopped, it starts again with a fresh request.
  std::atomic<int> asked{-1};
  ASSERT_TRUE(worker.Start([&asked](const StopRequest& stop) { asked = stop.Requested() ? 1 : 0; }));
  while (asked.load() < 0) Sleep(1);
  worker.Stop();
  EXPECT_EQ(asked.load(), 0);
}

TEST(WorkerThread, StopAfterTheBodyEndedAndStoppingTwice) {
  WorkerThread worker;
  worker.Stop();  // nothing held: nothing happens
  ASSERT_TRUE(worker.Start([](const StopRequest&) {}));
  HANDLE thread = OpenWorker(worker);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(worker.Started());  // ended, still held until stopped
  EXPECT_FALSE(worker.Busy());
  EXPECT_TRUE(worker.StopWithin(0));
  EXPECT_FALSE(worker.Started());
  worker.Stop();
  CloseHandle(thread);
}

TEST(WorkerThread, DestructionStopsTheBody) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  HANDLE thread = nullptr;
  {
    WorkerThread worker;
    ASSERT_TRUE(worker.Start([finished](const StopRequest& stop) {
      while (!stop.WaitFor(5)) {
      }
      *finished = true;
    }));
    thread = OpenWorker(worker);
  }
  EXPECT_TRUE(finished->load());
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(Ended(thread));
  CloseHandle(thread);
}

TEST(WorkerThread, ALeftBehindThreadKeepsWhatItOwnsUntilItEnds) {
  HANDLE blocker = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // a call that ignores the stop request
  auto owned = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owned;
  HANDLE thread = nullptr;
  {
    WorkerThread worker;
    ASSERT_TRUE(worker.Start([owned = std::move(owned), blocker](const StopRequest& stop) {
      WaitForSingleObject(blocker, INFINITE);
      // The request is still readable: the event belongs to the thread too.
      if (stop.Requested()) *owned = 8;
    }));
    thread = OpenWorker(worker);
    EXPECT_FALSE(worker.StopWithin(50));  // blocked: not joined, still held
    EXPECT_TRUE(worker.Started());
    worker.LeaveBehind();
    EXPECT_FALSE(worker.Started());
  }  // no wait here: the worker holds nothing
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(Ended(thread));
  {
    const std::shared_ptr<int> stillThere = watch.lock();
    ASSERT_TRUE(stillThere);
    EXPECT_EQ(*stillThere, 7);
  }
  SetEvent(blocker);
  ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(watch.expired());  // the thread let go of what it owned as it ended
  CloseHandle(thread);
  CloseHandle(blocker);
}
