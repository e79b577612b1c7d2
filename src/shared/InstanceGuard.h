#pragma once

#include <windows.h>

#include <optional>
#include <string>

// One running client per install: the first start of an install's qe.exe
// holds a named object for its whole life; a later start of the same file
// finds it and hands over to the running client instead of opening a
// second one. The install is the file itself, whatever path names it (a
// "\\?\" prefix, another drive letter mapped onto the same folder, a link):
// its volume and file index, not its spelling. A copy in another folder is
// another install.

// Property that marks the client's main window, so another process of the
// same install can find it.
inline constexpr wchar_t kMainWindowMark[] = L"QeClientMainWindow";

// Which file a path names: the same for every path that reaches it.
struct FileIdentity {
  DWORD volumeSerial = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
};
// Nothing when the file cannot be opened or its file system gives no index.
std::optional<FileIdentity> IdentityOfFile(const std::wstring& path);
// The identity as text, usable inside a kernel object's name.
std::wstring FileIdentityTag(const FileIdentity& id);

// Claims the install of `exePath` for this process. False when another
// process already holds it. Otherwise `held` is the handle to close when
// the client ends (null when the object could not be made: no guard then,
// but the client still starts).
bool ClaimInstall(const std::wstring& exePath, HANDLE& held);

// The main window of the client running from `exePath`, waited for at most
// `waitMs` (it may still be starting); null when there is none.
HWND FindRunningClient(const std::wstring& exePath, DWORD waitMs);

// Asks the client running from `exePath` to show itself, letting it take
// the foreground. False when no such client answered.
bool AskRunningClientToShow(const std::wstring& exePath, DWORD waitMs);
