#pragma once

#include <windows.h>

#include <string>

// Unpacks the plugin package (UnpackPluginPackage) on a thread of its own,
// which can take seconds, and then posts `message` to `notify`. Nobody
// waits for the thread: it holds only copies, and a window that is gone
// by then simply gets nothing. False (and nothing posted) when no thread
// could be started.
bool UnpackPluginInBackground(const std::wstring& exeFolder, HWND notify, UINT message);
