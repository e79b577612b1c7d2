#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <string>

#include "EventPoint.h"

// The DWebBrowserEvents2 events the control raises, with the argument
// types the system's control uses (most by reference, Cancel as a
// by-reference BOOL). Those with a Cancel argument return what the sinks
// left in it.
bool FireBeforeNavigate2(CEventPoint& point, IDispatch* browser, const std::wstring& url, long flags,
                         const std::wstring& targetFrame, const VARIANT* postData, const std::wstring& headers);
void FireNavigateComplete2(CEventPoint& point, IDispatch* browser, const std::wstring& url);
void FireDocumentComplete(CEventPoint& point, IDispatch* browser, const std::wstring& url);
void FireTitleChange(CEventPoint& point, const std::wstring& title);
bool FireNavigateError(CEventPoint& point, IDispatch* browser, const std::wstring& url, long status);
bool FireWindowClosing(CEventPoint& point, bool childWindow);

struct NewWindowAnswer {
  bool cancel = false;
  Microsoft::WRL::ComPtr<IDispatch> browser;  // what a host handed out to take the new window
};
NewWindowAnswer FireNewWindow3(CEventPoint& point, DWORD flags, const std::wstring& urlContext,
                               const std::wstring& url);
