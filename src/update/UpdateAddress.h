#pragma once

#include <optional>
#include <string>

// Addresses derived from the manifest's: its signature beside it, and the
// binary the manifest names.

// The manifest's address with ".sig" added to its path (before any query).
std::wstring SignatureAddress(const std::wstring& manifestUrl);

// `ref` taken against the manifest's address: an absolute http(s) address as
// it is, "/path" on the manifest's origin, anything else beside the
// manifest. nullopt for another scheme, a scheme-relative "//host" or a
// manifest address that is not http(s).
std::optional<std::wstring> ResolveUpdateAddress(const std::wstring& manifestUrl, const std::wstring& ref);
