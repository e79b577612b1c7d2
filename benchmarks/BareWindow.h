#pragma once

#include <windows.h>

#include <functional>

// The part the bare programs of startup_bench share: the client's main face
// (the same PNG from the same resources, at its size, centred) on a layered
// window, shown, then `afterFirstFrame` with that window, then the message
// loop until the window is closed. GDI+ is started and shut down here.
// The program's exit code: 0, or 1 when the face could not be shown.
int RunBareFace(const wchar_t* title, const std::function<void(HWND face)>& afterFirstFrame);
