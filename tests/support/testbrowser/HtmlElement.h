#pragma once

#include <wrl/client.h>

#include <vector>

#include "DispatchSupport.h"
#include "HtmlTree.h"
#include "Unimplemented.h"

class CHtmlDocument;

// Hands out the node behind one of our element objects (a script passes
// elements back, e.g. to appendChild).
class IHtmlNodeHolder : public IUnknown {
 public:
  virtual HtmlNodePtr Node() const = 0;
};
extern const IID IID_IHtmlNodeHolder;

// The node behind `object` when it is one of ours; null otherwise.
HtmlNodePtr NodeOf(IUnknown* object);

// One element (or text node) of a page, for the host (IHTMLElement) and for
// script (by name). Made on demand; many objects may stand for one node.
class CHtmlElement final : public DispatchObject<UnimplementedIHTMLElement>, public IHtmlNodeHolder {
 public:
  CHtmlElement(HtmlNodePtr node, CHtmlDocument* document);

  HtmlNodePtr Node() const override { return m_node; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return DispatchObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DispatchObject::Release(); }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override;

  // IHTMLElement: what hosts read.
  HRESULT STDMETHODCALLTYPE setAttribute(BSTR name, VARIANT value, LONG flags) override;
  HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, LONG flags, VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE removeAttribute(BSTR name, LONG flags, VARIANT_BOOL* success) override;
  HRESULT STDMETHODCALLTYPE put_id(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_id(BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_className(BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_tagName(BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_parentElement(IHTMLElement** parent) override;
  HRESULT STDMETHODCALLTYPE click() override;
  HRESULT STDMETHODCALLTYPE put_innerHTML(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_innerHTML(BSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_innerText(BSTR value) override;
  HRESULT STDMETHODCALLTYPE get_innerText(BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_outerHTML(BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_all(IDispatch** all) override;

 private:
  ~CHtmlElement() override = default;
  HRESULT Member(DISPID id, WORD flags, const DispArgs& args, VARIANT* result);
  void SetText(const std::wstring& text);

  HtmlNodePtr m_node;
  Microsoft::WRL::ComPtr<CHtmlDocument> m_document;
};

// A live-at-creation list of elements (document.all, tags("span")).
class CHtmlCollection final : public DispatchObject<UnimplementedIHTMLElementCollection> {
 public:
  CHtmlCollection(std::vector<HtmlNodePtr> elements, CHtmlDocument* document);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override;

  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override;
  HRESULT STDMETHODCALLTYPE item(VARIANT name, VARIANT index, IDispatch** element) override;
  HRESULT STDMETHODCALLTYPE tags(VARIANT tag, IDispatch** elements) override;

 private:
  ~CHtmlCollection() override = default;
  HtmlNodePtr Find(const VARIANT& name, const VARIANT& index) const;

  std::vector<HtmlNodePtr> m_elements;
  Microsoft::WRL::ComPtr<CHtmlDocument> m_document;
};
