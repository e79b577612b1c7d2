#pragma once

#include <windows.h>
#include <oaidl.h>
#include <wrl/client.h>

#include <memory>
#include <string>

#include "Page.h"
#include "PageHost.h"

class CTestBrowserControl;

// A sub-frame of the page the control shows, loaded once that page is
// complete. Its script sees `top` and `parent` as the page's window, as in
// the system's control, so it can send the top window elsewhere; its own
// navigations are announced with its frame object and not loaded, its new
// windows are the control's, and it has no timers.
class CFramePage final : public PageHost {
 public:
  CFramePage(CTestBrowserControl* control, Microsoft::WRL::ComPtr<IDispatch> frameObject);
  ~CFramePage();
  CFramePage(const CFramePage&) = delete;
  CFramePage& operator=(const CFramePage&) = delete;

  // Makes the frame's page; its script is run by the control.
  CPage* Load(const std::wstring& url, std::wstring_view html, IDispatch* topWindow);
  CPage* Page() const { return m_page.get(); }
  IDispatch* FrameObject() const { return m_frameObject.Get(); }
  // The control left the page the frame belongs to.
  void Close();

  // PageHost
  void NavigateFromPage(const std::wstring& url) override;
  void OpenFromPage(const std::wstring& url) override;
  void CloseFromPage() override;
  Microsoft::WRL::ComPtr<IDispatch> External() override;
  bool ClickElement(const HtmlNodePtr& node) override;
  void PageChanged() override;
  UINT_PTR StartTimer(UINT milliseconds) override;
  void StopTimer(UINT_PTR timer) override;

 private:
  CTestBrowserControl* m_control;
  Microsoft::WRL::ComPtr<IDispatch> m_frameObject;
  std::unique_ptr<CPage> m_page;
  bool m_closed = false;
};
