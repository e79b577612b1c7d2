#pragma once

#include <optional>
#include <string>

#include "ClientVersion.h"

// The updater's keys in the client's settings (section "qe" of the
// settings file beside the running executable). The forms taking iniPath
// read or write that file instead.

// "AutoUpdate": absent or anything but "0" leaves updates on.
bool AutoUpdateEnabled();
bool AutoUpdateEnabled(const std::wstring& iniPath);
// "UpdateFailed": a version that did not start and must not be staged again.
std::optional<ClientVersion> FailedUpdateVersion();
std::optional<ClientVersion> FailedUpdateVersion(const std::wstring& iniPath);
void RememberFailedUpdate(const ClientVersion& version);
void RememberFailedUpdate(const std::wstring& iniPath, const ClientVersion& version);
