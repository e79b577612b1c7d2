#pragma once

#include <optional>
#include <string>

#include "ApplyRecord.h"
#include "ClientVersion.h"

// The applied version proves itself: its first start is counted once this
// process holds its install, and its first frame removes the apply record.
// A record that was counted and never removed is a version that did not
// come up; the next start rolls it back (UpdatePlan). A first start that
// hangs is rolled back by its own watchdog (HealthWatchdog).

// Called once this process is its install's client, before any window. The
// record when this is the applied version's first start (its first frame is
// then watched for), nothing otherwise.
std::optional<ApplyRecord> NoteUpdateStart(const std::wstring& installDir, const ClientVersion& running);
// Called when the main window has drawn its first frame.
void MarkUpdateHealthy(const std::wstring& installDir, const ClientVersion& running);
