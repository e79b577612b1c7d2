/*
 * Builds the service's request addresses and applies the shared limits every service request uses.
 */
#include "ServiceProtocol.h"

#include "HttpClient.h"

std::string PercentEncode(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // Only unreserved characters pass through; every other byte, including each byte of a multibyte
  // UTF-8 sequence, becomes %XX in uppercase hex, so a space becomes "%20" and 0xE5 becomes "%E5".
  for (unsigned char c : utf8) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

std::string ServiceUrl(const std::string& host, const std::string& path, const QueryParams& params) {
  std::string url = "http://" + host + path;
  char separator = '?';
  for (const auto& [key, value] : params) {
    url += separator;
    // Keys go in as given and only values are encoded, so {"a", "x y"} gives "?a=x%20y".
    url += key + "=" + PercentEncode(value);
    separator = '&';
  }
  return url;
}

void ConfigureServiceRequests(CHttpClient& http, unsigned long timeoutMs) {
  http.SetTimeout(timeoutMs);
  http.SetDeadline(timeoutMs);
  http.SetBodyCap(kMaxServiceAnswerBytes);
  http.FollowSameOriginRedirectsOnly(true);
}
