#include "SystemBrowser.h"

#include <shellapi.h>
#include <wrl/client.h>

#include "ControlHost.h"
#include "WebOrigin.h"

using Microsoft::WRL::ComPtr;

bool OpenInSystemBrowser(const std::wstring& url, int show) {
  if (!IsWebAddress(url)) return false;
  ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, show);
  return true;
}

bool IsTopLevelFrame(const CControlHost& host, IDispatch* frame) {
  if (!frame) return false;
  ComPtr<IUnknown> control = host.GetControlUnknown();
  if (!control) return false;
  // COM identity: compare the IUnknown of both.
  ComPtr<IUnknown> controlIdentity;
  ComPtr<IUnknown> frameIdentity;
  if (FAILED(control.As(&controlIdentity)) || FAILED(frame->QueryInterface(IID_PPV_ARGS(&frameIdentity)))) {
    return false;
  }
  return controlIdentity.Get() == frameIdentity.Get();
}
