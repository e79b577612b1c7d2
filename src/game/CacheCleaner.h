#pragma once

#include <string>

// Clearing the browser cache and trimming the memory of all processes.

// Enables the debug privilege so trimming reaches other users' processes.
void EnableDebugPrivilege();

// Trims the working set of every process it may open. False when the
// process list could not be taken.
bool TrimAllProcesses();

// Deletes every URL-cache entry except cookies.
void DeleteUrlCache();

// Deletes what is inside `folder` (the folder itself stays), keeping files
// named "desktop.ini" unless `deleteDesktopIni`. Links (junctions, symbolic
// links) are removed themselves, never followed. 0 when nothing could be
// enumerated, else 1.
int DeleteFolderContents(const std::wstring& folder, bool deleteDesktopIni);

// The three steps in order; shows "清除失败" when trimming could not start.
void ClearCache();

// Starts the tray command's worker: clears, then tells the player. Each
// call starts its own worker, up to kMaxClearCacheWorkers whose box is not
// answered yet; past that it starts none and returns false.
inline constexpr int kMaxClearCacheWorkers = 3;
bool StartClearCacheWorker();

// The tray workers started and not yet ended.
int ClearCacheWorkersRunning();
