/*
 * Loads the uninstall list from disk into __UNISTINFO items through the MSXML DOM. ReadUnistList
 * checks the file's attributes and size, opens a COM apartment for the length of the call, creates
 * the DOM document and passes it to ReadDocument. ReadDocument turns off async loading, validation
 * and external resolution, then parses the file. Each Node element under the root becomes one item
 * through ChildText and ParseItemType. Any failure along the way gives nullopt, never a partial
 * list.
 */
#include "UnistListReader.h"

#include <windows.h>
#include <msxml2.h>
#include <wrl/client.h>

#include "UninstallPlan.h"

using Microsoft::WRL::ComPtr;

namespace {
// The version-independent DOM document, as the installer uses it.
constexpr CLSID kDomDocument = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
constexpr IID kDomDocument2 = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Owns one BSTR and frees it with SysFreeString when destroyed; Out hands its slot to a COM getter
// to fill.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const wchar_t* text) : m_value(SysAllocString(text)) {}
  ~Bstr() { SysFreeString(m_value); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR* Out() { return &m_value; }
  operator BSTR() const { return m_value; }
  // Copies SysStringLen characters rather than stopping at the first null, so embedded nulls are
  // kept; a null BSTR gives an empty string.
  std::wstring Text() const { return m_value ? std::wstring(m_value, SysStringLen(m_value)) : std::wstring(); }

 private:
  BSTR m_value = nullptr;
};

// Initializes COM on this thread for the object's lifetime and calls CoUninitialize only after a
// successful CoInitializeEx, which includes S_FALSE when COM was already initialized.
class ComApartment {
 public:
  ComApartment() : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(m_result)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT m_result;
};

// True only for element nodes whose name matches exactly, case included; text and comment nodes
// give false.
bool IsElementNamed(IXMLDOMNode* node, const wchar_t* name) {
  DOMNodeType type = NODE_INVALID;
  if (FAILED(node->get_nodeType(&type)) || type != NODE_ELEMENT) return false;
  Bstr nodeName;
  return SUCCEEDED(node->get_nodeName(nodeName.Out())) && nodeName.Text() == name;
}

// Text of the first child element with this name; nothing when absent.
std::optional<std::wstring> ChildText(IXMLDOMNode* parent, const wchar_t* name) {
  ComPtr<IXMLDOMNodeList> children;
  long count = 0;
  if (FAILED(parent->get_childNodes(&children)) || !children || FAILED(children->get_length(&count))) {
    return std::nullopt;
  }
  for (long i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> child;
    if (FAILED(children->get_item(i, &child)) || !child || !IsElementNamed(child.Get(), name)) continue;
    Bstr text;
    // A failed text read ends the search instead of trying a later child with the same name.
    if (FAILED(child->get_text(text.Out()))) return std::nullopt;
    return text.Text();
  }
  return std::nullopt;
}

std::optional<std::vector<__UNISTINFO>> ReadDocument(IXMLDOMDocument2* doc, const std::wstring& file) {
  // With async off, load returns only after parsing ends; no validation, and no fetching of
  // external entities.
  doc->put_async(VARIANT_FALSE);
  doc->put_validateOnParse(VARIANT_FALSE);
  doc->put_resolveExternals(VARIANT_FALSE);
  VARIANT prohibit;
  VariantInit(&prohibit);
  prohibit.vt = VT_BOOL;
  prohibit.boolVal = VARIANT_TRUE;
  doc->setProperty(Bstr(L"ProhibitDTD"), prohibit);  // older parsers lack it; then externals stay off anyway

  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  source.bstrVal = SysAllocString(file.c_str());
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT hr = doc->load(source, &loaded);
  VariantClear(&source);
  if (FAILED(hr) || loaded != VARIANT_TRUE) return std::nullopt;

  ComPtr<IXMLDOMElement> root;
  if (FAILED(doc->get_documentElement(&root)) || !root) return std::nullopt;
  IXMLDOMNode* rootNode = root.Get();  // an element is a node
  if (!IsElementNamed(rootNode, L"unist")) return std::nullopt;

  ComPtr<IXMLDOMNodeList> nodes;
  long count = 0;
  if (FAILED(rootNode->get_childNodes(&nodes)) || !nodes || FAILED(nodes->get_length(&count))) return std::nullopt;
  // The cap counts all child nodes of the root, not only Node elements, and rejects the whole list
  // when exceeded.
  if (count > kMaxUnistListNodes) return std::nullopt;
  std::vector<__UNISTINFO> items;
  for (long i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> node;
    if (FAILED(nodes->get_item(i, &node)) || !node || !IsElementNamed(node.Get(), L"Node")) continue;
    __UNISTINFO item;
    // A missing Name gives an empty name, but the item is still kept.
    item.name = ChildText(node.Get(), L"Name").value_or(L"");
    const auto typeText = ChildText(node.Get(), L"Type");
    const auto type = typeText ? ParseItemType(*typeText) : std::nullopt;
    item.type = type.value_or(-1);
    items.push_back(std::move(item));
  }
  if (items.empty()) return std::nullopt;
  return items;
}
}  // namespace

std::optional<std::vector<__UNISTINFO>> ReadUnistList(const std::wstring& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // Directories and reparse points are refused before any parsing.
  if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return std::nullopt;
  // The high size word must be zero and the low word between 1 and kMaxUnistListBytes, so empty
  // files and files over 1 MiB never reach the parser.
  if (data.nFileSizeHigh != 0 || data.nFileSizeLow == 0 || data.nFileSizeLow > kMaxUnistListBytes) {
    return std::nullopt;
  }
  // Declared before doc so the DOM object is released before CoUninitialize runs at scope exit.
  ComApartment apartment;
  ComPtr<IXMLDOMDocument2> doc;
  if (FAILED(CoCreateInstance(kDomDocument, nullptr, CLSCTX_INPROC_SERVER, kDomDocument2,
                              reinterpret_cast<void**>(doc.GetAddressOf())))) {
    return std::nullopt;
  }
  return ReadDocument(doc.Get(), file);
}
