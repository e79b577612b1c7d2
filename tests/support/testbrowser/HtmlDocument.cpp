/*
 * Provides the document object that a page's script and hosts see over a parsed node tree. Invoke
 * serves script by the DISPIDs of kDocumentNames, and the IHTMLDocument2 getters serve early-bound
 * callers. Both make a new CHtmlElement wrapper for each node returned and a new CHtmlCollection
 * for each list. Title edits are reported to the host, and script handlers are kept per node.
 * Detach cuts the host, drops the location object and releases the handlers, so a document that
 * outlives its page stops navigating and stops holding script functions.
 */
#include "HtmlDocument.h"

#include "HtmlElement.h"

using Microsoft::WRL::ComPtr;

namespace {
// The DISPIDs start at 1. Names are matched through the kDocumentNames table, not by their
// position in this enum.
enum : DISPID {
  kGetElementById = 1,
  kGetElementsByTagName,
  kCreateElement,
  kCreateTextNode,
  kTitle,
  kBody,
  kUrl,
  kLocation,
  kReadyState,
  kAll,
  kDocumentElement,
};

// LookUpNames matches names without case, so "url" also finds kUrl.
const DispName kDocumentNames[] = {
    {L"getElementById", kGetElementById},
    {L"getElementsByTagName", kGetElementsByTagName},
    {L"createElement", kCreateElement},
    {L"createTextNode", kCreateTextNode},
    {L"title", kTitle},
    {L"body", kBody},
    {L"URL", kUrl},
    {L"location", kLocation},
    {L"readyState", kReadyState},
    {L"all", kAll},
    {L"documentElement", kDocumentElement},
};

template <typename T>
HRESULT OutCollection(IDispatch* collection, T** out) {
  if (!out) return E_POINTER;
  const HRESULT hr = collection->QueryInterface(IID_PPV_ARGS(out));
  collection->Release();
  return hr;
}
}  // namespace

CHtmlDocument::CHtmlDocument(HtmlNodePtr root, std::wstring url, PageHost* host)
    : m_root(std::move(root)), m_url(std::move(url)), m_host(host) {}

void CHtmlDocument::Detach() {
  m_host = nullptr;
  m_location.Reset();
  m_handlers.clear();  // script functions hold the engine: let them go with the page
}

// Each call makes a new wrapper, so two lookups of the same node give two distinct objects. Attach
// adopts the wrapper's starting reference.
ComPtr<IDispatch> CHtmlDocument::Wrap(const HtmlNodePtr& node) {
  if (!node) return nullptr;
  ComPtr<IDispatch> element;
  element.Attach(static_cast<IHTMLElement*>(new CHtmlElement(node, this)));
  return element;
}

ComPtr<IDispatch> CHtmlDocument::HandlerOf(const HtmlNode* node) const {
  const auto found = m_handlers.find(node);
  return found == m_handlers.end() ? nullptr : found->second;
}

void CHtmlDocument::SetHandler(const HtmlNode* node, IDispatch* handler) {
  // After Detach, handlers are neither stored nor removed.
  if (!m_host) return;
  if (handler) {
    // Setting a handler again for the same node replaces the old one.
    m_handlers[node] = handler;
  } else {
    m_handlers.erase(node);
  }
}

void CHtmlDocument::Changed() {
  if (m_host) m_host->PageChanged();
}

HRESULT CHtmlDocument::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_IHTMLDocument && riid != IID_IHTMLDocument2) {
    return E_NOINTERFACE;
  }
  *out = static_cast<IHTMLDocument2*>(this);
  AddRef();
  return S_OK;
}

HRESULT CHtmlDocument::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return LookUpNames(kDocumentNames, names, count, ids);
}

HRESULT CHtmlDocument::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                              UINT*) {
  try {
    const DispArgs args(params);
    switch (id) {
      case kGetElementById:
        // A missing id searches for empty text. When nothing is found, Wrap gives null, which is
        // returned as VT_NULL.
        return ReturnDispatch(result, Wrap(ElementById(m_root, args.TextOr(0))).Get());
      case kGetElementsByTagName:
      case kAll: {
        ComPtr<IDispatch> collection;
        collection.Attach(static_cast<IHTMLElementCollection*>(
            new CHtmlCollection(ElementsByTag(m_root, id == kAll ? L"" : args.TextOr(0)), this)));
        return ReturnDispatch(result, collection.Get());
      }
      case kCreateElement:
        // createElement with no argument makes a div.
        return ReturnDispatch(result, Wrap(NewElement(args.TextOr(0, L"div"))).Get());
      case kCreateTextNode:
        return ReturnDispatch(result, Wrap(NewText(args.TextOr(0))).Get());
      case kTitle:
        if (IsPut(flags)) {
          // put_title takes a BSTR, so the text is copied into one and freed after the call.
          BSTR title = MakeBstr(args.TextOr(0));
          const HRESULT hr = put_title(title);
          SysFreeString(title);
          return hr;
        }
        return ReturnText(result, DocumentTitle(m_root));
      case kBody:
        return ReturnDispatch(result, Wrap(BodyOf(m_root)).Get());
      case kDocumentElement: {
        const std::vector<HtmlNodePtr> html = ElementsByTag(m_root, L"html");
        // documentElement falls back to the body when the tree has no html element.
        return ReturnDispatch(result, Wrap(html.empty() ? BodyOf(m_root) : html.front()).Get());
      }
      case kUrl:
        return ReturnText(result, m_url);
      case kLocation:
        if (IsPut(flags)) {
          // Assigning `location` navigates through the host. After Detach the assignment does
          // nothing but still returns S_OK.
          if (m_host) m_host->NavigateFromPage(args.TextOr(0));
          return S_OK;
        }
        // When m_location is empty, as it is after Detach, this returns VT_NULL.
        return ReturnDispatch(result, m_location.Get());
      case kReadyState:
        // The ready state is always "complete"; get_readyState returns the same.
        return ReturnText(result, L"complete");
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  } catch (...) {
    // Any C++ exception, such as a failed allocation, is turned into E_UNEXPECTED so it never
    // crosses the COM boundary.
    return E_UNEXPECTED;
  }
}

HRESULT CHtmlDocument::get_all(IHTMLElementCollection** all) {
  return OutCollection(static_cast<IHTMLElementCollection*>(new CHtmlCollection(ElementsByTag(m_root, L""), this)),
                       all);
}

HRESULT CHtmlDocument::get_links(IHTMLElementCollection** links) {
  std::vector<HtmlNodePtr> found;
  for (const HtmlNodePtr& link : ElementsByTag(m_root, L"a")) {
    // Only anchors that carry an href count as links.
    if (link->Attribute(L"href")) found.push_back(link);
  }
  return OutCollection(static_cast<IHTMLElementCollection*>(new CHtmlCollection(std::move(found), this)), links);
}

HRESULT CHtmlDocument::get_body(IHTMLElement** body) {
  if (!body) return E_POINTER;
  *body = nullptr;
  ComPtr<IDispatch> element = Wrap(BodyOf(m_root));
  // With no body, this returns S_OK and a null element.
  return element ? element->QueryInterface(IID_PPV_ARGS(body)) : S_OK;
}

HRESULT CHtmlDocument::get_title(BSTR* title) {
  if (!title) return E_POINTER;
  *title = MakeBstr(DocumentTitle(m_root));
  return *title ? S_OK : E_OUTOFMEMORY;
}

HRESULT CHtmlDocument::put_title(BSTR title) {
  std::vector<HtmlNodePtr> titles = ElementsByTag(m_root, L"title");
  // When there is no title element, a new one is made and appended to the root itself, not to a
  // head element.
  HtmlNodePtr element = titles.empty() ? NewElement(L"title") : titles.front();
  if (titles.empty()) AppendChild(*m_root, element);
  // A null BSTR gives an empty title. All existing children are replaced by a single text node.
  ReplaceChildren(*element, {NewText(title ? std::wstring(title, SysStringLen(title)) : std::wstring())});
  // Tells the host through PageChanged. After Detach no one is told.
  Changed();
  return S_OK;
}

HRESULT CHtmlDocument::get_readyState(BSTR* state) {
  if (!state) return E_POINTER;
  *state = SysAllocString(L"complete");
  return *state ? S_OK : E_OUTOFMEMORY;
}

HRESULT CHtmlDocument::get_URL(BSTR* url) {
  if (!url) return E_POINTER;
  *url = MakeBstr(m_url);
  return *url ? S_OK : E_OUTOFMEMORY;
}
