/*
 * Starts a bare program up to its first frame. GDI+ is started first and shut down last. In
 * between, the face PNG is decoded from the resources, a popup window is made at the face's size
 * in the middle of the screen, and the face is composed onto it and shown. Each step is marked in
 * the start times, which are written out before the callback and the message loop run. The loop
 * ends when FaceWnd's window is destroyed.
 */
#include "BareWindow.h"

#include <objbase.h>
#include <gdiplus.h>

#include <cstdio>
#include <span>
#include <string>

#include "LayeredSkin.h"
#include "SkinImage.h"
#include "StartTimes.h"
#include "Wnd.h"
#include "skin_ids.h"

namespace {
class FaceWnd : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Posting quit makes GetMessageW in RunBareFace return 0, so destroying the face, as after the
    // bench's WM_CLOSE, ends the loop and the program.
    if (message == WM_DESTROY) PostQuitMessage(0);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The same step times the client logs, on one line of "<title>.times" in
// the current folder, for the bench to set beside the client's. Written
// after the first frame, so it costs the measured start nothing.
void WriteStartTimes(const wchar_t* title) {
  const std::wstring line = L"start: ms since the process was created: " + FormatStartTimes(StartTimes()) + L"\r\n";
  if (FILE* file = _wfopen((std::wstring(title) + L".times").c_str(), L"wb")) {
    for (wchar_t c : line) std::fputc(static_cast<char>(c), file);  // names and figures are ASCII
    std::fclose(file);
  }
}
}  // namespace

int RunBareFace(const wchar_t* title, const std::function<void(HWND face)>& afterFirstFrame) {
  MarkStart(StartTimeMark::kEntry);
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 1;
  MarkStart(StartTimeMark::kGraphicsStarted);
  // Stays 1 unless the face was composed, shown and its message loop has ended.
  int result = 1;
  {
    // These live in an inner scope so that they are destroyed before GdiplusShutdown below.
    SkinImage face;
    FaceWnd window;
    LayeredSkin layered;
    if (LoadPngResource(IDP_MAIN_FACE, face)) {
      MarkStart(StartTimeMark::kFaceDecoded);
      const std::wstring windowClass = window.RegisterWndClass(0, LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr);
      const int w = face.Width();
      const int h = face.Height();
      // Centred on the primary screen: a face 1000 wide on a 1920 screen gives x = (1920 - 1000) /
      // 2 = 460.
      const bool made = window.CreateEx(0, windowClass, title, WS_POPUP, (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                                        (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, nullptr);
      if (made) MarkStart(StartTimeMark::kWindowMade);
      // An empty span of buttons, so only the face itself is composed.
      if (made && layered.Update(window.m_hWnd, face, std::span<const SkinButton>())) {
        MarkStart(StartTimeMark::kFaceComposed);
        ShowWindow(window.m_hWnd, SW_SHOW);
        MarkStart(StartTimeMark::kFirstFrame);
        WriteStartTimes(title);
        // The callback runs only after the times are written, so its work adds nothing to them.
        if (afterFirstFrame) afterFirstFrame(window.m_hWnd);
        MSG msg;
        // GetMessageW returns -1 on failure, so the loop stops on that as well as on the quit
        // message.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
        result = 0;
      }
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return result;
}
