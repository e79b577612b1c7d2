/*
 * Builds the Run value's command for a program and checks whether a stored command starts that
 * program, comparing its first word, quoted or bare, with the path once both are folded.
 */
#include "BootCommand.h"

#include <cwctype>

namespace {
std::wstring Folded(const std::wstring& path) {
  std::wstring folded = path;
  // Slashes become backslashes and letters lower case, so "C:/A/qe.exe" and "c:\a\QE.EXE" compare
  // equal.
  for (wchar_t& c : folded) c = c == L'/' ? L'\\' : static_cast<wchar_t>(towlower(c));
  return folded;
}

std::wstring FirstWord(const std::wstring& command) {
  const size_t start = command.find_first_not_of(L" \t");
  if (start == std::wstring::npos) return {};
  if (command[start] == L'"') {
    const size_t close = command.find(L'"', start + 1);
    if (close == std::wstring::npos) return {};
    return command.substr(start + 1, close - start - 1);
  }
  const size_t end = command.find_first_of(L" \t", start);
  return command.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}
}  // namespace

std::wstring BootCommandFor(const std::wstring& exePath) { return L"\"" + exePath + L"\" -hh"; }

bool BootCommandStarts(const std::wstring& command, const std::wstring& exePath) {
  const std::wstring program = FirstWord(command);
  return !program.empty() && !exePath.empty() && Folded(program) == Folded(exePath);
}
