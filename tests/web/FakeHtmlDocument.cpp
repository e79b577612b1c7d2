// Built with the C view of the HTML interfaces, so that the fake fills only
// the few table entries reading spans uses; nothing else is ever called.
#define CINTERFACE
#define COBJMACROS
#include <windows.h>
#include <mshtml.h>

#include "FakeHtmlDocument.h"

namespace {
// The face comes first, so the element's interface pointer casts straight back to this struct.
// `span` points into Impl::spans, and `innerTextReads` points at the one counter in Impl that
// every element shares.
struct Element {
  IHTMLElement face;
  const FakeSpan* span;
  int* innerTextReads;
};

// Both collections of a document point at the same element vector. Only `spans` tells them apart:
// the "all" collection can answer tags("span"), and the span collection cannot.
struct Collection {
  IHTMLElementCollection face;
  std::vector<Element>* elements;
  Collection* spans;  // what tags("span") answers; null for the span collection itself
};

bool Is(REFIID riid, REFIID a) { return IsEqualIID(riid, a) != 0; }

// One function serves as AddRef and Release for every table through a cast, always answering 1,
// because the fake document owns every object.
ULONG STDMETHODCALLTYPE NoCount(void*) { return 1; }

// Elements
HRESULT STDMETHODCALLTYPE ElementQuery(IHTMLElement* self, REFIID riid, void** out) {
  *out = nullptr;
  if (!Is(riid, IID_IUnknown) && !Is(riid, IID_IDispatch) && !Is(riid, IID_IHTMLElement)) return E_NOINTERFACE;
  *out = self;
  return S_OK;
}

// Only a case-insensitive "id" on a span with `hasId` returns text, as a newly allocated BSTR the
// caller frees. Any other name, or a span without an id, gives VT_NULL with S_OK, not a failure.
HRESULT STDMETHODCALLTYPE ElementGetAttribute(IHTMLElement* self, BSTR name, LONG, VARIANT* value) {
  const Element* element = reinterpret_cast<Element*>(self);
  VariantInit(value);
  if (lstrcmpiW(name, L"id") != 0 || !element->span->hasId) {
    value->vt = VT_NULL;
    return S_OK;
  }
  value->vt = VT_BSTR;
  value->bstrVal = SysAllocString(element->span->id.c_str());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ElementInnerText(IHTMLElement* self, BSTR* text) {
  const Element* element = reinterpret_cast<Element*>(self);
  // Counted before the text is returned, so every call shows in InnerTextReads.
  ++*element->innerTextReads;
  *text = SysAllocString(element->span->text.c_str());
  return S_OK;
}

// Built once and shared by every element of every fake document; unfilled entries stay null.
IHTMLElementVtbl* ElementTable() {
  static IHTMLElementVtbl table = [] {
    IHTMLElementVtbl t{};
    t.QueryInterface = ElementQuery;
    t.AddRef = reinterpret_cast<decltype(t.AddRef)>(NoCount);
    t.Release = reinterpret_cast<decltype(t.Release)>(NoCount);
    t.getAttribute = ElementGetAttribute;
    t.get_innerText = ElementInnerText;
    return t;
  }();
  return &table;
}

// Collections
HRESULT STDMETHODCALLTYPE CollectionQuery(IHTMLElementCollection* self, REFIID riid, void** out) {
  *out = nullptr;
  if (!Is(riid, IID_IUnknown) && !Is(riid, IID_IDispatch) && !Is(riid, IID_IHTMLElementCollection)) {
    return E_NOINTERFACE;
  }
  *out = self;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CollectionLength(IHTMLElementCollection* self, LONG* length) {
  *length = static_cast<LONG>(reinterpret_cast<Collection*>(self)->elements->size());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CollectionItem(IHTMLElementCollection* self, VARIANT name, VARIANT, IDispatch** out) {
  auto& elements = *reinterpret_cast<Collection*>(self)->elements;
  *out = nullptr;
  // Only a VT_I4 index in range is accepted; names, other types and out-of-range indexes give
  // E_INVALIDARG. The element face is returned as IDispatch, which the element's QueryInterface
  // also answers with the same pointer.
  if (name.vt != VT_I4 || name.lVal < 0 || static_cast<size_t>(name.lVal) >= elements.size()) return E_INVALIDARG;
  *out = reinterpret_cast<IDispatch*>(&elements[static_cast<size_t>(name.lVal)].face);
  return S_OK;
}

// Only the "all" collection answers, and only for "span" in any case. Both collections list the
// same elements, so every element of the document counts as a span.
HRESULT STDMETHODCALLTYPE CollectionTags(IHTMLElementCollection* self, VARIANT tag, IDispatch** out) {
  Collection* spans = reinterpret_cast<Collection*>(self)->spans;
  *out = nullptr;
  if (!spans || tag.vt != VT_BSTR || lstrcmpiW(tag.bstrVal, L"span") != 0) return E_INVALIDARG;
  *out = reinterpret_cast<IDispatch*>(&spans->face);
  return S_OK;
}

IHTMLElementCollectionVtbl* CollectionTable() {
  static IHTMLElementCollectionVtbl table = [] {
    IHTMLElementCollectionVtbl t{};
    t.QueryInterface = CollectionQuery;
    t.AddRef = reinterpret_cast<decltype(t.AddRef)>(NoCount);
    t.Release = reinterpret_cast<decltype(t.Release)>(NoCount);
    t.get_length = CollectionLength;
    t.item = CollectionItem;
    t.tags = CollectionTags;
    return t;
  }();
  return &table;
}
}  // namespace

// The face comes first, so DocumentAll casts the document pointer straight back to Impl.
struct FakeHtmlDocument::Impl {
  IHTMLDocument2 face;
  std::vector<FakeSpan> spans;
  // Each element points at an entry of `spans`, so `spans` must not change size after the
  // constructor.
  std::vector<Element> elements;
  Collection spanCollection;
  Collection all;
  int innerTextReads = 0;
};

namespace {
// Also accepts IID_IHTMLDocument, unlike the element and collection queries.
HRESULT STDMETHODCALLTYPE DocumentQuery(IHTMLDocument2* self, REFIID riid, void** out) {
  *out = nullptr;
  if (!Is(riid, IID_IUnknown) && !Is(riid, IID_IDispatch) && !Is(riid, IID_IHTMLDocument) &&
      !Is(riid, IID_IHTMLDocument2)) {
    return E_NOINTERFACE;
  }
  *out = self;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DocumentAll(IHTMLDocument2* self, IHTMLElementCollection** out) {
  *out = &reinterpret_cast<FakeHtmlDocument::Impl*>(self)->all.face;
  return S_OK;
}

IHTMLDocument2Vtbl* DocumentTable() {
  static IHTMLDocument2Vtbl table = [] {
    IHTMLDocument2Vtbl t{};
    t.QueryInterface = DocumentQuery;
    t.AddRef = reinterpret_cast<decltype(t.AddRef)>(NoCount);
    t.Release = reinterpret_cast<decltype(t.Release)>(NoCount);
    t.get_all = DocumentAll;
    return t;
  }();
  return &table;
}
}  // namespace

// The spans are moved in before any element takes their addresses. The collections point at the
// element vector itself, not at its entries, so push_back moving those entries does no harm; item
// looks each one up when called.
FakeHtmlDocument::FakeHtmlDocument(std::vector<FakeSpan> spans) : m_impl(new Impl) {
  m_impl->face.lpVtbl = DocumentTable();
  m_impl->spans = std::move(spans);
  for (const FakeSpan& span : m_impl->spans) {
    m_impl->elements.push_back(Element{{ElementTable()}, &span, &m_impl->innerTextReads});
  }
  m_impl->spanCollection = Collection{{CollectionTable()}, &m_impl->elements, nullptr};
  m_impl->all = Collection{{CollectionTable()}, &m_impl->elements, &m_impl->spanCollection};
}

FakeHtmlDocument::~FakeHtmlDocument() { delete m_impl; }

// Returns the IHTMLDocument2 face, which the document's QueryInterface also gives for IDispatch.
void* FakeHtmlDocument::Dispatch() const { return &m_impl->face; }

int FakeHtmlDocument::InnerTextReads() const { return m_impl->innerTextReads; }
