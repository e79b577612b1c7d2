#include "WindowTask.h"

#include <memory>

namespace {
using Task = std::function<void()>;
}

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
  if (!PostMessageW(window, WindowTaskMessage(), 0, reinterpret_cast<LPARAM>(owned.get()))) return false;
  owned.release();  // the window's queue owns it now
  return true;
}

void RunWindowTask(LPARAM task) {
  const std::unique_ptr<Task> owned(reinterpret_cast<Task*>(task));
  if (owned && *owned) (*owned)();
}

void DropWindowTask(LPARAM task) { delete reinterpret_cast<Task*>(task); }

void DropWindowTasks(HWND window) {
  const UINT message = WindowTaskMessage();
  MSG msg;
  // Posted messages of a window are queued on its thread, which is this one.
  while (PeekMessageW(&msg, window, message, message, PM_REMOVE | PM_NOYIELD))
    DropWindowTask(msg.lParam);
}
