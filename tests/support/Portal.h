#pragma once

#include <string>
#include <vector>

// The local portal of this build, as the tests drive and read it.
std::wstring PortalAddress(const std::wstring& path);  // http://<portal host><path>
// `value` percent-encoded as one query value of a portal address (ASCII only).
std::wstring QueryValue(const std::wstring& value);
// The body of a GET of any address; "" (and a test failure) when it fails.
std::wstring FetchPage(const std::wstring& url);
// The body of a GET of a portal path; "" (and a test failure) when it fails.
std::wstring PortalGet(const std::wstring& path);
// Forgets the requests received and the test settings of the service routes,
// and ends the misbehaving answers under way. The portal's control routes
// (reset, record, misbehave) are reached without the client's HTTP code, so
// they work while the client's requests are stuck.
void PortalReset();
// The raw paths (path and query as sent) of the requests received, in order.
std::vector<std::wstring> PortalRequests();
// Those of them that begin with `prefix`.
std::vector<std::wstring> PortalRequestsStartingWith(const std::wstring& prefix);
// The value of the header `name` (as sent) in each request whose raw path
// begins with `prefix`, in order; "" for a request without it.
std::vector<std::wstring> PortalRequestHeader(const std::wstring& prefix, const std::wstring& name);
// Makes requests for `path` misbehave until the next reset
// (tools/portal/misbehave.py); `extra` adds settings, e.g. L"&seconds=5".
void PortalMisbehave(const std::wstring& path, const std::wstring& mode, const std::wstring& extra = L"");
