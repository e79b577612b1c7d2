#include <gtest/gtest.h>

#include <string>

#include "DisplayScale.h"
#include "Dpi.h"

// The manifest is what makes the system hand the client real pixels on a
// scaled display: per-monitor v2 where the system has it, then per-monitor,
// then system-aware on Windows 7 ("true" of "true/pm").
TEST(Manifest, DeclaresPerMonitorAwarenessWithTheSystemAwareFallback) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_TRUE(info);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, info)));
  ASSERT_TRUE(bytes);
  const std::string manifest(bytes, SizeofResource(module, info));
  const auto settings = manifest.find("<windowsSettings>");
  const auto settingsEnd = manifest.find("</windowsSettings>");
  ASSERT_NE(settings, std::string::npos);
  ASSERT_NE(settingsEnd, std::string::npos);
  const auto application = manifest.rfind("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">", settings);
  ASSERT_NE(application, std::string::npos) << "windowsSettings must sit in the asm.v3 application element";
  const std::string block = manifest.substr(settings, settingsEnd - settings);
  EXPECT_NE(block.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                       "PerMonitorV2, PerMonitor</dpiAwareness>"),
            std::string::npos);
  EXPECT_NE(block.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">"
                       "true/pm</dpiAware>"),
            std::string::npos);
}

TEST(ScaledDisplay, WindowsAndMonitorsReportTheDisplaysDpi) {
  REQUIRE_SCALED_DISPLAY();
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  EXPECT_EQ(WindowDpi(window), ExpectedDpi());
  EXPECT_EQ(MonitorDpi(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY)), ExpectedDpi());
  // The work area is in real pixels: the whole virtual screen here.
  const RECT work = MonitorWorkAreaOf(window);
  EXPECT_EQ(work.right - work.left, GetSystemMetrics(SM_CXSCREEN));
  DestroyWindow(window);
}
