/*
 * Links a frame's page to the control. The frame owns its CPage and forwards navigations, new
 * windows, `external` and clicks to the control. Once closed, it drops these requests, so a page
 * that outlives the frame can no longer reach the control.
 */
#include "FramePage.h"

#include "BrowserControl.h"

using Microsoft::WRL::ComPtr;

CFramePage::CFramePage(CTestBrowserControl* control, ComPtr<IDispatch> frameObject)
    : m_control(control), m_frameObject(std::move(frameObject)) {}

// Close returns early once m_closed is set, so calling it before destruction does no harm.
CFramePage::~CFramePage() { Close(); }

CPage* CFramePage::Load(const std::wstring& url, std::wstring_view html, IDispatch* topWindow) {
  m_page = std::make_unique<CPage>(this, url, html);
  // This window becomes what the frame's script sees as `top` and `parent`.
  m_page->SetTopWindow(topWindow);
  return m_page.get();
}

void CFramePage::Close() {
  if (m_closed) return;
  m_closed = true;
  if (m_page) m_page->Close();
}

void CFramePage::NavigateFromPage(const std::wstring& url) {
  if (!m_closed) m_control->NavigateFrame(this, url);
}

void CFramePage::OpenFromPage(const std::wstring& url) {
  // The opener is the frame page's own address, or empty before any page is loaded.
  if (!m_closed) m_control->OpenFromFrame(url, m_page ? m_page->Url() : L"");
}

void CFramePage::CloseFromPage() {}  // a frame cannot close the window

ComPtr<IDispatch> CFramePage::External() { return m_closed ? nullptr : m_control->External(); }

bool CFramePage::ClickElement(const HtmlNodePtr& node) {
  // Requires a loaded page, since ClickInFrame goes through the frame's page.
  return !m_closed && m_page && m_control->ClickInFrame(this, node);
}

void CFramePage::PageChanged() {}

UINT_PTR CFramePage::StartTimer(UINT) { return 0; }

void CFramePage::StopTimer(UINT_PTR) {}
