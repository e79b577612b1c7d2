#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "UniqueHandle.h"

// Any number of clients may run from one install; they share its folder
// (settings, log, plugin, update\). Each running client holds a presence on
// the install: the lock file "qe.lock" in the install folder, opened for
// reading and shared for reading only, for the client's whole life. The
// system closes it when a process ends, however it ends. The exclusive
// claim opens the same file with no sharing at all, so it is granted only
// while no client is present, and no client can join while it is held: the
// start of the installed copy takes it to apply or roll back an update. The
// file is one per folder whatever path spells the folder, and a copy in
// another folder is another install.

// Property that marks a client's main window, so the other clients of the
// same install can find it.
inline constexpr wchar_t kMainWindowMark[] = L"QeClientMainWindow";

// How long a joining client waits while an update step holds the exclusive claim.
inline constexpr DWORD kJoinInstallWaitMs = 20000;

// Which file or folder a path names: the same for every path that reaches it.
struct FileIdentity {
  DWORD volumeSerial = 0;
  DWORD indexHigh = 0;
  DWORD indexLow = 0;
};
// Nothing when it cannot be opened or its file system gives no index.
std::optional<FileIdentity> IdentityOfFile(const std::wstring& path);
// The identity as text, usable inside a kernel object's name.
std::wstring FileIdentityTag(const FileIdentity& id);

// A short name for the install whose folder is `folder`, the same for every
// spelling of it: usable inside a kernel object's name ("Local\qe-...-" +
// tag), so that the clients of one install share one lock.
std::wstring InstallTag(const std::wstring& folder);

// The exclusive claim: true, with `held` its owner, only while no client of
// the install of `exePath` runs and no other claim is held. The lock file
// goes when the handle is closed.
bool ClaimInstall(const std::wstring& exePath, UniqueHandle& held);

// What joining an install came to.
struct InstallPresence {
  UniqueHandle handle;  // empty: the lock file could not be opened (the client runs without one)
  bool waited = false;      // an exclusive claim was held when the join began
};

// Joins the install of `exePath` as one more client, waiting at most
// `waitMs` while an exclusive claim is held.
InstallPresence JoinInstall(const std::wstring& exePath, DWORD waitMs = kJoinInstallWaitMs);

// Closes the presence and, when it was the last, removes the lock file.
void LeaveInstall(const std::wstring& exePath, UniqueHandle& presence);

// The main windows of every client of the install of `exePath` (this
// process's own too), found by their mark and their program's folder.
std::vector<HWND> MainWindowsOfInstall(const std::wstring& exePath);

// A main window of another client of the install of `exePath`, waited for
// at most `waitMs` (it may still be starting); null when there is none.
HWND FindRunningClient(const std::wstring& exePath, DWORD waitMs);

// Asks a client running from the install of `exePath` to show itself,
// letting it take the foreground. False when no such client answered.
bool AskRunningClientToShow(const std::wstring& exePath, DWORD waitMs);
