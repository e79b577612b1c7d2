#include "WindowTask.h"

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

void Remember(Task* task) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_pending.insert(task);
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
  try {
    Remember(owned.get());
  } catch (const std::exception&) {
    return false;
  }
  const LPARAM posted = reinterpret_cast<LPARAM>(owned.release());  // the window's queue owns it now
  if (PostMessageW(window, WindowTaskMessage(), 0, posted)) return true;
  Claim(posted);  // freed here
  return false;
}

void RunWindowTask(LPARAM task) {
  const std::unique_ptr<Task> owned = Claim(task);
  if (owned && *owned) (*owned)();
}

void DropWindowTask(LPARAM task) { Claim(task); }

void DropWindowTasks(HWND window) {
  const UINT message = WindowTaskMessage();
  MSG msg;
  // Posted messages of a window are queued on its thread, which is this one.
  while (PeekMessageW(&msg, window, message, message, PM_REMOVE | PM_NOYIELD))
    DropWindowTask(msg.lParam);
}
