/*
 * Exposes tree nodes to hosts and page script as COM objects. CHtmlElement answers both the
 * IHTMLElement methods a host calls and name-based IDispatch calls from script: GetIDsOfNames maps
 * names through kElementNames, and Invoke routes each DISPID to Member, which reads or edits the
 * shared HtmlNode and then usually tells the owning document through Changed. CHtmlCollection
 * holds a snapshot vector of nodes and turns lookups into element objects through the document's
 * Wrap. NodeOf recovers the node from an object that script passes back, by asking it for the
 * private IID_IHtmlNodeHolder interface.
 */
#include "HtmlElement.h"

#include "HtmlDocument.h"
#include "UrlParts.h"

using Microsoft::WRL::ComPtr;

// {6F3C1E52-8B0A-4C47-9E1D-2A7B5C0D4E11}
const IID IID_IHtmlNodeHolder = {0x6f3c1e52, 0x8b0a, 0x4c47, {0x9e, 0x1d, 0x2a, 0x7b, 0x5c, 0x0d, 0x4e, 0x11}};

namespace {
// Member DISPIDs start at 1, so DISPID_VALUE (0) is not an element member; the order of the
// enumerators fixes each number.
enum : DISPID {
  kId = 1,
  kTagName,
  kNodeName,
  kNodeType,
  kInnerHtml,
  kInnerText,
  kTextContent,
  kValue,
  kHref,
  kClassName,
  kGetAttribute,
  kSetAttribute,
  kRemoveAttribute,
  kAppendChild,
  kRemoveChild,
  kClick,
  kOnClick,
  kParentNode,
  kData,
  kTarget,
  kType,
  kOuterHtml,
};

// Some names share one DISPID: parentElement behaves exactly like parentNode, and nodeValue like
// data.
const DispName kElementNames[] = {
    {L"id", kId},
    {L"tagName", kTagName},
    {L"nodeName", kNodeName},
    {L"nodeType", kNodeType},
    {L"innerHTML", kInnerHtml},
    {L"innerText", kInnerText},
    {L"textContent", kTextContent},
    {L"value", kValue},
    {L"href", kHref},
    {L"className", kClassName},
    {L"getAttribute", kGetAttribute},
    {L"setAttribute", kSetAttribute},
    {L"removeAttribute", kRemoveAttribute},
    {L"appendChild", kAppendChild},
    {L"removeChild", kRemoveChild},
    {L"click", kClick},
    {L"onclick", kOnClick},
    {L"parentNode", kParentNode},
    {L"parentElement", kParentNode},
    {L"data", kData},
    {L"nodeValue", kData},
    {L"target", kTarget},
    {L"type", kType},
    {L"outerHTML", kOuterHtml},
};

// Collection Invoke also accepts DISPID_VALUE as item, so a default call such as coll(0) indexes
// the collection.
enum : DISPID { kLength = 1, kItem };
const DispName kCollectionNames[] = {{L"length", kLength}, {L"item", kItem}};

// A null BSTR reads as an empty string; the length comes from SysStringLen, so embedded nulls are
// kept.
std::wstring TextOf(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

// A null result from MakeBstr is reported as E_OUTOFMEMORY.
HRESULT Out(BSTR* out, const std::wstring& text) {
  if (!out) return E_POINTER;
  *out = MakeBstr(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Tags are stored lower-case by NewElement; this gives the upper-case form that tagName returns,
// e.g. div becomes DIV.
std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(c));
  return text;
}
}  // namespace

// Returns null for a null argument and for any object that does not answer IID_IHtmlNodeHolder,
// such as a script object; the reference taken by QueryInterface is released when holder leaves
// scope.
HtmlNodePtr NodeOf(IUnknown* object) {
  if (!object) return nullptr;
  ComPtr<IUnknown> holder;
  if (FAILED(object->QueryInterface(IID_IHtmlNodeHolder, reinterpret_cast<void**>(holder.GetAddressOf())))) {
    return nullptr;
  }
  // CHtmlElement answers this IID with its IHtmlNodeHolder base, which is why the pointer can be
  // cast back to that interface.
  return static_cast<IHtmlNodeHolder*>(holder.Get())->Node();
}

// The document is held by a counted reference, so it lives at least as long as any element object
// made for it.
CHtmlElement::CHtmlElement(HtmlNodePtr node, CHtmlDocument* document) : m_node(std::move(node)), m_document(document) {}

HRESULT CHtmlElement::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown, IDispatch and IHTMLElement all resolve to the same IHTMLElement pointer, so identity
  // comparisons through IUnknown stay consistent.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLElement) {
    *out = static_cast<IHTMLElement*>(this);
  } else if (riid == IID_IHtmlNodeHolder) {
    *out = static_cast<IHtmlNodeHolder*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT CHtmlElement::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return LookUpNames(kElementNames, names, count, ids);
}

HRESULT CHtmlElement::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                             UINT*) {
  try {
    // No exception from Member may cross the COM boundary, so any exception becomes E_UNEXPECTED.
    return Member(id, flags, DispArgs(params), result);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// For a text node its own text is replaced; for an element all children are replaced by one new
// text node, so any markup inside is dropped.
void CHtmlElement::SetText(const std::wstring& text) {
  if (m_node->kind == HtmlNode::Kind::Text) {
    m_node->text = text;
  } else {
    ReplaceChildren(*m_node, {NewText(text)});
  }
  m_document->Changed();
}

// Property gets write the value to result, property puts (IsPut) take the new value from argument
// 0, and methods read their arguments by position. Unknown DISPIDs give DISP_E_MEMBERNOTFOUND.
HRESULT CHtmlElement::Member(DISPID id, WORD flags, const DispArgs& args, VARIANT* result) {
  HtmlNode& node = *m_node;
  const bool isText = node.kind == HtmlNode::Kind::Text;
  switch (id) {
    case kId:
    case kClassName:
    case kTarget:
    case kType: {
      // Each of these mirrors the attribute of the same name, except className, which maps to
      // class. A missing attribute reads as an empty string, and puts here do not call Changed.
      const wchar_t* name = id == kId ? L"id" : id == kClassName ? L"class" : id == kTarget ? L"target" : L"type";
      if (IsPut(flags)) {
        node.SetAttribute(name, args.TextOr(0));
        return S_OK;
      }
      return ReturnText(result, node.Attribute(name).value_or(L""));
    }
    case kTagName:
    case kNodeName:
      // Text nodes report #text and elements their upper-cased tag, e.g. a stored span reads as
      // SPAN.
      return ReturnText(result, isText ? L"#text" : Upper(node.tag));
    case kNodeType:
      // Uses the DOM node type numbers: 3 for text, and 1 for every other node, including the
      // #document root.
      return ReturnNumber(result, isText ? 3 : 1);
    case kInnerHtml:
      if (IsPut(flags)) {
        // Text nodes cannot hold children, so an innerHTML put on one fails with E_FAIL.
        if (isText) return E_FAIL;
        // The fragment comes back parentless, and ReplaceChildren detaches the old children before
        // it attaches the new nodes.
        ReplaceChildren(node, ParseHtmlFragment(args.TextOr(0)));
        m_document->Changed();
        return S_OK;
      }
      return ReturnText(result, InnerHtml(node));
    case kInnerText:
    case kTextContent:
    case kData:
      if (IsPut(flags)) {
        SetText(args.TextOr(0));
        return S_OK;
      }
      return ReturnText(result, InnerText(node));
    case kValue:
      if (IsPut(flags)) {
        // A textarea keeps its value as its text content, because the parser stores its body as a
        // text child; other elements keep the value in the value attribute.
        if (node.tag == L"textarea") {
          SetText(args.TextOr(0));
        } else {
          node.SetAttribute(L"value", args.TextOr(0));
          m_document->Changed();
        }
        return S_OK;
      }
      return ReturnText(result, node.tag == L"textarea" ? InnerText(node) : node.Attribute(L"value").value_or(L""));
    case kHref:
      if (IsPut(flags)) {
        node.SetAttribute(L"href", args.TextOr(0));
        return S_OK;
      }
      // The stored href is passed through ResolveUrl with the document URL; an element without
      // href reads as an empty string.
      return ReturnText(result,
                        node.Attribute(L"href") ? ResolveUrl(m_document->Url(), *node.Attribute(L"href")) : L"");
    case kOuterHtml:
      return ReturnText(result, OuterHtml(node));
    case kGetAttribute: {
      // Attribute lower-cases the name, so this lookup ignores case. A missing attribute returns
      // VT_NULL rather than an empty string, matching getAttribute below.
      const std::optional<std::wstring> value = node.Attribute(args.TextOr(0));
      if (!value) {
        if (result) {
          VariantInit(result);
          result->vt = VT_NULL;
        }
        return S_OK;
      }
      return ReturnText(result, *value);
    }
    case kSetAttribute:
      node.SetAttribute(args.TextOr(0), args.TextOr(1));
      m_document->Changed();
      return S_OK;
    case kRemoveAttribute: {
      // The name is lower-cased to match stored names, which SetAttribute and the parser
      // lower-case. No Changed call follows.
      const std::wstring name = ToLower(args.TextOr(0));
      std::erase_if(node.attributes, [&](const auto& attribute) { return attribute.first == name; });
      return S_OK;
    }
    case kAppendChild: {
      // NodeOf gives null for anything that is not an element object, and AppendChild refuses text
      // parents and cycles, e.g. appending an ancestor of this node. Either case gives
      // E_INVALIDARG. A node already in the tree is moved, not copied.
      IDispatch* child = args.Dispatch(0);
      const HtmlNodePtr childNode = NodeOf(child);
      if (!childNode || !AppendChild(node, childNode)) return E_INVALIDARG;
      m_document->Changed();
      return ReturnDispatch(result, child);
    }
    case kRemoveChild: {
      IDispatch* child = args.Dispatch(0);
      const HtmlNodePtr childNode = NodeOf(child);
      // Fails with E_INVALIDARG when the argument is not an element object or is not a direct
      // child of this node.
      if (!childNode || !RemoveChild(node, childNode.get())) return E_INVALIDARG;
      m_document->Changed();
      return ReturnDispatch(result, child);
    }
    case kClick:
      return click();
    case kOnClick:
      if (IsPut(flags)) {
        // Handlers live on the document, keyed by node address, so every wrapper object for the
        // same node sees the same handler.
        m_document->SetHandler(m_node.get(), args.Dispatch(0));
        return S_OK;
      }
      return ReturnDispatch(result, m_document->HandlerOf(m_node.get()).Get());
    case kParentNode: {
      // The #document root is hidden from script, so top-level nodes report a null parent, as
      // detached nodes do.
      if (!node.parent || node.parent->tag == L"#document") return ReturnDispatch(result, nullptr);
      // The node keeps only a raw parent pointer, so OwnerPtr finds the shared pointer to that
      // parent in the grandparent's child list, or uses the root, before wrapping it.
      return ReturnDispatch(result, m_document->Wrap(OwnerPtr(m_document->Root(), node.parent)).Get());
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

// The value is turned into text through VariantText, and anything it yields nothing for is stored
// as an empty string. The flags argument is ignored.
HRESULT CHtmlElement::setAttribute(BSTR name, VARIANT value, LONG) {
  m_node->SetAttribute(TextOf(name), VariantText(value).value_or(L""));
  m_document->Changed();
  return S_OK;
}

HRESULT CHtmlElement::getAttribute(BSTR name, LONG, VARIANT* value) {
  if (!value) return E_POINTER;
  VariantInit(value);
  const std::optional<std::wstring> text = m_node->Attribute(TextOf(name));
  if (!text) {
    value->vt = VT_NULL;
    return S_OK;
  }
  return ReturnText(value, *text);
}

// success reports whether any attribute was removed. No Changed notification follows.
HRESULT CHtmlElement::removeAttribute(BSTR name, LONG, VARIANT_BOOL* success) {
  const std::wstring lower = ToLower(TextOf(name));
  const size_t removed =
      std::erase_if(m_node->attributes, [&](const auto& attribute) { return attribute.first == lower; });
  if (success) *success = removed ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CHtmlElement::put_id(BSTR value) {
  m_node->SetAttribute(L"id", TextOf(value));
  return S_OK;
}

HRESULT CHtmlElement::get_id(BSTR* value) { return Out(value, m_node->Attribute(L"id").value_or(L"")); }

// Unlike get_id, a missing class attribute gives a null BSTR with S_OK rather than an empty
// string.
HRESULT CHtmlElement::get_className(BSTR* value) {
  const std::optional<std::wstring> name = m_node->Attribute(L"class");
  if (!value) return E_POINTER;
  *value = nullptr;
  return name ? Out(value, *name) : S_OK;
}

HRESULT CHtmlElement::get_tagName(BSTR* value) { return Out(value, Upper(m_node->tag)); }

// Returns S_OK with a null parent at the top level, or when Wrap yields nothing.
HRESULT CHtmlElement::get_parentElement(IHTMLElement** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (!m_node->parent || m_node->parent->tag == L"#document") return S_OK;
  ComPtr<IDispatch> wrapped = m_document->Wrap(OwnerPtr(m_document->Root(), m_node->parent));
  return wrapped ? wrapped->QueryInterface(IID_PPV_ARGS(parent)) : S_OK;
}

// A click after the page has been left (null Host) is accepted and does nothing; otherwise the
// host performs the click, and any exception it throws becomes E_UNEXPECTED.
HRESULT CHtmlElement::click() {
  PageHost* host = m_document->Host();
  if (!host) return S_OK;
  try {
    host->ClickElement(m_node);
  } catch (...) {
    return E_UNEXPECTED;
  }
  return S_OK;
}

HRESULT CHtmlElement::put_innerHTML(BSTR value) {
  if (m_node->kind == HtmlNode::Kind::Text) return E_FAIL;
  ReplaceChildren(*m_node, ParseHtmlFragment(TextOf(value)));
  m_document->Changed();
  return S_OK;
}

HRESULT CHtmlElement::get_innerHTML(BSTR* value) { return Out(value, InnerHtml(*m_node)); }

HRESULT CHtmlElement::put_innerText(BSTR value) {
  SetText(TextOf(value));
  return S_OK;
}

HRESULT CHtmlElement::get_innerText(BSTR* value) { return Out(value, InnerText(*m_node)); }

HRESULT CHtmlElement::get_outerHTML(BSTR* value) { return Out(value, OuterHtml(*m_node)); }

// The empty tag collects every element descendant in document order, excluding this node itself
// and any text nodes.
HRESULT CHtmlElement::get_all(IDispatch** all) {
  if (!all) return E_POINTER;
  *all = new CHtmlCollection(ElementsByTag(m_node, L""), m_document.Get());
  return S_OK;
}

CHtmlCollection::CHtmlCollection(std::vector<HtmlNodePtr> elements, CHtmlDocument* document)
    : m_elements(std::move(elements)), m_document(document) {}

HRESULT CHtmlCollection::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_IHTMLElementCollection) return E_NOINTERFACE;
  *out = static_cast<IHTMLElementCollection*>(this);
  AddRef();
  return S_OK;
}

HRESULT CHtmlCollection::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return LookUpNames(kCollectionNames, names, count, ids);
}

HRESULT CHtmlCollection::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) {
  const DispArgs args(params);
  // length counts the nodes captured when the collection was made; later tree edits do not change
  // it.
  if (id == kLength) return ReturnNumber(result, static_cast<long>(m_elements.size()));
  // item and the default member both look up argument 0 and pass an empty index, so a name lookup
  // returns the first match. A missing argument gives a null result.
  if (id == kItem || id == DISPID_VALUE) {
    VARIANT missing;
    VariantInit(&missing);
    const VARIANT* which = args.At(0);
    const HtmlNodePtr found = which ? Find(*which, missing) : nullptr;
    return ReturnDispatch(result, found ? m_document->Wrap(found).Get() : nullptr);
  }
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT CHtmlCollection::get_length(LONG* length) {
  if (!length) return E_POINTER;
  *length = static_cast<LONG>(m_elements.size());
  return S_OK;
}

// A non-string argument that converts to a 32-bit integer is a position: e.g. 2 picks the third
// element, and negative or past-the-end values give null. Anything else, including a string such
// as "1", is compared as text with each element's id and name attributes, and index picks the nth
// match counting from 0.
HtmlNodePtr CHtmlCollection::Find(const VARIANT& name, const VARIANT& index) const {
  VARIANT number;
  VariantInit(&number);
  if (name.vt != VT_BSTR && SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(&name), 0, VT_I4))) {
    const long at = number.lVal;
    return at >= 0 && static_cast<size_t>(at) < m_elements.size() ? m_elements[at] : nullptr;
  }
  const std::wstring key = VariantText(name).value_or(L"");
  long skip = 0;
  if (SUCCEEDED(VariantChangeType(&number, const_cast<VARIANT*>(&index), 0, VT_I4))) skip = number.lVal;
  for (const HtmlNodePtr& element : m_elements) {
    if (element->Attribute(L"id") == key || element->Attribute(L"name") == key) {
      // skip counts down once per match. With index 1 the first match moves skip to 0 and the
      // second match is returned; a negative index never reaches 0, so nothing is found.
      if (skip-- == 0) return element;
    }
  }
  return nullptr;
}

HRESULT CHtmlCollection::item(VARIANT name, VARIANT index, IDispatch** element) {
  if (!element) return E_POINTER;
  *element = nullptr;
  const HtmlNodePtr found = Find(name, index);
  if (!found) return S_OK;
  *element = m_document->Wrap(found).Detach();
  return S_OK;
}

// Filters this collection's snapshot, not the live tree, by exact lower-cased tag. Unlike
// ElementsByTag, an empty name or "*" is not a wildcard here.
HRESULT CHtmlCollection::tags(VARIANT tag, IDispatch** elements) {
  if (!elements) return E_POINTER;
  const std::wstring name = ToLower(VariantText(tag).value_or(L""));
  std::vector<HtmlNodePtr> matching;
  for (const HtmlNodePtr& element : m_elements) {
    if (element->tag == name) matching.push_back(element);
  }
  *elements = new CHtmlCollection(std::move(matching), m_document.Get());
  return S_OK;
}
