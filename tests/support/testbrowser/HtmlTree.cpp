/*
 * Builds, edits and serializes the node tree behind a page. Parser reads the markup once, using a
 * position and a stack of open elements, and turns tags, text and raw-text bodies into HtmlNode
 * children; it lower-cases tag and attribute names and decodes entities. Parents own their
 * children through shared pointers, while each child keeps a raw pointer back to its parent, and
 * AppendChild, RemoveChild and ReplaceChildren keep those two links in step. Reading helpers turn
 * a tree back into markup, into reader text with folded white space, or into flat element lists
 * for lookups by tag, id, link, title and script.
 */
#include "HtmlTree.h"

#include <algorithm>
#include <cwctype>

namespace {
// Elements with no end tag: the parser never pushes them, and the serializer writes no children
// and no closing tag for them.
constexpr std::wstring_view kVoidTags[] = {L"area",  L"base", L"br",   L"col",   L"embed",  L"hr",    L"img",
                                           L"input", L"link", L"meta", L"param", L"source", L"track", L"wbr"};
// Bodies taken verbatim up to the matching end tag; script and style skip entity decoding, while
// title and textarea decode entities.
constexpr std::wstring_view kRawTextTags[] = {L"script", L"style", L"title", L"textarea"};
// These start a new line in InnerText and implicitly close an open p.
constexpr std::wstring_view kBlockTags[] = {
    L"address", L"article",  L"aside",  L"blockquote", L"body",  L"dd", L"div",  L"dl",
    L"dt",      L"fieldset", L"footer", L"form",       L"h1",    L"h2", L"h3",   L"h4",
    L"h5",      L"h6",       L"header", L"hr",         L"html",  L"li", L"main", L"nav",
    L"ol",      L"p",        L"pre",    L"section",    L"table", L"tr", L"ul"};

template <size_t N>
bool OneOf(std::wstring_view value, const std::wstring_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// Characters allowed in a tag name. Name stops at the first other character, e.g. "div class"
// yields div.
bool IsNameChar(wchar_t c) { return std::iswalnum(c) || c == L'-' || c == L'_' || c == L':'; }

bool IsBlock(std::wstring_view tag) { return OneOf(tag, kBlockTags); }

// Which open element a new start tag closes implicitly (the common cases of
// pages written without end tags).
bool ClosesImplicitly(std::wstring_view open, std::wstring_view incoming) {
  // Only the innermost open element is checked against the incoming tag. E.g. with p open, a div
  // start tag closes the p but a span does not; a td or th closes on a new cell or a new row.
  if (open == L"p") return IsBlock(incoming);
  if (open == L"li") return incoming == L"li";
  if (open == L"option") return incoming == L"option";
  if (open == L"td" || open == L"th") return incoming == L"td" || incoming == L"th" || incoming == L"tr";
  if (open == L"tr") return incoming == L"tr";
  return false;
}

class Parser {
 public:
  explicit Parser(std::wstring_view html) : m_html(html) {}

  // The stack starts with only the root, which is never popped, so content after stray end tags
  // still lands under it. Each pass consumes one comment, declaration, end tag, start tag or text
  // run.
  void Run(const HtmlNodePtr& root) {
    m_stack.assign(1, root.get());
    while (m_pos < m_html.size()) {
      // A '<' that is not followed by '!', '?', '/' or a letter, or that is the last character,
      // falls through to Text and stays literal, e.g. "a < b".
      if (m_html[m_pos] == L'<' && m_pos + 1 < m_html.size()) {
        const wchar_t next = m_html[m_pos + 1];
        // Comments are checked before the generic '!' case so that a '>' inside a comment does not
        // end it early.
        if (m_html.compare(m_pos, 4, L"<!--") == 0) {
          SkipPast(L"-->");
          continue;
        }
        if (next == L'!' || next == L'?') {
          SkipPast(L">");
          continue;
        }
        if (next == L'/') {
          EndTag();
          continue;
        }
        if (std::iswalpha(next)) {
          StartTag();
          continue;
        }
      }
      Text();
    }
  }

 private:
  HtmlNode& Current() { return *m_stack.back(); }

  void SkipPast(std::wstring_view end) {
    const size_t found = m_html.find(end, m_pos);
    // An unterminated construct consumes the rest of the input.
    m_pos = found == std::wstring_view::npos ? m_html.size() : found + end.size();
  }

  void Text() {
    // Searching from m_pos + 1 guarantees progress even when the current character is a literal
    // '<'.
    size_t end = m_html.find(L'<', m_pos + 1);
    if (end == std::wstring_view::npos) end = m_html.size();
    AddText(DecodeEntities(m_html.substr(m_pos, end - m_pos)));
    m_pos = end;
  }

  void AddText(std::wstring text) {
    if (text.empty()) return;
    HtmlNode& parent = Current();
    // Adjacent text runs merge into one node: "a < b" is read as "a " and "< b", which become a
    // single "a < b" child.
    if (!parent.children.empty() && parent.children.back()->kind == HtmlNode::Kind::Text) {
      parent.children.back()->text += text;
      return;
    }
    AppendChild(parent, NewText(std::move(text)));
  }

  std::wstring Name() {
    const size_t start = m_pos;
    while (m_pos < m_html.size() && IsNameChar(m_html[m_pos])) ++m_pos;
    return ToLower(m_html.substr(start, m_pos - start));
  }

  void SkipSpace() {
    while (m_pos < m_html.size() && std::iswspace(m_html[m_pos])) ++m_pos;
  }

  // Closes the nearest open element with this name and everything opened inside it, e.g. a stack
  // of root, div, p with </div> leaves only root. The root at index 0 is never searched, so an end
  // tag matching nothing is dropped.
  void EndTag() {
    m_pos += 2;
    const std::wstring name = Name();
    SkipPast(L">");
    for (size_t i = m_stack.size(); i-- > 1;) {
      if (m_stack[i]->tag == name) {
        m_stack.resize(i);
        return;
      }
    }
  }

  void StartTag() {
    ++m_pos;
    HtmlNodePtr element = NewElement(Name());
    bool selfClosing = false;
    while (m_pos < m_html.size()) {
      SkipSpace();
      if (m_pos >= m_html.size()) break;
      const wchar_t c = m_html[m_pos];
      if (c == L'>') {
        ++m_pos;
        break;
      }
      if (c == L'/') {
        selfClosing = true;
        ++m_pos;
        continue;
      }
      // An attribute after a '/' cancels it, so only a '/' right before '>' marks the tag
      // self-closing.
      selfClosing = false;
      size_t start = m_pos;
      // A '/' ends a name only after at least one character, so "checked/>" still sees the closing
      // slash.
      while (m_pos < m_html.size() && !std::iswspace(m_html[m_pos]) && m_html[m_pos] != L'=' && m_html[m_pos] != L'>' &&
             !(m_html[m_pos] == L'/' && m_pos > start)) {
        ++m_pos;
      }
      if (m_pos == start) ++m_pos;  // a lone '=' or similar: step over it
      std::wstring name = ToLower(m_html.substr(start, m_pos - start));
      SkipSpace();
      std::wstring value;
      if (m_pos < m_html.size() && m_html[m_pos] == L'=') {
        ++m_pos;
        SkipSpace();
        value = AttributeValue();
      }
      // For a duplicate attribute the first value is kept; an attribute without '=' gets an empty
      // value.
      if (!name.empty() && !element->Attribute(name))
        element->attributes.emplace_back(std::move(name), std::move(value));
    }
    const std::wstring tag = element->tag;
    while (m_stack.size() > 1 && ClosesImplicitly(Current().tag, tag)) m_stack.pop_back();
    AppendChild(Current(), element);
    // Void tags and any tag written with "/>" are appended but not pushed, so the content after
    // them becomes their sibling.
    if (OneOf(tag, kVoidTags) || selfClosing) return;
    if (OneOf(tag, kRawTextTags)) {
      RawText(*element);
      return;
    }
    // The stack holds raw pointers; the owning reference sits in the parent's children vector.
    m_stack.push_back(element.get());
  }

  // Quoted values run to the matching quote, or to the end of input, and may contain spaces and
  // '>'; unquoted values stop at white space or '>'. Both are entity-decoded.
  std::wstring AttributeValue() {
    if (m_pos >= m_html.size()) return {};
    const wchar_t quote = m_html[m_pos];
    size_t start = m_pos;
    size_t end;
    if (quote == L'"' || quote == L'\'') {
      ++start;
      end = m_html.find(quote, start);
      if (end == std::wstring_view::npos) end = m_html.size();
      m_pos = std::min(end + 1, m_html.size());
    } else {
      while (m_pos < m_html.size() && !std::iswspace(m_html[m_pos]) && m_html[m_pos] != L'>') ++m_pos;
      end = m_pos;
    }
    return DecodeEntities(m_html.substr(start, end - start));
  }

  // Everything up to the matching end tag, as one text child.
  void RawText(HtmlNode& element) {
    // Each "</" is lower-cased and compared with "</" plus the tag, so </SCRIPT> closes a script.
    // A missing end tag takes the rest of the input.
    const std::wstring close = L"</" + element.tag;
    size_t end = m_pos;
    while (true) {
      end = m_html.find(L"</", end);
      if (end == std::wstring_view::npos) {
        end = m_html.size();
        break;
      }
      if (ToLower(m_html.substr(end, close.size())) == close) break;
      end += 2;
    }
    std::wstring_view body = m_html.substr(m_pos, end - m_pos);
    std::wstring text = element.tag == L"script" || element.tag == L"style" ? std::wstring(body) : DecodeEntities(body);
    if (!text.empty()) AppendChild(element, NewText(std::move(text)));
    m_pos = end;
    // Skips the rest of the end tag up to its '>'.
    if (m_pos < m_html.size()) SkipPast(L">");
  }

  std::wstring_view m_html;
  size_t m_pos = 0;
  std::vector<HtmlNode*> m_stack;
};

// The named entities that are recognized; any other name is left literal.
const std::pair<std::wstring_view, wchar_t> kEntities[] = {{L"amp", L'&'},     {L"lt", L'<'},       {L"gt", L'>'},
                                                           {L"quot", L'"'},    {L"apos", L'\''},    {L"nbsp", 0x00A0},
                                                           {L"copy", 0x00A9},  {L"middot", 0x00B7}, {L"mdash", 0x2014},
                                                           {L"ndash", 0x2013}, {L"hellip", 0x2026}};

// Writes a code point as UTF-16. Above 0xFFFF it becomes a surrogate pair: for 0x1F600, 0xF600
// remains after subtracting 0x10000, giving 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00. Zero,
// surrogates and values past 0x10FFFF become U+FFFD.
void AppendCodePoint(std::wstring& out, unsigned long code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    out += L'\xFFFD';
  } else if (code >= 0x10000) {
    code -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (code >> 10));
    out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<wchar_t>(code);
  }
}

// A double quote is escaped only in attribute values, which Serialize always wraps in double
// quotes; single quotes are never escaped.
void Escape(std::wstring& out, std::wstring_view text, bool attribute) {
  for (wchar_t c : text) {
    switch (c) {
      case L'&':
        out += L"&amp;";
        break;
      case L'<':
        out += L"&lt;";
        break;
      case L'>':
        out += L"&gt;";
        break;
      case L'"':
        if (attribute) {
          out += L"&quot;";
          break;
        }
        [[fallthrough]];
      default:
        out += c;
    }
  }
}

void Serialize(const HtmlNode& node, std::wstring& out);

void SerializeChildren(const HtmlNode& node, std::wstring& out) {
  // Script and style text is written unescaped, matching how RawText stored it, so a script
  // containing '<' round-trips unchanged.
  const bool raw = node.tag == L"script" || node.tag == L"style";
  for (const HtmlNodePtr& child : node.children) {
    if (raw && child->kind == HtmlNode::Kind::Text) {
      out += child->text;
    } else {
      Serialize(*child, out);
    }
  }
}

// Every attribute is written as name="value", even one parsed without a value, e.g. <input
// disabled> comes back as <input disabled="">.
void Serialize(const HtmlNode& node, std::wstring& out) {
  if (node.kind == HtmlNode::Kind::Text) {
    Escape(out, node.text, false);
    return;
  }
  out += L'<';
  out += node.tag;
  for (const auto& [name, value] : node.attributes) {
    out += L' ';
    out += name;
    out += L"=\"";
    Escape(out, value, true);
    out += L'"';
  }
  out += L'>';
  if (OneOf(node.tag, kVoidTags)) return;
  SerializeChildren(node, out);
  out += L"</";
  out += node.tag;
  out += L'>';
}

// Collects reader text: `pendingSpace` folds white space, `out` ends a line at blocks.
struct TextCollector {
  std::wstring out;
  bool pendingSpace = false;

  void Break() {
    pendingSpace = false;
    // Adds at most one newline, so nested blocks do not stack blank lines, and adds none at the
    // very start.
    if (!out.empty() && out.back() != L'\n') out += L'\n';
  }

  void Add(std::wstring_view text) {
    for (wchar_t c : text) {
      // A run of white space collapses to one space, which is written only before the next visible
      // character and never at a line start. Non-breaking spaces count as visible and come out as
      // plain spaces.
      if (std::iswspace(c) && c != 0x00A0) {
        pendingSpace = true;
        continue;
      }
      if (pendingSpace && !out.empty() && out.back() != L'\n') out += L' ';
      pendingSpace = false;
      out += c == 0x00A0 ? L' ' : c;
    }
  }

  void Walk(const HtmlNode& node) {
    if (node.kind == HtmlNode::Kind::Text) {
      Add(node.text);
      return;
    }
    // These elements are not rendered, so they contribute no text.
    if (node.tag == L"script" || node.tag == L"style" || node.tag == L"title" || node.tag == L"head") return;
    if (node.tag == L"br") {
      // A br always adds a newline, even right after another, so two br tags give an empty line.
      out += L'\n';
      pendingSpace = false;
      return;
    }
    const bool block = IsBlock(node.tag);
    if (block) Break();
    for (const HtmlNodePtr& child : node.children) Walk(*child);
    if (block) Break();
  }
};

void CollectElements(const HtmlNode& node, std::wstring_view tag, std::vector<HtmlNodePtr>& out) {
  for (const HtmlNodePtr& child : node.children) {
    if (child->kind != HtmlNode::Kind::Element) continue;
    if (tag.empty() || tag == L"*" || child->tag == tag) out.push_back(child);
    CollectElements(*child, tag, out);
  }
}
}  // namespace

std::wstring ToLower(std::wstring_view text) {
  std::wstring lower(text);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  return lower;
}

// The name is compared lower-cased, so lookups ignore case; the first pair with that name wins.
std::optional<std::wstring> HtmlNode::Attribute(std::wstring_view name) const {
  const std::wstring lower = ToLower(name);
  for (const auto& [key, value] : attributes) {
    if (key == lower) return value;
  }
  return std::nullopt;
}

// An existing value is replaced in place, which keeps the attribute order; otherwise a new pair is
// appended.
void HtmlNode::SetAttribute(std::wstring_view name, const std::wstring& value) {
  const std::wstring lower = ToLower(name);
  for (auto& [key, existing] : attributes) {
    if (key == lower) {
      existing = value;
      return;
    }
  }
  attributes.emplace_back(lower, value);
}

// On each '&' it looks at most 10 characters ahead for ';'. E.g. "&amp;" gives '&', and "&#65;"
// and "&#x41;" both give 'A'. An unknown name, a malformed number, or a missing or distant ';'
// keeps the '&' and carries on from the next character, so the rest stays literal.
std::wstring DecodeEntities(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'&') {
      out += text[i];
      continue;
    }
    const size_t semicolon = text.find(L';', i + 1);
    if (semicolon == std::wstring_view::npos || semicolon - i > 10) {
      out += L'&';
      continue;
    }
    const std::wstring_view name = text.substr(i + 1, semicolon - i - 1);
    bool decoded = false;
    if (name.size() > 1 && name[0] == L'#') {
      const bool hex = name[1] == L'x' || name[1] == L'X';
      const std::wstring digits(name.substr(hex ? 2 : 1));
      if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](wchar_t c) {
            return hex ? std::iswxdigit(c) != 0 : std::iswdigit(c) != 0;
          })) {
        // At most eight digits fit, and AppendCodePoint turns any result that is out of range into
        // U+FFFD.
        AppendCodePoint(out, std::wcstoul(digits.c_str(), nullptr, hex ? 16 : 10));
        decoded = true;
      }
    } else {
      for (const auto& [entity, c] : kEntities) {
        if (name == entity) {
          out += c;
          decoded = true;
          break;
        }
      }
    }
    if (decoded) {
      // Jumps to the ';'; the loop's ++i then moves past it.
      i = semicolon;
    } else {
      out += L'&';
    }
  }
  return out;
}

HtmlNodePtr NewElement(std::wstring_view tag) {
  auto node = std::make_shared<HtmlNode>();
  node->kind = HtmlNode::Kind::Element;
  node->tag = ToLower(tag);
  return node;
}

HtmlNodePtr NewText(std::wstring text) {
  auto node = std::make_shared<HtmlNode>();
  node->kind = HtmlNode::Kind::Text;
  node->text = std::move(text);
  return node;
}

// Returns the removed node, so the caller keeps it alive, or null when child is not a direct
// child; the removed node's parent link is cleared.
HtmlNodePtr RemoveChild(HtmlNode& parent, const HtmlNode* child) {
  auto it = std::find_if(parent.children.begin(), parent.children.end(),
                         [child](const HtmlNodePtr& node) { return node.get() == child; });
  if (it == parent.children.end()) return nullptr;
  HtmlNodePtr removed = *it;
  parent.children.erase(it);
  removed->parent = nullptr;
  return removed;
}

// Refuses a null child, a text parent, and a child that is the parent itself or one of its
// ancestors, since that would make a cycle. A child that already has a parent is first removed
// there, so appending moves it.
bool AppendChild(HtmlNode& parent, const HtmlNodePtr& child) {
  if (!child || parent.kind != HtmlNode::Kind::Element) return false;
  for (const HtmlNode* at = &parent; at; at = at->parent) {
    if (at == child.get()) return false;
  }
  // child may refer to the very pointer that removal erases, so keep holds a reference until the
  // node is in its new parent.
  HtmlNodePtr keep = child;
  if (child->parent) RemoveChild(*child->parent, child.get());
  keep->parent = &parent;
  parent.children.push_back(std::move(keep));
  return true;
}

void ReplaceChildren(HtmlNode& parent, std::vector<HtmlNodePtr> children) {
  // Old children are detached rather than destroyed, so wrappers still holding them keep valid
  // nodes with no parent.
  for (const HtmlNodePtr& old : parent.children) old->parent = nullptr;
  parent.children.clear();
  for (const HtmlNodePtr& child : children) AppendChild(parent, child);
}

HtmlNodePtr ParseHtmlDocument(std::wstring_view html) {
  // The root is an element named #document, which element code hides when asked for a parent.
  HtmlNodePtr root = NewElement(L"#document");
  Parser(html).Run(root);
  return root;
}

std::vector<HtmlNodePtr> ParseHtmlFragment(std::wstring_view html) {
  // Parsed under a temporary holder; the top-level nodes are then detached so they are not left
  // pointing at the holder once it is freed.
  HtmlNodePtr holder = NewElement(L"#fragment");
  Parser(html).Run(holder);
  std::vector<HtmlNodePtr> nodes = holder->children;
  for (const HtmlNodePtr& node : nodes) node->parent = nullptr;
  return nodes;
}

std::wstring InnerText(const HtmlNode& node) {
  TextCollector collector;
  if (node.kind == HtmlNode::Kind::Text) return node.text;
  for (const HtmlNodePtr& child : node.children) collector.Walk(*child);
  std::wstring& text = collector.out;
  while (!text.empty() && (text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  return text;
}

std::wstring InnerHtml(const HtmlNode& node) {
  std::wstring out;
  if (node.kind == HtmlNode::Kind::Text) {
    Escape(out, node.text, false);
    return out;
  }
  SerializeChildren(node, out);
  return out;
}

std::wstring OuterHtml(const HtmlNode& node) {
  std::wstring out;
  Serialize(node, out);
  return out;
}

std::vector<HtmlNodePtr> ElementsByTag(const HtmlNodePtr& root, std::wstring_view tag) {
  std::vector<HtmlNodePtr> found;
  // An empty tag or "*" collects every element below root in document order, excluding root
  // itself.
  if (root) CollectElements(*root, ToLower(tag), found);
  return found;
}

HtmlNodePtr ElementById(const HtmlNodePtr& root, std::wstring_view id) {
  // An empty id matches nothing, even an element whose id attribute is empty.
  if (id.empty()) return nullptr;
  for (const HtmlNodePtr& element : ElementsByTag(root, L"")) {
    if (element->Attribute(L"id") == std::wstring(id)) return element;
  }
  return nullptr;
}

// Tries an exact id first, then the first link whose href contains the text anywhere, e.g. "next"
// matches the href "page?next=1".
HtmlNodePtr ClickTarget(const HtmlNodePtr& root, std::wstring_view idOrHref) {
  if (HtmlNodePtr element = ElementById(root, idOrHref)) return element;
  if (idOrHref.empty()) return nullptr;
  for (const HtmlNodePtr& link : ElementsByTag(root, L"a")) {
    const std::optional<std::wstring> href = link->Attribute(L"href");
    if (href && href->find(idOrHref) != std::wstring::npos) return link;
  }
  return nullptr;
}

// Recovers the owning pointer for a raw node by finding it in its parent's child list. Gives root
// when the node is the root, and null for any other node without a parent.
HtmlNodePtr OwnerPtr(const HtmlNodePtr& root, const HtmlNode* node) {
  if (!root || !node) return nullptr;
  if (root.get() == node) return root;
  if (!node->parent) return nullptr;
  for (const HtmlNodePtr& sibling : node->parent->children) {
    if (sibling.get() == node) return sibling;
  }
  return nullptr;
}

// Folds white space in the first title's text, e.g. "  My\n Page " becomes "My Page".
std::wstring DocumentTitle(const HtmlNodePtr& root) {
  const std::vector<HtmlNodePtr> titles = ElementsByTag(root, L"title");
  if (titles.empty()) return {};
  std::wstring text;
  for (const HtmlNodePtr& child : titles.front()->children) text += child->text;
  TextCollector collector;
  collector.Add(text);
  return collector.out;
}

// Skips external scripts, and any script whose type is non-empty and mentions neither javascript
// nor jscript in any case; a missing or empty type counts as script. Sources come back in document
// order.
std::vector<std::wstring> ScriptBlocks(const HtmlNodePtr& root) {
  std::vector<std::wstring> blocks;
  for (const HtmlNodePtr& script : ElementsByTag(root, L"script")) {
    if (script->Attribute(L"src")) continue;
    const std::optional<std::wstring> type = script->Attribute(L"type");
    if (type && !type->empty() && ToLower(*type).find(L"javascript") == std::wstring::npos &&
        ToLower(*type).find(L"jscript") == std::wstring::npos) {
      continue;
    }
    std::wstring source;
    for (const HtmlNodePtr& child : script->children) source += child->text;
    blocks.push_back(std::move(source));
  }
  return blocks;
}

// Falls back to the whole tree when there is no body element.
HtmlNodePtr BodyOf(const HtmlNodePtr& root) {
  const std::vector<HtmlNodePtr> bodies = ElementsByTag(root, L"body");
  return bodies.empty() ? root : bodies.front();
}
