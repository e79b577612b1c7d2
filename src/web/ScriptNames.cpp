/*
 * Resolves the names page script asks for on window.external to fixed DISPIDs, and a WD_JAPI
 * command string to a JapiCommand. Both are linear scans over constant tables: names must match
 * whole and ignore case, while a command is the first table entry found anywhere in the string.
 */
#include "ScriptNames.h"

#include <cwctype>

namespace {
struct NamedDispId {
  std::wstring_view name;
  DISPID id;
};

// The names are distinct even ignoring case, so at most one entry matches and their order here
// does not matter.
constexpr NamedDispId kNames[] = {
    {L"API_jihuo", kDispApiJihuo},
    {L"API_success", kDispApiSuccess},
    {L"OpenGameWindowNew", kDispOpenGameWindowNew},
    {L"WD_JAPI", kDispWdJapi},
    {L"API_close", kDispApiClose},
};

struct CommandText {
  std::wstring_view text;
  JapiCommand command;
};

// Order matters: the first contained text wins.
constexpr CommandText kCommands[] = {
    {L"getApiVersion", JapiCommand::GetApiVersion},
    {L"OpenGame", JapiCommand::OpenGame},
    {L"ShowBindBtn", JapiCommand::ShowBindBtn},
    {L"OpenBindPage", JapiCommand::OpenBindPage},
    {L"CloseBindPage", JapiCommand::CloseBindPage},
    {L"AccountBindSuccess", JapiCommand::AccountBindSuccess},
    {L"AccountRegisterSuccess", JapiCommand::AccountRegisterSuccess},
    {L"getClientVersion", JapiCommand::GetClientVersion},
    {L"ShowIM", JapiCommand::ShowIM},
    {L"DialogBoxTopInfo", JapiCommand::DialogBoxTopInfo},
    {L"openPay", JapiCommand::OpenPay},
    {L"closedBox", JapiCommand::ClosedBox},
};

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  // Lengths must agree first; then code units are lowered one by one with towlower and compared.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}
}  // namespace

std::optional<DISPID> DispIdOfName(std::wstring_view name) {
  for (const NamedDispId& entry : kNames) {
    if (EqualsIgnoringCase(name, entry.name)) return entry.id;
  }
  return std::nullopt;
}

JapiCommand MatchJapiCommand(std::wstring_view command) {
  for (const CommandText& entry : kCommands) {
    // This is a substring search: a string holding both "openPay" and "ShowIM" yields ShowIM,
    // which is listed first, and a string containing no entry gives None.
    if (command.find(entry.text) != std::wstring_view::npos) return entry.command;
  }
  return JapiCommand::None;
}
