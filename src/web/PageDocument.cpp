#include "PageDocument.h"

#include <mshtml.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {
std::wstring TextOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// The element's "id" attribute; nullopt when it has none.
std::optional<std::wstring> IdOf(IHTMLElement* element) {
  BSTR name = SysAllocString(L"id");
  if (!name) return std::nullopt;
  VARIANT value;
  VariantInit(&value);
  const HRESULT hr = element->getAttribute(name, 0, &value);
  SysFreeString(name);
  std::optional<std::wstring> id;
  if (SUCCEEDED(hr) && value.vt == VT_BSTR) id = TextOf(value.bstrVal);
  VariantClear(&value);
  return id;
}
}  // namespace

PageUser ReadPageUser(IDispatch* document) {
  PageUser result;
  ComPtr<IHTMLDocument2> html;
  if (!document || FAILED(document->QueryInterface(IID_PPV_ARGS(&html))) || !html) return result;
  result.readable = true;

  ComPtr<IHTMLElementCollection> all;
  if (FAILED(html->get_all(&all)) || !all) return result;
  VARIANT tag;
  VariantInit(&tag);
  tag.vt = VT_BSTR;
  tag.bstrVal = SysAllocString(L"span");
  ComPtr<IDispatch> spansDispatch;
  const HRESULT tagged = tag.bstrVal ? all->tags(tag, &spansDispatch) : E_OUTOFMEMORY;
  VariantClear(&tag);
  ComPtr<IHTMLElementCollection> spans;
  if (FAILED(tagged) || !spansDispatch || FAILED(spansDispatch.As(&spans))) return result;
  long count = 0;
  if (FAILED(spans->get_length(&count))) return result;

  for (long i = 0; i < count; ++i) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = i;
    VARIANT unused;
    VariantInit(&unused);
    ComPtr<IDispatch> item;
    ComPtr<IHTMLElement> element;
    if (FAILED(spans->item(index, unused, &item)) || !item || FAILED(item.As(&element))) continue;
    const std::optional<std::wstring> id = IdOf(element.Get());
    if (!id || *id != L"usr") continue;
    BSTR inner = nullptr;
    if (SUCCEEDED(element->get_innerText(&inner))) result.text = TextOf(inner);
    SysFreeString(inner);
    break;
  }
  return result;
}
