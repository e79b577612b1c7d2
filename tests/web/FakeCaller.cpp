// Built with the C view of the HTML interfaces, so that the fake window and
// document fill only the entries the bridge reads; nothing else is called.
#define CINTERFACE
#define COBJMACROS
#include <windows.h>
#include <mshtml.h>
#include <servprov.h>

#include "FakeCaller.h"

namespace {
// IsEqualIID returns a nonzero integer rather than bool; this turns it into bool for the checks
// below.
bool Is(REFIID riid, REFIID a) { return IsEqualIID(riid, a) != 0; }
}  // namespace

namespace {
// Each face first, then the way back to the whole.
struct ProviderFace {
  // The face must stay the first member: FromProvider casts the IServiceProvider pointer straight
  // back to this struct to reach `impl`.
  IServiceProvider face;
  FakeCaller::Impl* impl;
};
struct WindowFace {
  IHTMLWindow2 face;
  FakeCaller::Impl* impl;
};
struct DocumentFace {
  IHTMLDocument2 face;
  FakeCaller::Impl* impl;
};
}  // namespace

// Owns the three faces and their tables for one caller. The faces hold pointers into this object,
// so it must never move; it lives on the heap, and FakeCaller cannot be copied.
struct FakeCaller::Impl {
  ProviderFace provider;
  WindowFace window;
  DocumentFace document;
  // The tables are zero-initialized, so any entry the constructor does not fill stays null.
  IServiceProviderVtbl providerTable{};
  IHTMLWindow2Vtbl windowTable{};
  IHTMLDocument2Vtbl documentTable{};
  std::wstring url;
  bool namesWindow;
};

namespace {
using Impl = FakeCaller::Impl;

Impl* FromProvider(IServiceProvider* p) { return reinterpret_cast<ProviderFace*>(p)->impl; }
Impl* FromWindow(IHTMLWindow2* w) { return reinterpret_cast<WindowFace*>(w)->impl; }
Impl* FromDocument(IHTMLDocument2* d) { return reinterpret_cast<DocumentFace*>(d)->impl; }

// Counts are fixed at 1: lifetime belongs to FakeCaller, so the AddRef and Release calls made by
// the code under test change nothing.
ULONG STDMETHODCALLTYPE ProviderCount(IServiceProvider*) { return 1; }
ULONG STDMETHODCALLTYPE WindowCount(IHTMLWindow2*) { return 1; }
ULONG STDMETHODCALLTYPE DocumentCount(IHTMLDocument2*) { return 1; }

HRESULT STDMETHODCALLTYPE ProviderQuery(IServiceProvider* self, REFIID riid, void** out) {
  *out = nullptr;
  if (!Is(riid, IID_IUnknown) && !Is(riid, IID_IServiceProvider)) return E_NOINTERFACE;
  *out = self;
  return S_OK;
}

// A window is named only when `namesWindow` is set and the service asked for is SID_SHTMLWindow.
// The requested interface then goes through the window's own QueryInterface, so only IUnknown,
// IDispatch or IHTMLWindow2 succeed.
HRESULT STDMETHODCALLTYPE ProviderService(IServiceProvider* self, REFGUID service, REFIID riid, void** out) {
  Impl* impl = FromProvider(self);
  *out = nullptr;
  if (!impl->namesWindow || !Is(service, SID_SHTMLWindow)) return E_NOINTERFACE;
  return impl->window.face.lpVtbl->QueryInterface(&impl->window.face, riid, out);
}

HRESULT STDMETHODCALLTYPE WindowQuery(IHTMLWindow2* self, REFIID riid, void** out) {
  *out = nullptr;
  if (!Is(riid, IID_IUnknown) && !Is(riid, IID_IDispatch) && !Is(riid, IID_IHTMLWindow2)) return E_NOINTERFACE;
  *out = self;
  return S_OK;
}

// Returns the document face of the same Impl, with no AddRef, since counts are fixed.
HRESULT STDMETHODCALLTYPE WindowDocument(IHTMLWindow2* self, IHTMLDocument2** document) {
  *document = &FromWindow(self)->document.face;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DocumentQuery(IHTMLDocument2* self, REFIID riid, void** out) {
  *out = nullptr;
  if (!Is(riid, IID_IUnknown) && !Is(riid, IID_IDispatch) && !Is(riid, IID_IHTMLDocument2)) return E_NOINTERFACE;
  *out = self;
  return S_OK;
}

// Each call allocates a new BSTR from the stored URL, which the caller must free. The explicit
// length copies the text exactly as stored.
HRESULT STDMETHODCALLTYPE DocumentUrl(IHTMLDocument2* self, BSTR* url) {
  const std::wstring& text = FromDocument(self)->url;
  *url = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}
}  // namespace

// The url and flag are stored first, then each table is filled, then each face is pointed at its
// table and back at this Impl.
FakeCaller::FakeCaller(std::wstring documentUrl, bool namesWindow) : m_impl(new Impl) {
  m_impl->url = std::move(documentUrl);
  m_impl->namesWindow = namesWindow;
  m_impl->providerTable.QueryInterface = ProviderQuery;
  m_impl->providerTable.AddRef = ProviderCount;
  m_impl->providerTable.Release = ProviderCount;
  m_impl->providerTable.QueryService = ProviderService;
  m_impl->windowTable.QueryInterface = WindowQuery;
  m_impl->windowTable.AddRef = WindowCount;
  m_impl->windowTable.Release = WindowCount;
  m_impl->windowTable.get_document = WindowDocument;
  m_impl->documentTable.QueryInterface = DocumentQuery;
  m_impl->documentTable.AddRef = DocumentCount;
  m_impl->documentTable.Release = DocumentCount;
  m_impl->documentTable.get_URL = DocumentUrl;
  m_impl->provider = {{&m_impl->providerTable}, m_impl};
  m_impl->window = {{&m_impl->windowTable}, m_impl};
  m_impl->document = {{&m_impl->documentTable}, m_impl};
}

FakeCaller::~FakeCaller() { delete m_impl; }

// Valid only while this FakeCaller lives; the pointer is not reference-counted.
IServiceProvider* FakeCaller::Provider() const { return &m_impl->provider.face; }
