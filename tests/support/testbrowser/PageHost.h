#pragma once

#include <windows.h>
#include <oaidl.h>
#include <wrl/client.h>

#include <string>

#include "HtmlTree.h"

// What a page's objects (document, elements, window, location) ask of the
// control that shows them. The control detaches a page when it leaves it,
// so script that keeps an old object reaches nothing.
class PageHost {
 public:
  // A same-window navigation asked for by the page (location, a link).
  virtual void NavigateFromPage(const std::wstring& url) = 0;
  // A new window asked for by the page (window.open, a link with a target).
  virtual void OpenFromPage(const std::wstring& url) = 0;
  // window.close().
  virtual void CloseFromPage() = 0;
  // What the host site hands out as window.external; null when nothing.
  virtual Microsoft::WRL::ComPtr<IDispatch> External() = 0;
  // element.click(): runs its handler and follows it when it is a link.
  virtual bool ClickElement(const HtmlNodePtr& node) = 0;
  // The page changed what it shows.
  virtual void PageChanged() = 0;
  // A one-shot timer for setTimeout; its number, or 0 when none could be made.
  virtual UINT_PTR StartTimer(UINT milliseconds) = 0;
  virtual void StopTimer(UINT_PTR timer) = 0;

 protected:
  ~PageHost() = default;
};
