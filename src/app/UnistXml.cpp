/*
 * Saves the uninstall list as an XML file for the uninstaller through the system's DOM parser.
 * WriteUnistXml starts COM, creates the list's folder if needed and makes a document. BuildAndSave
 * then adds a "unist" root with one "Node" per item, each holding a "Name" and a decimal "Type"
 * element, and saves it to the list file.
 */
#include <windows.h>
#include <msxml2.h>
#include <wrl/client.h>

#include <cwchar>

#include "InstallLayout.h"
#include "InstallRegistration.h"

using Microsoft::WRL::ComPtr;

namespace {
// The version-independent DOM document and its second interface.
constexpr CLSID kDomDocument = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
constexpr IID kDomDocument2 = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

class Bstr {
 public:
  // Owns a BSTR copy of the text, with its length taken from the string, and frees it when the
  // temporary dies.
  explicit Bstr(const std::wstring& text) : m_value(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(m_value); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return m_value; }

 private:
  BSTR m_value;
};

HRESULT AppendTextElement(IXMLDOMDocument2* doc, IXMLDOMNode* parent, const wchar_t* name,
                          const std::wstring& text) {
  ComPtr<IXMLDOMElement> element;
  HRESULT hr = doc->createElement(Bstr(name), &element);
  if (FAILED(hr)) return hr;
  hr = element->put_text(Bstr(text));
  if (FAILED(hr)) return hr;
  ComPtr<IXMLDOMNode> added;
  return parent->appendChild(element.Get(), &added);
}

HRESULT BuildAndSave(IXMLDOMDocument2* doc, const UnistList& list, const std::wstring& file) {
  // Load-time behaviour is kept off: synchronous, no validation, no external entities resolved.
  doc->put_async(VARIANT_FALSE);
  doc->put_validateOnParse(VARIANT_FALSE);
  doc->put_resolveExternals(VARIANT_FALSE);

  ComPtr<IXMLDOMElement> root;
  HRESULT hr = doc->createElement(Bstr(L"unist"), &root);
  if (FAILED(hr)) return hr;
  ComPtr<IXMLDOMNode> rootNode;
  hr = doc->appendChild(root.Get(), &rootNode);
  if (FAILED(hr)) return hr;

  for (const __UNISTINFO& item : list) {
    ComPtr<IXMLDOMElement> node;
    ComPtr<IXMLDOMNode> added;
    if (FAILED(hr = doc->createElement(Bstr(L"Node"), &node))) return hr;
    if (FAILED(hr = rootNode->appendChild(node.Get(), &added))) return hr;
    // Sixteen characters hold any int in decimal; type 3 becomes "3", giving <Type>3</Type>.
    wchar_t type[16];
    swprintf(type, 16, L"%d", item.type);
    if (FAILED(hr = AppendTextElement(doc, added.Get(), L"Name", item.name))) return hr;
    if (FAILED(hr = AppendTextElement(doc, added.Get(), L"Type", type))) return hr;
  }

  VARIANT target;
  VariantInit(&target);
  target.vt = VT_BSTR;
  target.bstrVal = SysAllocString(file.c_str());
  // save takes its target as a VARIANT, and a BSTR path writes to that file.
  hr = doc->save(target);
  VariantClear(&target);
  return hr;
}
}  // namespace

bool WriteUnistXml(const std::wstring& installFolder, const UnistList& list) {
  const HRESULT init = CoInitialize(nullptr);
  const InstallLayout install(installFolder);
  CreateDirectoryW(install.UninstallListFolder().c_str(), nullptr);
  const std::wstring file = install.UninstallList();

  HRESULT hr;
  {
    ComPtr<IXMLDOMDocument2> doc;
    hr = CoCreateInstance(kDomDocument, nullptr, CLSCTX_INPROC_SERVER, kDomDocument2,
                          reinterpret_cast<void**>(doc.GetAddressOf()));
    if (SUCCEEDED(hr)) hr = BuildAndSave(doc.Get(), list, file);
  }
  // Only a successful CoInitialize, S_FALSE included, is balanced; a failed one leaves COM as it
  // was.
  if (SUCCEEDED(init)) CoUninitialize();
  return SUCCEEDED(hr);
}
