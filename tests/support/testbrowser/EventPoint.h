#pragma once

#include <windows.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <vector>

// The DWebBrowserEvents2 connection point of a control. It lives inside the
// control and shares its reference count.
class CEventPoint final : public IConnectionPoint {
 public:
  explicit CEventPoint(IConnectionPointContainer* owner) : m_owner(owner) {}
  CEventPoint(const CEventPoint&) = delete;
  CEventPoint& operator=(const CEventPoint&) = delete;

  // Calls every sink connected when the event starts and still connected
  // when its turn comes. `args` are last first, as IDispatch takes them.
  void Fire(DISPID id, VARIANT* args, UINT count);
  void DisconnectAll() { m_sinks.clear(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return m_owner->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return m_owner->Release(); }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

 private:
  struct Sink {
    DWORD cookie;
    Microsoft::WRL::ComPtr<IDispatch> dispatch;
  };
  bool Connected(DWORD cookie) const;

  IConnectionPointContainer* m_owner;
  std::vector<Sink> m_sinks;
  DWORD m_nextCookie = 1;
};
