#pragma once

#include <optional>
#include <string>

#include "ClientVersion.h"

// The updater's keys in an install's settings file (section "qe" of
// InstallLayout::Settings()).

// "AutoUpdate": absent or anything but "0" leaves updates on.
bool AutoUpdateEnabled(const std::wstring& iniPath);
// "UpdateFailed": a version that did not start and must not be staged again.
std::optional<ClientVersion> FailedUpdateVersion(const std::wstring& iniPath);
void RememberFailedUpdate(const std::wstring& iniPath, const ClientVersion& version);
