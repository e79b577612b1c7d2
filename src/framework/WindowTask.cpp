#include "WindowTask.h"

#include <iterator>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace {
using Task = std::function<void()>;

// The tasks posted and not yet run or dropped. A registered message can be
// posted by any program, so a message's lParam counts as a task only when
// it is one of ours.
std::mutex g_lock;
std::unordered_set<Task*> g_pending;
// Windows being destroyed whose handles may still take a post. An entry
// goes when its handle is found invalid (a post would fail by itself) or
// when a window of ours begins on the same handle value.
std::unordered_set<HWND> g_closing;

void ForgetEndedWindows() {
  for (auto it = g_closing.begin(); it != g_closing.end();)
    it = IsWindow(*it) ? std::next(it) : g_closing.erase(it);
}

// Takes `task` out of the pending set; null when it is not ours (or was
// taken already).
std::unique_ptr<Task> Claim(LPARAM task) {
  Task* const candidate = reinterpret_cast<Task*>(task);
  std::lock_guard<std::mutex> hold(g_lock);
  return g_pending.erase(candidate) ? std::unique_ptr<Task>(candidate) : nullptr;
}
}  // namespace

UINT WindowTaskMessage() {
  static const UINT message = RegisterWindowMessageW(L"QeWindowTask");
  return message;
}

bool PostTask(HWND window, std::function<void()> task) {
  if (!window || !task) return false;
  std::unique_ptr<Task> owned;
  try {
    owned = std::make_unique<Task>(std::move(task));
  } catch (const std::exception&) {
    return false;
  }
  const UINT message = WindowTaskMessage();
  // Held across the post, so that a window being closed either finds the
  // task in its queue or the task finds the window closing.
  std::unique_lock<std::mutex> hold(g_lock);
  if (g_closing.count(window)) return false;
  try {
    g_pending.insert(owned.get());
  } catch (const std::exception&) {
    return false;
  }
  Task* const posted = owned.release();  // the window's queue owns it now
  if (PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(posted))) return true;
  g_pending.erase(posted);
  hold.unlock();
  delete posted;
  return false;
}

void RunWindowTask(LPARAM task) {
  const std::unique_ptr<Task> owned = Claim(task);
  if (owned && *owned) (*owned)();
}

void DropWindowTask(LPARAM task) { Claim(task); }

void OpenWindowTasks(HWND window) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_closing.erase(window);
}

void CloseWindowTasks(HWND window) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    ForgetEndedWindows();
    try {
      g_closing.insert(window);
    } catch (const std::exception&) {
      // Without room to remember it, a late post may still be lost; the
      // queued ones are freed below all the same.
    }
  }
  DropWindowTasks(window);
}

void DropWindowTasks(HWND window) {
  const UINT message = WindowTaskMessage();
  MSG msg;
  // Posted messages of a window are queued on its thread, which is this one.
  while (PeekMessageW(&msg, window, message, message, PM_REMOVE | PM_NOYIELD))
    DropWindowTask(msg.lParam);
}
