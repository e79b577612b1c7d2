#pragma once

#include <windows.h>
#include <oaidl.h>

#include <optional>
#include <string_view>

// What page script can call on window.external, and the commands of its
// "WD_JAPI" method: pure lookups, no COM.

inline constexpr DISPID kDispApiJihuo = 1000;
inline constexpr DISPID kDispApiSuccess = 1001;
inline constexpr DISPID kDispUnnamed1002 = 1002;  // no name yields it
inline constexpr DISPID kDispOpenGameWindowNew = 1003;
inline constexpr DISPID kDispWdJapi = 1004;
inline constexpr DISPID kDispApiClose = 1005;

// The DISPID of a method name, compared whole and ignoring case.
std::optional<DISPID> DispIdOfName(std::wstring_view name);

enum class JapiCommand {
  None,
  GetApiVersion,
  OpenGame,
  ShowBindBtn,
  OpenBindPage,
  CloseBindPage,
  AccountBindSuccess,
  AccountRegisterSuccess,
  GetClientVersion,
  ShowIM,
  DialogBoxTopInfo,
  OpenPay,
  ClosedBox,
};

// The first command whose text the command string contains (case-sensitive,
// in a fixed order, so "OpenGameWindowNew" is taken as OpenGame).
JapiCommand MatchJapiCommand(std::wstring_view command);

// The answers of the two version queries.
inline constexpr wchar_t kApiVersion[] = L"1";
inline constexpr wchar_t kClientVersion[] = L"1001";
