#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Addresses of the customer-service server's small HTTP protocol. Every
// text is UTF-8; query values are percent-encoded.
//   /cs/ping     ?site&group&tag           "ok" when the service is open
//   /cs/visitor  ?site&group&visitor&name… "ok" once the visitor is known
//   /cs/poll     ?site&group&visitor       "1" when a message came, else "0"
//   /cs/chat     ?site&group&visitor…      the chat page shown to the player
using QueryParams = std::vector<std::pair<std::string, std::string>>;

std::string PercentEncode(const std::string& utf8);
// "http://" + host + path + "?" + encoded parameters.
std::string ServiceUrl(const std::string& host, const std::string& path, const QueryParams& params);

class CHttpClient;
// Every call to the service: `timeoutMs` for each step and for the whole
// request, a small answer, no redirect to another origin.
void ConfigureServiceRequests(CHttpClient& http, unsigned long timeoutMs);
inline constexpr size_t kMaxServiceAnswerBytes = 4096;
