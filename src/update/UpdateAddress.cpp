/*
 * Derives update addresses from the manifest's http(s) address. The signature's address inserts
 * ".sig" before any query or fragment. A reference the manifest names is resolved as an absolute
 * http(s) address, as a path on the manifest's origin, or as a name beside the manifest. The
 * scheme is matched without regard to case.
 */
#include "UpdateAddress.h"

#include <cwctype>

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size() || std::towlower(text[i]) != prefix[i]) return false;
  }
  return true;
}

// Where the authority ends (the first '/', '?' or '#' after "scheme://"),
// or npos when the address is not http(s).
size_t AuthorityEnd(const std::wstring& url) {
  size_t start = 0;
  if (StartsWithNoCase(url, L"http://")) {
    start = 7;
  } else if (StartsWithNoCase(url, L"https://")) {
    start = 8;
  } else {
    return std::wstring::npos;
  }
  const size_t end = url.find_first_of(L"/?#", start);
  if (end == start) return std::wstring::npos;  // no host
  return end == std::wstring::npos ? url.size() : end;
}

bool HasScheme(const std::wstring& ref) {
  const size_t colon = ref.find(L':');
  if (colon == std::wstring::npos || colon == 0) return false;
  const size_t stop = ref.find_first_of(L"/?#");
  if (stop != std::wstring::npos && stop < colon) return false;
  for (size_t i = 0; i < colon; ++i) {
    const wchar_t c = ref[i];
    if (!std::iswalnum(c) && c != L'+' && c != L'-' && c != L'.') return false;
  }
  return true;
}

}  // namespace

std::wstring SignatureAddress(const std::wstring& manifestUrl) {
  size_t end = manifestUrl.find_first_of(L"?#");
  if (end == std::wstring::npos) end = manifestUrl.size();
  std::wstring address = manifestUrl;
  address.insert(end, L".sig");
  return address;
}

std::optional<std::wstring> ResolveUpdateAddress(const std::wstring& manifestUrl, const std::wstring& ref) {
  const size_t authorityEnd = AuthorityEnd(manifestUrl);
  if (authorityEnd == std::wstring::npos || ref.empty()) return std::nullopt;
  // A scheme is a colon before any '/', '?' or '#', led only by letters, digits, '+', '-' or '.';
  // such a reference must itself be http(s) with a host.
  if (HasScheme(ref)) {
    if (AuthorityEnd(ref) == std::wstring::npos) return std::nullopt;
    return ref;
  }
  // Scheme-relative and backslashed references are refused rather than resolved.
  if (ref.rfind(L"//", 0) == 0 || ref.find(L'\\') != std::wstring::npos) return std::nullopt;
  const std::wstring origin = manifestUrl.substr(0, authorityEnd);
  if (ref[0] == L'/') return origin + ref;
  // Beside the manifest: its path up to the last '/', query and fragment left out.
  size_t pathEnd = manifestUrl.find_first_of(L"?#", authorityEnd);
  if (pathEnd == std::wstring::npos) pathEnd = manifestUrl.size();
  const std::wstring path = manifestUrl.substr(authorityEnd, pathEnd - authorityEnd);
  const size_t slash = path.rfind(L'/');
  const std::wstring folder = slash == std::wstring::npos ? L"/" : path.substr(0, slash + 1);
  return origin + folder + ref;
}
