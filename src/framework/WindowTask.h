#pragma once

#include <windows.h>

#include <functional>

// The one way a worker thread hands work back to a window's thread: the
// task is posted to the window and run there by the framework's window
// procedure (every CWnd window gets it), so it may touch the window's
// state. A task whose window is gone is freed without being run: at once
// when the post fails, and at the window's WM_NCDESTROY for those still
// queued. The message may come from any program: what it carries counts
// only when it is a task posted here and not yet run. Any thread; false
// when the task was dropped.
bool PostTask(HWND window, std::function<void()> task);

// The registered message that carries a posted task (lParam: the task).
UINT WindowTaskMessage();

// For the framework's window procedure: runs and frees a task taken off
// the queue (WindowTaskMessage), frees one unrun, and frees, unrun, every
// task still queued for a window being destroyed.
void RunWindowTask(LPARAM task);
void DropWindowTask(LPARAM task);
void DropWindowTasks(HWND window);
