#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A page as the test browser holds it: elements and text in document order.
// The parser is tolerant: unknown or unclosed tags never fail, stray end
// tags are ignored, and <script>, <style>, <title> and <textarea> keep their
// content as one text child.
struct HtmlNode {
  enum class Kind { Element, Text };

  Kind kind = Kind::Element;
  std::wstring tag;  // lower case; "#document" for the root
  std::vector<std::pair<std::wstring, std::wstring>> attributes;
  std::wstring text;  // of a text node, entities decoded
  std::vector<std::shared_ptr<HtmlNode>> children;
  HtmlNode* parent = nullptr;

  bool IsElement(std::wstring_view name) const { return kind == Kind::Element && tag == name; }
  std::optional<std::wstring> Attribute(std::wstring_view name) const;  // names compare without case
  void SetAttribute(std::wstring_view name, const std::wstring& value);
};
using HtmlNodePtr = std::shared_ptr<HtmlNode>;

HtmlNodePtr ParseHtmlDocument(std::wstring_view html);
// The nodes a fragment (innerHTML) parses into, without a parent.
std::vector<HtmlNodePtr> ParseHtmlFragment(std::wstring_view html);

std::wstring DecodeEntities(std::wstring_view text);

HtmlNodePtr NewElement(std::wstring_view tag);
HtmlNodePtr NewText(std::wstring text);
// Moves `child` from wherever it was to the end of `parent`'s children.
// False when that would put a node inside itself.
bool AppendChild(HtmlNode& parent, const HtmlNodePtr& child);
void ReplaceChildren(HtmlNode& parent, std::vector<HtmlNodePtr> children);
HtmlNodePtr RemoveChild(HtmlNode& parent, const HtmlNode* child);

// Text as a reader sees it: runs of white space collapse to one space,
// block elements and <br> break lines, script and style contribute nothing.
std::wstring InnerText(const HtmlNode& node);
std::wstring InnerHtml(const HtmlNode& node);
std::wstring OuterHtml(const HtmlNode& node);

// Elements below `root` in document order; `tag` "" (or "*") for all.
std::vector<HtmlNodePtr> ElementsByTag(const HtmlNodePtr& root, std::wstring_view tag);
HtmlNodePtr ElementById(const HtmlNodePtr& root, std::wstring_view id);
// The first element with this id or, when none has it, the first <a> whose href contains `text`.
HtmlNodePtr ClickTarget(const HtmlNodePtr& root, std::wstring_view idOrHref);
// The shared_ptr that owns `node` inside `root`'s tree; null when it is not there.
HtmlNodePtr OwnerPtr(const HtmlNodePtr& root, const HtmlNode* node);

std::wstring DocumentTitle(const HtmlNodePtr& root);
// Source of each <script> without a src, in document order.
std::vector<std::wstring> ScriptBlocks(const HtmlNodePtr& root);
// <body>, or the root when the page has none.
HtmlNodePtr BodyOf(const HtmlNodePtr& root);

std::wstring ToLower(std::wstring_view text);
