#pragma once

#include <windows.h>
#include <oaidl.h>

#include <optional>
#include <string>

// What the page area reads from a loaded portal page.
struct PageUser {
  bool readable = false;              // the object is an HTML document
  std::optional<std::wstring> text;   // inner text of the first span whose id is exactly "usr"
};

// Walks the document's span elements; spans without an id are skipped.
// COM failures leave the result as far as it got.
PageUser ReadPageUser(IDispatch* document);
