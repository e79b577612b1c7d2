#include "ScreenCapture.h"

#include "HostProgram.h"

#include <cstdlib>
#include <cstring>

std::uint32_t ScreenPixels::At(int x, int y) const {
  const int width = area.right - area.left;
  return pixels[(y - area.top) * width + (x - area.left)];
}

ScreenPixels CaptureScreen(const RECT& area) {
  ScreenPixels shot;
  shot.area = area;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return shot;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    shot.pixels.resize(static_cast<size_t>(width) * height);
    std::memcpy(shot.pixels.data(), bits, shot.pixels.size() * sizeof(std::uint32_t));
    for (auto& p : shot.pixels) p &= 0x00FFFFFF;
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return shot;
}

void SaveScreenshot(const std::wstring& name) {
  const wchar_t* folder = _wgetenv(L"QE_SCREENSHOT_DIR");
  if (!folder || !*folder) return;
  // The variable holds a host path; Wine shows it as a path on drive Z:.
  std::wstring target = std::wstring(folder) + L"/" + name + L".png";
  if (target[0] != L'/') target = HostPath(target);
  // A host program is not waited for reliably: its file is waited for instead,
  // so an older file of that name must go first.
  std::wstring windowsPath = L"Z:" + target;
  for (auto& c : windowsPath) c = c == L'/' ? L'\\' : c;
  DeleteFileW(windowsPath.c_str());
  // Wine starts a host program as it is; ImageMagick reads the X display.
  std::wstring commandLine = L"/usr/bin/import -window root \"" + target + L"\"";
  if (!RunHostProgram(commandLine, 20000)) return;
  // Written once it exists and its size holds still.
  LONGLONG lastSize = -1;
  for (int i = 0; i < 200; ++i) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(windowsPath.c_str(), GetFileExInfoStandard, &data)) {
      const LONGLONG size = (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      if (size > 0 && size == lastSize) return;
      lastSize = size;
    }
    Sleep(100);
  }
}

void ShowForScreenshot(std::initializer_list<HWND> windows, const std::wstring& name) {
  const wchar_t* folder = _wgetenv(L"QE_SCREENSHOT_DIR");
  if (!folder || !*folder) return;
  for (HWND hwnd : windows) {
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    UpdateWindow(hwnd);
  }
  const ULONGLONG end = GetTickCount64() + 400;
  while (GetTickCount64() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(20);
  }
  SaveScreenshot(name);
}
