#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Unpacks the plugin package (UnpackPluginPackage) on a thread of its own,
// which can take seconds, and then has `done` run on the thread of
// `window` (PostTask). Nobody waits for the thread: it holds only copies,
// and when the window is gone by then, `done` is dropped unrun. False (and
// nothing posted) when no thread could be started.
bool UnpackPluginInBackground(const std::wstring& exeFolder, HWND window, std::function<void()> done);
