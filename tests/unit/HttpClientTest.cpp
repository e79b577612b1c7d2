// The HTTP client against the local portal (tools/portal, routes_httptest.py).
#include "HttpClient.h"

#include <gtest/gtest.h>
#include <wincrypt.h>
#include <wininet.h>

#include <string>
#include <vector>

#include "Deployment.h"
#include "Text.h"

namespace {
const std::wstring kPortal = std::wstring(L"http://") + deploy::kPortalHost;
const std::wstring kChinese = L"中文测试：你好，世界！";

// What the portal recorded since the last reset (JSON text).
std::wstring Recorded() {
  CHttpClient http;
  std::wstring body;
  EXPECT_EQ(http.Get(kPortal + L"/__requests", body), 0);
  return body;
}

void ResetPortal() {
  CHttpClient http;
  std::wstring body;
  ASSERT_EQ(http.Get(kPortal + L"/__reset", body), 0);
}

// The recorded request for `path`, from its path to the end of its record.
std::wstring RecordOf(const std::wstring& recorded, const std::wstring& path, size_t from = 0) {
  const size_t start = recorded.find(L"\"path\": \"" + path + L"\"", from);
  if (start == std::wstring::npos) return {};
  const size_t end = recorded.find(L"\"body\":", start);
  return recorded.substr(start, end - start);
}

size_t Count(const std::wstring& text, const std::wstring& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) ++count;
  return count;
}
}  // namespace

TEST(HttpClient, RequestCarriesAgentAndHeadersAndAlwaysReachesTheServer) {
  ResetPortal();
  const std::wstring cacheable = kPortal + L"/httptest/cacheable";
  DeleteUrlCacheEntryW(cacheable.c_str());
  CHttpClient http;
  std::wstring body = L"stale";
  ASSERT_EQ(http.Get(kPortal + L"/httptest/echo?x=1", body), 0);
  EXPECT_EQ(body, L"ok");

  // The second answer may be cached for an hour; it must still come from the server.
  std::wstring first, second;
  ASSERT_EQ(http.Get(cacheable, first), 0);
  ASSERT_EQ(http.Get(cacheable, second), 0);
  EXPECT_NE(first, second);

  const std::wstring recorded = Recorded();
  const std::wstring echo = RecordOf(recorded, L"/httptest/echo");
  ASSERT_FALSE(echo.empty()) << WideToUtf8(recorded);
  EXPECT_NE(echo.find(L"\"raw_path\": \"/httptest/echo?x=1\""), std::wstring::npos);
  EXPECT_NE(echo.find(L"\"User-Agent\": \"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)\""),
            std::wstring::npos)
      << WideToUtf8(echo);
  const size_t accept = echo.find(L"\"Accept\": \"*,*/*\"");
  const size_t language = echo.find(L"\"Accept-Language\": \"zh-cn\"");
  const size_t type = echo.find(L"\"Content-Type\": \"application/x-www-form-urlencoded\"");
  ASSERT_NE(accept, std::wstring::npos) << WideToUtf8(echo);
  ASSERT_NE(language, std::wstring::npos) << WideToUtf8(echo);
  ASSERT_NE(type, std::wstring::npos) << WideToUtf8(echo);
  EXPECT_LT(accept, language);
  EXPECT_LT(language, type);

  EXPECT_EQ(Count(recorded, L"\"path\": \"/httptest/cacheable\""), 2u);
  // No revalidation either: the server is asked plainly every time.
  EXPECT_EQ(recorded.find(L"If-None-Match"), std::wstring::npos);
  EXPECT_EQ(recorded.find(L"If-Modified-Since"), std::wstring::npos);
  // And nothing was put in the system's cache.
  DWORD size = 0;
  EXPECT_FALSE(GetUrlCacheEntryInfoW(cacheable.c_str(), nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(HttpClient, BodiesArriveWhole) {
  CHttpClient http;
  std::wstring body;
  // UTF-8 text over many reads, characters split across them.
  ASSERT_EQ(http.Get(kPortal + L"/httptest/chinese?repeat=700", body), 0);
  std::wstring expected;
  for (int i = 0; i < 700; ++i) expected += kChinese;
  EXPECT_EQ(body, expected);

  // NUL bytes are data like any other.
  ASSERT_EQ(http.Get(kPortal + L"/httptest/pattern?len=5000&nul=7", body), 0);
  expected.clear();
  for (int i = 0; i < 5000; ++i) expected += i % 7 == 0 ? L'\0' : static_cast<wchar_t>(L'a' + i % 26);
  EXPECT_EQ(body.size(), 5000u);
  EXPECT_EQ(body, expected);
}

TEST(HttpClient, OtherSchemesAndBadAddressesFailWithoutTraffic) {
  ResetPortal();
  CHttpClient http;
  const std::wstring port = std::wstring(deploy::kPortalHost).substr(std::wstring(deploy::kPortalHost).find(L':'));
  const std::wstring urls[] = {L"ftp://127.0.0.1" + port + L"/file", L"file:///C:/windows/win.ini", L"not a url",
                               L""};
  for (const std::wstring& url : urls) {
    std::wstring body = L"stale";
    EXPECT_EQ(http.Get(url, body), 1) << WideToUtf8(url);
    EXPECT_TRUE(body.empty());
  }
  EXPECT_EQ(Recorded(), L"[]");
}

TEST(HttpClient, TimeOutThenTheSameClientWorks) {
  CHttpClient http;
  http.SetTimeout(1500);
  std::wstring body = L"stale";
  EXPECT_EQ(http.Get(kPortal + L"/httptest/hang", body), 2);
  EXPECT_TRUE(body.empty());
  ASSERT_EQ(http.Get(kPortal + L"/httptest/echo", body), 0);
  EXPECT_EQ(body, L"ok");
}

namespace {
// The test CA, trusted in this (throwaway) prefix for as long as it lives.
class TrustedCertificate {
 public:
  explicit TrustedCertificate(const std::string& pem) {
    DWORD size = 0;
    if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) return;
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr)) return;
    m_store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (m_store &&
        CertAddEncodedCertificateToStore(m_store, X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_REPLACE_EXISTING,
                                         &m_certificate))
      CertControlStore(m_store, 0, CERT_STORE_CTRL_COMMIT, nullptr);  // the chain engine reads the saved store
  }
  ~TrustedCertificate() {
    if (m_certificate && CertDeleteCertificateFromStore(m_certificate))  // also frees the context
      CertControlStore(m_store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    if (m_store) CertCloseStore(m_store, 0);
  }
  bool Added() const { return m_certificate != nullptr; }

 private:
  HCERTSTORE m_store = nullptr;
  PCCERT_CONTEXT m_certificate = nullptr;
};
}  // namespace

TEST(HttpClient, HttpsChecksTheCertificateName) {
  CHttpClient http;
  std::wstring setup;
  ASSERT_EQ(http.Get(kPortal + L"/httptest/tls", setup), 0);
  const size_t lineEnd = setup.find(L'\n');
  ASSERT_NE(lineEnd, std::wstring::npos) << WideToUtf8(setup);
  const std::wstring ports = setup.substr(0, lineEnd);
  const std::wstring goodPort = ports.substr(0, ports.find(L' '));
  const std::wstring wrongPort = ports.substr(ports.find(L' ') + 1);
  TrustedCertificate ca(WideToUtf8(setup.substr(lineEnd + 1)));
  ASSERT_TRUE(ca.Added());

  // A certificate for the host it serves is read.
  std::wstring body;
  EXPECT_EQ(http.Get(L"https://localhost:" + goodPort + L"/", body), 0);
  EXPECT_EQ(body, L"secure ok");
  // A certificate from the same trusted CA for another name is refused.
  body = L"stale";
  EXPECT_EQ(http.Get(L"https://localhost:" + wrongPort + L"/", body), 1);
  EXPECT_TRUE(body.empty());
}
