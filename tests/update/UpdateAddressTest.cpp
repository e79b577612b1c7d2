/*
 * Checks update addresses derived from the manifest's address. The signature address puts .sig at
 * the end of the path, ahead of any query or fragment. A binary reference is resolved against the
 * manifest, and only http or https results are accepted.
 */
#include "UpdateAddress.h"

#include <gtest/gtest.h>

#include "Text.h"

TEST(UpdateAddress, SignatureSitsBesideTheManifest) {
  struct Case {
    const wchar_t* manifest;
    const wchar_t* signature;
  };
  const Case cases[] = {
      {L"http://h/update/manifest", L"http://h/update/manifest.sig"},
      {L"https://h:8443/u/stable?channel=1", L"https://h:8443/u/stable.sig?channel=1"},
      {L"http://h/u/m#top", L"http://h/u/m.sig#top"},
  };
  for (const Case& c : cases) EXPECT_EQ(SignatureAddress(c.manifest), c.signature) << WideToUtf8(c.manifest);
}

TEST(UpdateAddress, BinaryAddressTakenAgainstTheManifest) {
  struct Case {
    const wchar_t* manifest;
    const wchar_t* ref;
    const wchar_t* expected;  // null: refused
  };
  // A relative reference replaces the manifest's last segment and drops its query, while a leading
  // slash keeps only scheme, host and port. Other schemes, protocol-relative, UNC, hostless and
  // empty references, and a file manifest, are refused.
  const Case cases[] = {
      {L"http://h:8480/update/manifest", L"qe.exe", L"http://h:8480/update/qe.exe"},
      {L"http://h:8480/update/manifest?x=1", L"qe.exe", L"http://h:8480/update/qe.exe"},
      {L"http://h:8480/update/manifest", L"v2/qe.exe", L"http://h:8480/update/v2/qe.exe"},
      {L"http://h:8480/update/manifest", L"/files/qe.exe", L"http://h:8480/files/qe.exe"},
      {L"http://h:8480", L"qe.exe", L"http://h:8480/qe.exe"},
      {L"http://h/update/manifest", L"https://cdn.example.com/qe.exe", L"https://cdn.example.com/qe.exe"},
      {L"http://h/update/manifest", L"HTTP://cdn.example.com/qe.exe", L"HTTP://cdn.example.com/qe.exe"},
      {L"http://h/update/manifest", L"ftp://h/qe.exe", nullptr},
      {L"http://h/update/manifest", L"file:///C:/qe.exe", nullptr},
      {L"http://h/update/manifest", L"javascript:alert(1)", nullptr},
      {L"http://h/update/manifest", L"//evil.example.com/qe.exe", nullptr},
      {L"http://h/update/manifest", L"\\\\server\\share\\qe.exe", nullptr},
      {L"http://h/update/manifest", L"https:///qe.exe", nullptr},
      {L"http://h/update/manifest", L"", nullptr},
      {L"file:///C:/update/manifest", L"qe.exe", nullptr},
  };
  for (const Case& c : cases) {
    const auto resolved = ResolveUpdateAddress(c.manifest, c.ref);
    if (c.expected) {
      // The marker from value_or shows in the message when a case meant to resolve is refused.
      EXPECT_EQ(resolved.value_or(L"(refused)"), c.expected) << WideToUtf8(c.ref);
    } else {
      // Prints what came out when a refusal was expected.
      EXPECT_FALSE(resolved) << WideToUtf8(c.ref) << " -> " << WideToUtf8(resolved.value_or(L""));
    }
  }
}
