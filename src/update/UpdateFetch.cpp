/*
 * Runs one updater download through a CHttpClient set up with the caller's cap, a single deadline,
 * same-origin redirects only and no cookies, then turns its result code into a FetchOutcome. On
 * success the body is returned as it came. On any failure the body is emptied and one warning line
 * names the file, the address and the cause.
 */
#include "UpdateFetch.h"

#include "HttpClient.h"
#include "Log.h"
#include "LogText.h"

namespace {

const wchar_t* FetchFailure(int result) {
  switch (result) {
    case CHttpClient::kTimedOut: return L"ran out of time";
    case CHttpClient::kHttpStatus: return L"got an error status";
    case CHttpClient::kCancelled: return L"was cancelled";
    default: return L"failed (no answer, cut short, past its cap or redirected to another origin)";
  }
}

}  // namespace

FetchedFile FetchUpdateFile(const std::wstring& url, size_t cap, DWORD deadlineMs, HANDLE cancel, const wchar_t* what) {
  CHttpClient http;
  http.SetTimeout(deadlineMs);
  http.SetDeadline(deadlineMs);
  http.SetBodyCap(cap);
  http.FollowSameOriginRedirectsOnly(true);
  http.SetStateless(true);  // the player's cookies are no business of the update server
  if (cancel) http.SetCancelEvent(cancel);
  FetchedFile fetched;
  const int result = http.GetBytes(url, fetched.body);
  if (result == CHttpClient::kOk) {
    fetched.outcome = FetchOutcome::kFetched;
    return fetched;
  }
  // Whatever part of a body arrived is dropped, so the body is empty for every outcome but
  // kFetched.
  fetched.body.clear();
  std::wstring line = L"Update: the " + std::wstring(what) + L" from " + AddressForLog(url) + L" " + FetchFailure(result);
  // Only an error status has a code worth adding to the line; the other failures are told by their
  // wording alone.
  if (result == CHttpClient::kHttpStatus) line += L" " + std::to_wstring(http.Status());
  LogWarn(line);
  fetched.outcome = result == CHttpClient::kCancelled ? FetchOutcome::kCancelled : FetchOutcome::kUnreachable;
  return fetched;
}
