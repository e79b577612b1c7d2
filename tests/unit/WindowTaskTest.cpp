#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "WindowTask.h"
#include "Wnd.h"

namespace {
class TaskWnd : public CWnd {
 public:
  bool Create() {
    return CreateEx(0, RegisterWndClass(0, nullptr, nullptr, nullptr), L"tasks", WS_POPUP, 0, 0, 10, 10, nullptr,
                    nullptr);
  }
  int results = 0;
  DWORD ranOnThread = 0;
};

// Counts its own end, so a test can tell a task that was freed from one that leaked.
struct Witness {
  explicit Witness(int* freed) : freed(freed) {}
  ~Witness() { ++*freed; }
  int* freed;
};

void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// A result for `wnd`, as a worker hands it back: it writes into the window
// object, which heap checking catches should it run after the object is freed.
bool PostResultFromWorker(HWND window, TaskWnd* wnd, int* freed) {
  bool posted = false;
  std::thread([&] {
    auto witness = std::make_shared<Witness>(freed);
    posted = PostTask(window, [wnd, witness] {
      ++wnd->results;
      wnd->ranOnThread = GetCurrentThreadId();
    });
  }).join();
  return posted;
}
}  // namespace

TEST(WindowTask, WorkerResultRunsOnTheWindowsThreadAndIsFreed) {
  TaskWnd wnd;
  ASSERT_TRUE(wnd.Create());
  int freed = 0;
  ASSERT_TRUE(PostResultFromWorker(wnd.GetSafeHwnd(), &wnd, &freed));
  EXPECT_EQ(0, wnd.results) << "a task runs only when the window's thread takes it";
  PumpPending();
  EXPECT_EQ(1, wnd.results);
  EXPECT_EQ(GetCurrentThreadId(), wnd.ranOnThread);
  EXPECT_EQ(1, freed);
  EXPECT_FALSE(PostTask(nullptr, [] {}));
  wnd.DestroyWindow();
}

TEST(WindowTask, ResultForAWindowThatIsGoneIsFreedWithoutRunning) {
  enum class Ending { kGoneBeforePost, kDestroyedWithTasksQueued, kObjectDeletedWithTasksQueued };
  for (const Ending ending :
       {Ending::kGoneBeforePost, Ending::kDestroyedWithTasksQueued, Ending::kObjectDeletedWithTasksQueued}) {
    SCOPED_TRACE(static_cast<int>(ending));
    auto* wnd = new TaskWnd;
    ASSERT_TRUE(wnd->Create());
    const HWND window = wnd->GetSafeHwnd();
    int freed = 0;
    bool posted = false;
    switch (ending) {
      case Ending::kGoneBeforePost:
        wnd->DestroyWindow();
        delete wnd;
        posted = PostResultFromWorker(window, nullptr, &freed);  // would fault if it ran
        break;
      case Ending::kDestroyedWithTasksQueued:
        posted = PostResultFromWorker(window, wnd, &freed) && PostResultFromWorker(window, wnd, &freed);
        wnd->DestroyWindow();
        delete wnd;
        break;
      case Ending::kObjectDeletedWithTasksQueued:
        posted = PostResultFromWorker(window, wnd, &freed) && PostResultFromWorker(window, wnd, &freed);
        delete wnd;  // the object goes while its window still exists
        break;
    }
    EXPECT_EQ(ending != Ending::kGoneBeforePost, posted);
    PumpPending();  // would run a leftover task on the freed object
    EXPECT_EQ(ending == Ending::kGoneBeforePost ? 1 : 2, freed) << "every task is freed, none leaks";
    EXPECT_FALSE(IsWindow(window));
  }
}

// Any program may post the registered message: what it carries is run or
// freed only when it is a task of ours, and a task runs once.
TEST(WindowTask, AMessageThatCarriesNoTaskOfOursIsIgnored) {
  TaskWnd wnd;
  ASSERT_TRUE(wnd.Create());
  const HWND window = wnd.GetSafeHwnd();
  int freed = 0;
  ASSERT_TRUE(PostResultFromWorker(window, &wnd, &freed));
  MSG posted{};
  ASSERT_TRUE(PeekMessageW(&posted, window, WindowTaskMessage(), WindowTaskMessage(), PM_NOREMOVE));
  alignas(8) static unsigned char notATask[64] = {};
  PostMessageW(window, WindowTaskMessage(), 0, reinterpret_cast<LPARAM>(notATask));
  PostMessageW(window, WindowTaskMessage(), 0, 0x1234);
  PumpPending();
  // The same task handed in again, as a replayed message would.
  PostMessageW(window, WindowTaskMessage(), 0, posted.lParam);
  PumpPending();
  EXPECT_EQ(1, wnd.results);
  EXPECT_EQ(1, freed);
  wnd.DestroyWindow();
}

// A worker may post while the window is in its last message: after the
// queue has been emptied and before the handle ends, the system would
// take the post and then discard it with the task still allocated.
TEST(WindowTask, PostDuringTheWindowsEndIsRefusedAndFreed) {
  struct EndingWnd : TaskWnd {
    HWND handle = nullptr;
    int* freed = nullptr;
    bool posted = true;
    bool stillAWindow = false;
    void PostNcDestroy() override {
      stillAWindow = IsWindow(handle) != FALSE;
      posted = PostResultFromWorker(handle, nullptr, freed);  // would fault if it ran
    }
  };
  EndingWnd wnd;
  ASSERT_TRUE(wnd.Create());
  int freed = 0;
  wnd.handle = wnd.GetSafeHwnd();
  wnd.freed = &freed;
  wnd.DestroyWindow();
  EXPECT_TRUE(wnd.stillAWindow) << "the post must come while the handle can still take it";
  EXPECT_FALSE(wnd.posted);
  EXPECT_EQ(1, freed) << "the refused task is freed at once";
  PumpPending();

  // A later window may get the same handle value; tasks reach it again.
  TaskWnd next;
  ASSERT_TRUE(next.Create());
  int freedNext = 0;
  EXPECT_TRUE(PostResultFromWorker(next.GetSafeHwnd(), &next, &freedNext));
  PumpPending();
  EXPECT_EQ(1, next.results);
  next.DestroyWindow();
}
