#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "ApplyRecord.h"
#include "HealthWatchdog.h"

// The first start of an applied version watched for its first frame. When
// it has not come within `deadlineMs`, the version is taken as hung and the
// watchdog's thread does what the next start would: the old qe.exe back, the
// version remembered as failed, the record gone (each step logged). It then
// closes the install's presence (so the restored qe.exe is this install's
// client), starts qe.exe with this process's command line and ends this
// process. The watch holds `presence` while it lasts (StandDown hands it
// back). Nothing when the thread could not be started (`presence` stays).
std::unique_ptr<HealthWatchdog> WatchAppliedVersionStart(const std::wstring& installDir, const ApplyRecord& record,
                                                         UniqueHandle& presence, ULONGLONG deadlineMs);
