#pragma once

#include <string>

// The heartbeat request on the portal's main host `host` ("name[:port]"):
//   http://<host>/?m=game&c=heartbeat&userid=<u>&g_id=<g>&f_id=<f>&type=cs
// The values are narrow (ANSI) text. Bytes that would change the query
// ("&", "=", "#", "%", "+", spaces, controls, non-ASCII) are percent-encoded;
// plain values go in unchanged. Built in a string, so any length fits.
std::wstring HeartbeatUrl(const std::wstring& host, const std::string& userId, const std::string& gameId,
                          const std::string& serverId);

// Percent-encodes every byte except letters, digits and "-_.~!$'()*,;:@/?".
std::string EncodeQueryValue(const std::string& value);
