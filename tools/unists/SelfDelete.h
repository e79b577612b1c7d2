#pragma once

#include <cstdint>

// An uninstaller cannot delete its own file while it runs, and scheduling
// that for the next reboot needs administrator rights. So it starts a copy
// of itself in %TEMP% ("qe-unists-*.exe") that waits for it to end and
// then finishes the job; the copy's file is opened delete-on-close and
// that handle is inherited by the copy alone, so the system deletes the
// copy's file once the copy has ended.

// Starts the copy with "/finish <handle of this process>" (and "/S" when
// silent) and waits (a few seconds at most) until the copy has checked that
// handle; false when it could not be started (nothing is left in %TEMP%).
bool StartFinisher(bool silent);

// In the copy: tells the original that it has been looked at, so it may end.
void ReportOriginalChecked(std::uintptr_t original);

// In the copy: waits until the original process has ended.
void WaitForOriginal(std::uintptr_t original);

inline constexpr wchar_t kFinisherPrefix[] = L"qe-unists-";
