/*
 * Reads the uninstaller's switches and builds the tail for the finishing copy; the two agree on
 * the "/finish <number>" and "/S" forms.
 */
#include "CommandLine.h"

#include <optional>

#include "UninstallPlan.h"

namespace {
std::optional<std::uintptr_t> ParseHandle(const std::wstring& text) {
  // At most nine decimal digits, so the largest value, 999999999, fits even a 32-bit uintptr_t
  // with no overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uintptr_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<std::uintptr_t>(c - L'0');
  }
  return value;
}
}  // namespace

UninstallerArguments ParseArguments(const std::vector<std::wstring>& arguments) {
  UninstallerArguments parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring& argument = arguments[i];
    if (SameName(argument, L"/S") || SameName(argument, L"/silent")) {
      parsed.silent = true;
    } else if (SameName(argument, L"/finish") && i + 1 < arguments.size()) {
      // The value after "/finish" is consumed even when it is not a number; then finishing stays
      // false.
      if (const auto handle = ParseHandle(arguments[++i])) {
        parsed.finishing = true;
        parsed.original = *handle;
      }
    }
  }
  return parsed;
}

std::wstring FinisherArguments(std::uintptr_t original, bool silent) {
  std::wstring tail = L"/finish " + std::to_wstring(original);
  if (silent) tail += L" /S";
  return tail;
}
