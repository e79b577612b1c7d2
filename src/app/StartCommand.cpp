#include "StartCommand.h"

#include <cwchar>
#include <cwctype>

namespace {
constexpr wchar_t kWhiteSpace[] = L" \t\r\n\v\f";
constexpr long long kMsPerMinute = 60000;
// Sleep takes a 32-bit count and treats all ones as "forever".
constexpr long long kLongestDelayMs = 0xFFFFFFFEll;

// Whole minutes as the CRT's decimal conversion reads them: optional blanks
// and sign, then digits, stopping at the first other character.
long long MinutesOf(const std::wstring& text) {
  const wchar_t* p = text.c_str();
  while (iswspace(*p)) ++p;
  bool negative = false;
  if (*p == L'+' || *p == L'-') negative = (*p++ == L'-');
  long long minutes = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    minutes = minutes * 10 + (*p - L'0');
    // Past the longest wait the exact count no longer matters, its sign does.
    if (minutes * kMsPerMinute > kLongestDelayMs) {
      minutes = kLongestDelayMs / kMsPerMinute + 1;
      break;
    }
  }
  return negative ? -minutes : minutes;
}
}  // namespace

std::wstring TrimCommand(const std::wstring& tail) {
  const size_t last = tail.find_last_not_of(kWhiteSpace);
  if (last == std::wstring::npos) return {};
  const size_t first = tail.find_first_not_of(kWhiteSpace);
  return tail.substr(first, last - first + 1);
}

StartCommand ParseStartCommand(const std::wstring& tail, const std::vector<std::wstring>& argv) {
  StartCommand start;
  start.command = TrimCommand(tail);
  if (argv.size() == 3) {
    start.command = argv[1];
    // A negative count would otherwise become a wait of weeks; a huge one
    // is held to the longest finite wait.
    const long long ms = MinutesOf(argv[2]) * kMsPerMinute;
    start.delayMs = static_cast<unsigned long>(ms < 0 ? 0 : (ms > kLongestDelayMs ? kLongestDelayMs : ms));
  }
  return start;
}

bool IsDecimalDigits(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
  }
  return true;
}

std::wstring InstalledCopyParameters(const std::wstring& command) {
  if (IsDecimalDigits(command)) return L"ns " + command;
  return L"ns";
}
