/*
 * Flattens a parsed body into lines of styled runs for the painter. LayOutPage passes each child
 * of body to LayoutBuilder::Walk. Walk skips content that is not shown, turns buttons and inputs
 * into single bracketed words and breaks lines around block elements and <br>. It also hands the
 * nearest <a href> down so that text inside it becomes link text. Text is added one character at a
 * time: white space only sets m_pendingSpace, which Append turns into at most one space before the
 * next visible character. Runs merge while their style and node match, and Finish flushes the last
 * line.
 */
#include "PageLayout.h"

#include <cwctype>

namespace {
bool IsHeading(const std::wstring& tag) {
  // Exactly two characters with a digit from 1 to 6, so "h7" and "hr" are not headings.
  return tag.size() == 2 && tag[0] == L'h' && tag[1] >= L'1' && tag[1] <= L'6';
}

bool StartsLine(const std::wstring& tag) {
  static const wchar_t* const kBlocks[] = {L"div", L"p",     L"ul",    L"ol",  L"li",   L"table", L"tr", L"form",
                                           L"pre", L"hr",    L"body",  L"dl",  L"dt",   L"dd",    L"section",
                                           L"header", L"footer", L"nav", L"article", L"blockquote"};
  for (const wchar_t* block : kBlocks) {
    if (tag == block) return true;
  }
  return IsHeading(tag);
}

class LayoutBuilder {
 public:
  std::vector<LayoutLine> Finish() {
    Break();
    return std::move(m_lines);
  }

  void Walk(const HtmlNodePtr& node, const HtmlNodePtr& link) {
    if (node->kind == HtmlNode::Kind::Text) {
      AddText(node->text, link ? LayoutRun::Style::Link : LayoutRun::Style::Text, link);
      return;
    }
    const std::wstring& tag = node->tag;
    if (tag == L"script" || tag == L"style" || tag == L"title" || tag == L"head") return;
    if (tag == L"br") {
      Break(true);
      return;
    }
    if (tag == L"button") {
      AddWord(L"[" + InnerText(*node) + L"]", LayoutRun::Style::Button, node);
      return;
    }
    if (tag == L"input") {
      const std::wstring type = ToLower(node->Attribute(L"type").value_or(L"text"));
      if (type == L"hidden") return;
      const std::wstring value = node->Attribute(L"value").value_or(L"");
      // Short values are padded to 12 characters so that even an empty field has width: the value
      // "abc" becomes "[abc" followed by nine spaces and "]".
      AddWord(L"[" + value + std::wstring(value.size() < 12 ? 12 - value.size() : 0, L' ') + L"]",
              LayoutRun::Style::Input, node);
      return;
    }
    const bool block = StartsLine(tag);
    if (block) Break();
    const bool heading = IsHeading(tag);
    if (heading) m_heading = true;
    // An <a> with an href becomes the link for everything inside it; one without an href keeps the
    // outer link in place.
    const HtmlNodePtr childLink = tag == L"a" && node->Attribute(L"href") ? node : link;
    for (const HtmlNodePtr& child : node->children) Walk(child, childLink);
    if (block) Break();
    if (heading) m_heading = false;
  }

 private:
  // Empty lines are dropped unless evenEmpty is set, so nested blocks give one break while
  // <br><br> leaves an empty line.
  void Break(bool evenEmpty = false) {
    if (m_current.runs.empty() && !evenEmpty) return;
    m_lines.push_back(std::move(m_current));
    m_current = LayoutLine{};
    // The next line starts with the current heading state, which Append sets again when its first
    // run arrives.
    m_current.heading = m_heading;
    m_pendingSpace = false;
  }

  void AddText(const std::wstring& text, LayoutRun::Style style, const HtmlNodePtr& node) {
    for (wchar_t c : text) {
      if (std::iswspace(c) || c == 0x00A0) {
        m_pendingSpace = true;
        continue;
      }
      Append(std::wstring(1, c), style, node);
    }
  }

  void AddWord(const std::wstring& word, LayoutRun::Style style, const HtmlNodePtr& node) {
    // A word gets a space before it unless it starts the line, and a pending space after it, so
    // neighbouring buttons and inputs never touch.
    m_pendingSpace = m_pendingSpace || !m_current.runs.empty();
    Append(word, style, node);
    m_pendingSpace = true;
  }

  void Append(const std::wstring& text, LayoutRun::Style style, const HtmlNodePtr& node) {
    // The line's heading flag follows the state at its first run, so text inside h1 to h6 marks
    // its whole line.
    if (m_current.runs.empty()) m_current.heading = m_heading;
    if (m_pendingSpace && !m_current.runs.empty()) {
      LayoutRun& last = m_current.runs.back();
      // Button and input runs never merge, so each one stays a separate click target.
      const bool sameRun = last.style == style && last.node == node && style != LayoutRun::Style::Button &&
                           style != LayoutRun::Style::Input;
      // The space joins the previous run when that run is plain text or would merge anyway;
      // otherwise it becomes an unlinked Text run, so the gap between two different links is not
      // clickable.
      if (last.style == LayoutRun::Style::Text || sameRun) {
        last.text += L' ';
      } else {
        m_current.runs.push_back(LayoutRun{LayoutRun::Style::Text, L" ", nullptr});
      }
    }
    m_pendingSpace = false;
    if (!m_current.runs.empty()) {
      LayoutRun& last = m_current.runs.back();
      // Consecutive characters of the same text or the same link build one run, for example the
      // letters of "Home" inside one <a>.
      if (last.style == style && last.node == node && style != LayoutRun::Style::Button &&
          style != LayoutRun::Style::Input) {
        last.text += text;
        return;
      }
    }
    m_current.runs.push_back(LayoutRun{style, text, node});
  }

  std::vector<LayoutLine> m_lines;
  LayoutLine m_current;
  bool m_pendingSpace = false;
  bool m_heading = false;
};
}  // namespace

std::vector<LayoutLine> LayOutPage(const HtmlNodePtr& body) {
  LayoutBuilder builder;
  if (body) {
    for (const HtmlNodePtr& child : body->children) builder.Walk(child, nullptr);
  }
  return builder.Finish();
}
