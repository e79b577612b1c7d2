#include "SystemBrowser.h"

#include <shellapi.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include "ClientOrigins.h"
#include "ControlHost.h"
#include "Log.h"
#include "WebOrigin.h"

using Microsoft::WRL::ComPtr;

namespace {
// Only the scheme of an address we refuse: the rest may be a page's script
// or a path with the player's name in it.
std::wstring SchemeForLog(const std::wstring& url) {
  const size_t colon = url.find(L':');
  if (colon == std::wstring::npos || colon == 0 || colon > 32) return L"(no scheme)";
  return url.substr(0, colon + 1);
}
}  // namespace

bool OpenInSystemBrowser(const std::wstring& url, int show) {
  // A signed link may carry '|' or a space: encoded, it is still the same
  // address and reaches the default browser as one word.
  const std::wstring escaped = EscapeForSystem(url);
  if (!IsWebAddress(escaped)) {
    LogWarn(L"new window dropped: not a web address (" + SchemeForLog(url) + L")");
    return false;
  }
  ShellExecuteW(nullptr, L"open", escaped.c_str(), nullptr, nullptr, show);
  return true;
}

bool RefusePopup(DWORD flags, const std::wstring& opener, const wchar_t* browser,
                 const std::optional<WebOrigin>& alsoTrusted) {
  if ((flags & NWMF_USERINITED) != 0 || IsTrustedOrigin(opener, ClientTrustedOrigins(), alsoTrusted)) return false;
  LogWarn(std::wstring(L"new window refused in the ") + browser + L": opened without a click by " +
          AddressForLog(opener));
  return true;
}

bool RefuseNavigation(const std::wstring& url, const wchar_t* browser) {
  if (IsNavigableScheme(url)) return false;
  LogWarn(std::wstring(L"navigation refused in the ") + browser + L": scheme " + SchemeForLog(url));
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
