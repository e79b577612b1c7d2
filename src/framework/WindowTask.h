#pragma once

#include <windows.h>

#include <functional>

// The one way a worker thread hands work back to a window's thread: the
// task is posted to the window and run there by the framework's window
// procedure (every CWnd window gets it), so it may touch the window's
// state. A task whose window is gone is freed without being run: at once
// when the post fails, at the window's WM_NCDESTROY for those still
// queued, and at once for any posted after that. The message may come from any program: what it carries counts
// only when it is a task posted here and not yet run. Any thread; false
// when the task was dropped.
bool PostTask(HWND window, std::function<void()> task);

// The registered message that carries a posted task (lParam: the task).
UINT WindowTaskMessage();

// For the framework's window procedure: runs and frees a task taken off
// the queue (WindowTaskMessage), and frees one unrun.
void RunWindowTask(LPARAM task);
void DropWindowTask(LPARAM task);
// A window of ours begins: tasks may be posted to its handle.
void OpenWindowTasks(HWND window);
// A window of ours is being destroyed: tasks posted from now on are
// refused, and those still queued are freed unrun. Between this and the
// handle's end the system would accept a post and then discard it unfreed.
void CloseWindowTasks(HWND window);
// Frees, unrun, the tasks queued for a window of this thread.
void DropWindowTasks(HWND window);
