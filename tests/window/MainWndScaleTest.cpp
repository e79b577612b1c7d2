// The main window on a scaled display: its size, place, buttons and page
// area follow the display's DPI, and it re-lays itself out when told that
// its DPI changed. The same tests run on the ordinary display and in the
// scaled prefixes tests/CMakeLists.txt sets up (qe_add_dpi_test).
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "DisplayScale.h"
#include "GdiplusTest.h"
#include "MainWindowFixture.h"
#include "MainWnd.h"
#include "MessageBoxAnswerer.h"
#include "RecordingBrowser.h"
#include "SkinImage.h"
#include "TempFolder.h"
#include "TestBrowser.h"
#include "Deployment.h"
#include "WebDlg.h"

namespace {
POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
SIZE SizeOf(const RECT& r) { return {r.right - r.left, r.bottom - r.top}; }

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

testing::AssertionResult SameRect(const RECT& actual, const RECT& expected) {
  if (EqualRect(&actual, &expected)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "{" << actual.left << ", " << actual.top << ", " << actual.right << ", "
                                     << actual.bottom << "}, expected {" << expected.left << ", " << expected.top
                                     << ", " << expected.right << ", " << expected.bottom << "}";
}

// The displays these tests run on, and what the window does on each: the
// ordinary test display and the scaled ones have no task bar, two more a
// task bar of 40 rows.
struct Display {
  int dpi, width, height, taskbar;
  int layoutDpi;  // the display's, or the fitted one where the face does not fit
  SIZE size;
  RECT opened;  // centred on the screen at 96 DPI, on the work area when scaled
  // Where a WM_DPICHANGED to 192 and one to 144 leave the window, with the
  // suggestions kTo192 and kTo144 below, and at which DPI.
  int dpiAfter192;
  RECT after192;
  int dpiAfter144;
  RECT after144;
};
constexpr RECT kTo192{100, 50, 2364, 1494};  // 2264 x 1444
constexpr RECT kTo144{200, 100, 1898, 1183};  // 1698 x 1083
constexpr Display kDisplays[] = {
    // The ordinary display: 1x; a 1.5x or 2x face would not fit its 1080 rows.
    {96, 1920, 1080, 0, 96, {1132, 722}, {394, 179, 1526, 901}, 143, {100, 5, 1786, 1080}, 143, {200, 5, 1886, 1080}},
    // A 1080p screen at 150 %: fitted to 143 DPI (1.5x art scaled down).
    {144, 1920, 1080, 0, 143, {1686, 1075}, {117, 2, 1803, 1077}, 143, {100, 5, 1786, 1080}, 143,
     {200, 5, 1886, 1080}},
    {144, 2560, 1440, 0, 144, {1698, 1083}, {431, 178, 2129, 1261}, 191, {100, 4, 2352, 1440}, 144, kTo144},
    {192, 3840, 2160, 0, 192, {2264, 1444}, {788, 358, 3052, 1802}, 192, kTo192, 144, kTo144},
    // A task bar: at 96 DPI still centred on the whole screen; the scales it
    // is fitted to come from the 1040 rows above it.
    {96, 1920, 1080, 40, 96, {1132, 722}, {394, 179, 1526, 901}, 138, {100, 2, 1727, 1040}, 138,
     {200, 2, 1827, 1040}},
    {144, 1920, 1080, 40, 138, {1627, 1038}, {146, 1, 1773, 1039}, 138, {100, 2, 1727, 1040}, 138,
     {200, 2, 1827, 1040}},
};

const Display* ThisDisplay() {
  const int dpi = SystemDpi();
  for (const Display& d : kDisplays) {
    if (d.dpi == dpi && d.width == GetSystemMetrics(SM_CXSCREEN) && d.height == GetSystemMetrics(SM_CYSCREEN) &&
        d.taskbar == TaskbarRows())
      return &d;
  }
  return nullptr;
}

class MainWindowScaled : public MainWindowFixture {
 protected:
  void SetUp() override {
    if (ExpectedDpi() != 0) {
      ASSERT_EQ(SystemDpi(), ExpectedDpi()) << "the display does not have the DPI";
    }
    REQUIRE_EXPECTED_TASKBAR();
    display = ThisDisplay();
    ASSERT_NE(display, nullptr) << "no expectations for a display of " << SystemDpi() << " DPI, "
                                << GetSystemMetrics(SM_CXSCREEN) << "x" << GetSystemMetrics(SM_CYSCREEN)
                                << " with a task bar of " << TaskbarRows();
    MainWindowFixture::SetUp();
  }

  CMainWnd& Open() {
    window = std::make_unique<CMainWnd>(session, -1);
    EXPECT_NE(window->m_hWnd, nullptr);
    ShowWindow(window->m_hWnd, SW_SHOW);
    UpdateWindow(window->m_hWnd);
    Pump();
    return *window;
  }

  // Mouse messages as the system posts them, at a point of the window.
  void Post(UINT message, WPARAM keys, POINT p) {
    PostMessageW(window->m_hWnd, message, keys, MAKELPARAM(p.x, p.y));
    Pump();
  }
  void Hover(POINT p) { Post(WM_MOUSEMOVE, 0, p); }
  void Click(POINT p) {
    Post(WM_MOUSEMOVE, 0, p);
    Post(WM_LBUTTONDOWN, MK_LBUTTON, p);
    Post(WM_LBUTTONUP, 0, p);
  }

  // The window's rectangle, the face's size, and the page area's rectangle
  // in the window's coordinates.
  void ExpectLaidOutAt(int dpi, const RECT& place) {
    SCOPED_TRACE(testing::Message() << "laid out at " << dpi << " DPI");
    CMainWnd& w = *window;
    EXPECT_EQ(w.Dpi(), dpi);
    RECT r{};
    GetWindowRect(w.m_hWnd, &r);
    EXPECT_TRUE(SameRect(r, place));
    EXPECT_EQ(w.Face().Width(), place.right - place.left);
    EXPECT_EQ(w.Face().Height(), place.bottom - place.top);
    const MainButtonRects buttons = MainButtonLayout(dpi);
    for (int b = 0; b < kMainButtons; ++b) EXPECT_TRUE(SameRect(w.Buttons()[b].rect, buttons[b])) << b;
    EXPECT_TRUE(SameRect(session.PageRect(), MainPageRect(dpi)));
    ASSERT_NE(w.PageArea(), nullptr);
    RECT page{};
    GetWindowRect(w.PageArea()->m_hWnd, &page);
    OffsetRect(&page, -r.left, -r.top);
    EXPECT_TRUE(SameRect(page, MainPageRect(dpi)));
  }

  const Display* display = nullptr;
};
}  // namespace

TEST_F(MainWindowScaled, OpensAtTheDisplaysScaleCentredAndWithinTheWorkArea) {
  CMainWnd& w = Open();
  const RECT work = MonitorWorkAreaOf(w.m_hWnd);
  EXPECT_EQ(SizeOf(work).cx, display->width);
  EXPECT_EQ(SizeOf(work).cy, display->height - display->taskbar);
  ASSERT_EQ(SizeOf(display->opened).cx, display->size.cx);
  ASSERT_EQ(SizeOf(display->opened).cy, display->size.cy);
  ExpectLaidOutAt(display->layoutDpi, display->opened);
  EXPECT_LE(display->size.cx, SizeOfRect(work).cx);
  EXPECT_LE(display->size.cy, SizeOfRect(work).cy);
}

TEST_F(MainWindowScaled, ButtonsAnswerAtTheirScaledRectangles) {
  CMainWnd& w = Open();
  const MainButtonRects scaled = MainButtonLayout(display->layoutDpi);
  const MainButtonRects at96 = MainButtonLayout(kBaseDpi);
  for (int b = 0; b < kBtnSpare; ++b) {
    SCOPED_TRACE(b);
    Hover(Centre(scaled[b]));
    for (int i = 0; i < kMainButtons; ++i) EXPECT_EQ(w.Buttons()[i].state, i == b ? 1 : 0) << i;
    // Where the button stands on a 1x face, nothing answers on a larger one.
    if (display->layoutDpi >= 120) {
      Hover(Centre(at96[b]));
      EXPECT_EQ(w.Buttons()[b].state, 0);
    }
  }

  // Each kind of button acts when clicked at its scaled centre.
  {
    MessageBoxAnswerer answerer(IDCANCEL);
    Click(Centre(scaled[kBtnClose]));
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].owner, w.m_hWnd);
    EXPECT_TRUE(IsWindowVisible(w.m_hWnd));
  }
  {
    RecordingBrowser browser;
    ASSERT_TRUE(browser.Ready());
    Click(Centre(scaled[kBtnForum]));
    EXPECT_EQ(browser.FirstAddress(), MainLinkUrl(kBtnForum));
  }
  Click(Centre(scaled[kBtnMinimise]));
  EXPECT_TRUE(IsIconic(w.m_hWnd));
}

// The system suggests a rectangle with WM_DPICHANGED (Wine never sends it:
// this test does, as a move to a monitor of another DPI would).
TEST_F(MainWindowScaled, ADpiChangeReLaysTheWindowOutAtTheSuggestedRectangle) {
  CMainWnd& w = Open();
  struct Change {
    int dpi;
    RECT suggested;
    int expectedDpi;
    RECT expected;
  };
  const Change changes[] = {
      {192, kTo192, display->dpiAfter192, display->after192},
      {144, kTo144, display->dpiAfter144, display->after144},
      {192, kTo192, display->dpiAfter192, display->after192},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(testing::Message() << "to " << c.dpi << " DPI");
    RECT suggested = c.suggested;
    const int redraws = w.RedrawCount();
    EXPECT_EQ(SendMessageW(w.m_hWnd, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi), reinterpret_cast<LPARAM>(&suggested)),
              0);
    Pump();
    ExpectLaidOutAt(c.expectedDpi, c.expected);
    EXPECT_GT(w.RedrawCount(), redraws);
    // Drawn from the set nearest above the DPI it took.
    EXPECT_EQ(ArtSetForDpi(w.Dpi()), c.expectedDpi > 144 ? 192 : 144);
    // The buttons answer where they now stand.
    const RECT home = MainButtonLayout(c.expectedDpi)[kBtnHome];
    Hover(Centre(home));
    EXPECT_EQ(w.Buttons()[kBtnHome].state, 1);
    Hover({5, 5});
  }
}

// The page area's pages are drawn for 96 DPI: each is zoomed to the scale
// the face took (the fitted one, where that is less than the display's),
// when it has loaded and again when the DPI changes.
TEST_F(MainWindowScaled, PagesAreZoomedToTheScaleOfThePageArea) {
  TestBrowserRegistration testBrowser;
  ASSERT_TRUE(testBrowser.Registered());
  CMainWnd& w = Open();
  const std::wstring portal = deploy::kPortalHost;
  HWND view = WaitForLoadedPage(GetCurrentProcessId(), portal);
  ASSERT_NE(view, nullptr) << "the access page did not load";
  ASSERT_NE(w.PageArea(), nullptr);
  EXPECT_EQ(w.PageArea()->PageDpi(), display->layoutDpi);
  EXPECT_EQ(OpticalZoom(view), MulDiv(100, display->layoutDpi, 96));

  RECT suggested = kTo192;
  SendMessageW(w.m_hWnd, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  Pump();
  EXPECT_EQ(OpticalZoom(view), MulDiv(100, display->dpiAfter192, 96)) << "after a DPI change";

  // The next page starts unzoomed in the engine: it gets the zoom when complete.
  const std::wstring next = L"http://" + portal + L"/game/s/pay/?g=zoom";
  ASSERT_TRUE(RunScriptInPage(view, L"location.href = '" + next + L"';"));
  ASSERT_NE(WaitForLoadedPage(GetCurrentProcessId(), next), nullptr);
  EXPECT_EQ(OpticalZoom(view), MulDiv(100, display->dpiAfter192, 96)) << "on the next page";
}
