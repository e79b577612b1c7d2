#pragma once

#include <string>

// Writes the current user's Run value for the client at `exePath` when `on`,
// removes it when off (only when it starts this very program: a value of
// another install is left alone). True when the registry now says so.
bool ApplyStartAtBoot(bool on, const std::wstring& exePath);

// The Run value's command, "" when there is none.
std::wstring ReadBootCommand();
