/*
 * Percent-encodes three narrow values into the fixed heartbeat query and widens the result into an
 * http address on the given host. Only ASCII leaves the encoder, so the widening is byte for byte.
 */
#include "HeartbeatUrl.h"

#include <cstring>

std::string EncodeQueryValue(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  static const char kPlain[] = "-_.~!$'()*,;:@/?";
  std::string encoded;
  encoded.reserve(value.size());
  for (const char ch : value) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // The zero test is needed because strchr also matches the terminating null, which would let a
    // zero byte through unencoded.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       (c != 0 && std::strchr(kPlain, c) != nullptr);
    if (plain) {
      encoded += ch;
    } else {
      encoded += '%';
      // High nibble first: "&" (0x26) becomes "%26" and a space becomes "%20".
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

std::wstring HeartbeatUrl(const std::wstring& host, const std::string& userId, const std::string& gameId,
                          const std::string& serverId) {
  const std::string query = "m=game&c=heartbeat&userid=" + EncodeQueryValue(userId) +
                            "&g_id=" + EncodeQueryValue(gameId) + "&f_id=" + EncodeQueryValue(serverId) +
                            "&type=cs";
  // The query is plain ASCII now: widening byte by byte is exact.
  return L"http://" + host + L"/?" + std::wstring(query.begin(), query.end());
}
