// The in-process server's entry points: the class object that makes the test
// browser control, and the unload check.
#include "Module.h"

#include <exdisp.h>
#include <unknwn.h>

#include "BrowserControl.h"
#include "ViewWindow.h"

namespace {
HINSTANCE g_instance = nullptr;
// Counts factory references, server locks and any other LockModule calls; DllCanUnloadNow answers
// S_OK only when this is zero.
LONG g_locks = 0;

class CClassFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  // Static object: its references keep the library loaded.
  ULONG STDMETHODCALLTYPE AddRef() override {
    LockModule();
    // The object is static and never freed, so the returned count is fixed and only the module
    // lock matters.
    return 2;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    UnlockModule();
    return 1;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Aggregation is refused; a control is always created as its own object.
    if (outer) return CLASS_E_NOAGGREGATION;
    return CreateTestBrowserControl(riid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) {
      LockModule();
    } else {
      UnlockModule();
    }
    return S_OK;
  }
};

CClassFactory g_factory;
}  // namespace

HINSTANCE ModuleInstance() { return g_instance; }
void LockModule() { InterlockedIncrement(&g_locks); }
void UnlockModule() { InterlockedDecrement(&g_locks); }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    // The library has no per-thread work, so thread attach and detach notifications are turned
    // off.
    DisableThreadLibraryCalls(instance);
  } else if (reason == DLL_PROCESS_DETACH && !reserved) {
    UnregisterViewClass();  // unloaded by FreeLibrary: the class must not outlive its procedure
  }
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Only CLSID_WebBrowser is served; any other class id is refused before a factory is handed out.
  if (clsid != CLSID_WebBrowser) return CLASS_E_CLASSNOTAVAILABLE;
  // QueryInterface also calls AddRef, which locks the module until the caller releases the
  // factory.
  return g_factory.QueryInterface(riid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return g_locks == 0 ? S_OK : S_FALSE; }
