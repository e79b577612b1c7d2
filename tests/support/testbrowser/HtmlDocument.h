/*
 * Declares the document object that a host and page script share for one parsed page. It owns the
 * root of the node tree and the page URL, keeps a raw host pointer and a location object, and
 * stores script-set event handlers in a map keyed by node address. Element and collection objects
 * hold a counted reference to it and call back into it to wrap nodes, find handlers, reach the
 * host and report tree edits.
 */
#pragma once

#include <wrl/client.h>

#include <map>
#include <string>

#include "DispatchSupport.h"
#include "HtmlTree.h"
#include "PageHost.h"
#include "Unimplemented.h"

// A loaded page's document: IHTMLDocument2 as far as hosts read it, and
// the document object page script sees.
class CHtmlDocument final : public DispatchObject<UnimplementedIHTMLDocument2> {
 public:
  CHtmlDocument(HtmlNodePtr root, std::wstring url, PageHost* host);

  const HtmlNodePtr& Root() const { return m_root; }
  const std::wstring& Url() const { return m_url; }
  // Null once the control has left the page.
  PageHost* Host() const { return m_host; }
  void Detach();
  void SetLocation(IDispatch* location) { m_location = location; }

  Microsoft::WRL::ComPtr<IDispatch> Wrap(const HtmlNodePtr& node);
  // Script-set handlers (element.onclick = function ...).
  Microsoft::WRL::ComPtr<IDispatch> HandlerOf(const HtmlNode* node) const;
  void SetHandler(const HtmlNode* node, IDispatch* handler);
  // Element code calls this after edits such as innerHTML, text and value puts, setAttribute, and
  // child insertion or removal.
  void Changed();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override;

  HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection** all) override;
  HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** body) override;
  HRESULT STDMETHODCALLTYPE get_links(IHTMLElementCollection** links) override;
  HRESULT STDMETHODCALLTYPE get_title(BSTR* title) override;
  HRESULT STDMETHODCALLTYPE put_title(BSTR title) override;
  HRESULT STDMETHODCALLTYPE get_readyState(BSTR* state) override;
  HRESULT STDMETHODCALLTYPE get_URL(BSTR* url) override;

 private:
  ~CHtmlDocument() override = default;

  HtmlNodePtr m_root;
  std::wstring m_url;
  PageHost* m_host;
  Microsoft::WRL::ComPtr<IDispatch> m_location;
  // Keys are raw node addresses, so an entry does not keep its node alive.
  std::map<const HtmlNode*, Microsoft::WRL::ComPtr<IDispatch>> m_handlers;
};
