// The memory floor of startup_bench: bare_face, and then what every client
// of ours hosts and bare_face does not: the system's browser control in the
// face's page rectangle (a window owned by the face, as the client's page
// area is), navigated to about:blank. Nothing else: no log, no settings, no
// tray icon, no worker.
#include <windows.h>
#include <exdisp.h>
#include <ole2.h>
#include <wrl/client.h>

#include <memory>

#include "BareWindow.h"
#include "ControlHost.h"
#include "MainLayout.h"
#include "Wnd.h"

namespace {
class PageWnd : public CWnd {};

struct Page {
  PageWnd window;
  CControlHost host;
  Microsoft::WRL::ComPtr<IWebBrowser2> browser;

  ~Page() {
    if (browser) browser->Quit();
    browser.Reset();
    host.DestroyControl();
    window.DestroyWindow();
  }
};

std::unique_ptr<Page> g_page;

void HostBrowser(HWND face) {
  // OLE after the first frame, as the client starts it.
  if (FAILED(OleInitialize(nullptr))) return;
  RECT main{};
  GetWindowRect(face, &main);
  const RECT& page = kMainPageRect;
  g_page = std::make_unique<Page>();
  const std::wstring windowClass = g_page->window.RegisterWndClass(0, LoadCursorW(nullptr, IDC_ARROW), nullptr, nullptr);
  if (!g_page->window.CreateEx(0, windowClass, L"BareHostPage", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                               main.left + page.left, main.top + page.top, page.right - page.left,
                               page.bottom - page.top, face, nullptr))
    return;
  const RECT inside{0, 0, page.right - page.left, page.bottom - page.top};
  if (!g_page->host.CreateControl(CLSID_WebBrowser, L"", WS_CHILD | WS_VISIBLE, inside, g_page->window.m_hWnd, 1))
    return;
  if (FAILED(g_page->host.GetControlUnknown().As(&g_page->browser))) return;
  VARIANT empty;
  VariantInit(&empty);
  BSTR blank = SysAllocString(L"about:blank");
  g_page->browser->Navigate(blank, &empty, &empty, &empty, &empty);
  SysFreeString(blank);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const int result = RunBareFace(L"BareHost", &HostBrowser);
  g_page.reset();
  OleUninitialize();
  return result;
}
