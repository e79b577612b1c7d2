#pragma once

#include <string>
#include <vector>

// A stand-in for a loaded HTML page: a document whose span elements have
// the given ids (none when `hasId` is false) and inner texts. It answers
// only what reading the page's span elements needs.
struct FakeSpan {
  bool hasId;
  std::wstring id;
  std::wstring text;
};

class FakeHtmlDocument {
 public:
  explicit FakeHtmlDocument(std::vector<FakeSpan> spans);
  ~FakeHtmlDocument();
  FakeHtmlDocument(const FakeHtmlDocument&) = delete;
  FakeHtmlDocument& operator=(const FakeHtmlDocument&) = delete;

  // The document's IDispatch (as void*: the fake is built with the C view
  // of the interfaces).
  void* Dispatch() const;
  // How many elements were asked for their inner text.
  int InnerTextReads() const;

  struct Impl;

 private:
  Impl* m_impl;
};
