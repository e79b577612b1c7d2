#pragma once

#include <windows.h>

#include <string>

// One fetch of the updater: manifest, signature or binary, over HTTP with
// the updater's caps (a body cap, one deadline for the whole request,
// redirects only within the origin, stateless: the player's cookies are
// neither sent nor kept). A failure is logged with what was fetched and why.

enum class FetchOutcome {
  kFetched,
  kUnreachable,  // no answer, an error status, cut short, past its cap, out of time or redirected away
  kCancelled,
};

struct FetchedFile {
  FetchOutcome outcome = FetchOutcome::kUnreachable;
  std::string body;  // empty unless fetched
};

// `what` names the file in the log ("manifest", "signature", "binary").
// `cancel` (manual reset, may be null) ends it early.
FetchedFile FetchUpdateFile(const std::wstring& url, size_t cap, DWORD deadlineMs, HANDLE cancel, const wchar_t* what);
