#pragma once

#include <windows.h>
#include <ocidl.h>
#include <ole2.h>
#include <wrl/client.h>

#include <vector>

#include "Wnd.h"

class CControlSite;

// A child window that hosts one ActiveX control under our own minimal
// container site (client site, in-place site and frame, ambient
// properties). The control is activated in place inside this window and
// follows its size. The site offers no IDocHostUIHandler: windows that want
// one put their own client site under the control afterwards.
//
// Tear-down (DestroyControl, also run when the window is destroyed) follows
// the order controls expect: deactivate in place, disconnect event sinks,
// SetClientSite(nullptr), Close, release.
class CControlHost : public CWnd {
 public:
  CControlHost();
  ~CControlHost() override;

  // Creates the window and the control (no persisted state, no licence key)
  // and activates it in place. On failure nothing is left behind.
  BOOL CreateControl(REFCLSID clsid, const wchar_t* windowName, DWORD style, const RECT& rect, HWND parent,
                     UINT id);

  // The control's IUnknown; null when no control is hosted.
  Microsoft::WRL::ComPtr<IUnknown> GetControlUnknown() const;

  // The container's own client site (the control's site until someone
  // replaces it); null when no control is hosted.
  IOleClientSite* GetContainerSite() const;

  // Activates the control in place in this window with the container's
  // in-place site (done by CreateControl).
  HRESULT ActivateInPlace();

  // Connects an event sink to one of the control's connection points; it is
  // disconnected during tear-down.
  bool Advise(REFIID events, IUnknown* sink);

  void DestroyControl();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct Connection {
    Microsoft::WRL::ComPtr<IConnectionPoint> point;
    Microsoft::WRL::ComPtr<IUnknown> sink;
    DWORD cookie = 0;
  };

  void OnSize(int width, int height);

  CControlSite* m_pContainerSite = nullptr;  // one reference, ours
  Microsoft::WRL::ComPtr<IUnknown> m_control;
  std::vector<Connection> m_connections;
};
