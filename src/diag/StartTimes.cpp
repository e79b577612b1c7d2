#include "StartTimes.h"

#include <windows.h>

#include <atomic>
#include <cstdio>

namespace {
constexpr int kSteps = static_cast<int>(StartTimeMark::kCount);

// Raw counter values, 0 while unmarked. Plain storage: a mark never allocates.
std::atomic<long long> g_marks[kSteps];
// The process's creation on the same counter, taken with the first mark.
std::atomic<long long> g_created{0};
std::atomic<bool> g_anchored{false};

long long Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

long long Frequency() {
  static const long long frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return frequency;
}

ULONGLONG FileTimeValue(const FILETIME& t) { return (ULONGLONG{t.dwHighDateTime} << 32) | t.dwLowDateTime; }

// The counter's value when the process was created: the system clock now
// against the creation time the system recorded. The precise clock (Windows
// 8 and later) is taken when there is one; Windows 7's ticks in steps of up
// to 16 ms, which then is the error of the first figure alone.
void Anchor(long long counterNow) {
  if (g_anchored.exchange(true)) return;
  using PreciseTime = VOID(WINAPI*)(LPFILETIME);
  static const auto precise = reinterpret_cast<PreciseTime>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetSystemTimePreciseAsFileTime")));
  FILETIME now{}, created{}, exited{}, kernel{}, user{};
  if (precise) {
    precise(&now);
  } else {
    GetSystemTimeAsFileTime(&now);
  }
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) {
    g_created = counterNow;
    return;
  }
  const ULONGLONG since = FileTimeValue(now) > FileTimeValue(created) ? FileTimeValue(now) - FileTimeValue(created) : 0;
  g_created = counterNow - static_cast<long long>(since * Frequency() / 10000000ULL);
}
}  // namespace

void MarkStart(StartTimeMark step) {
  const int index = static_cast<int>(step);
  if (index < 0 || index >= kSteps) return;
  const long long now = Counter();
  Anchor(now);
  long long unmarked = 0;
  g_marks[index].compare_exchange_strong(unmarked, now);
}

std::vector<StartTime> StartTimes() {
  std::vector<StartTime> times;
  const long long created = g_created;
  for (int i = 0; i < kSteps; ++i) {
    const long long mark = g_marks[i];
    if (mark == 0) continue;
    times.push_back(StartTime{static_cast<StartTimeMark>(i), static_cast<double>(mark - created) * 1000.0 / Frequency()});
  }
  return times;
}

const wchar_t* StartTimeMarkName(StartTimeMark step) {
  switch (step) {
    case StartTimeMark::kEntry: return L"entry";
    case StartTimeMark::kGraphicsStarted: return L"graphics started";
    case StartTimeMark::kLogStarted: return L"log started";
    case StartTimeMark::kUpdateStep: return L"update step";
    case StartTimeMark::kInstallCheck: return L"install check";
    case StartTimeMark::kJoined: return L"joined";
    case StartTimeMark::kClaimed: return L"claimed";
    case StartTimeMark::kWindowMade: return L"window made";
    case StartTimeMark::kFaceDecoded: return L"face decoded";
    case StartTimeMark::kFaceLoaded: return L"face loaded";
    case StartTimeMark::kFaceComposed: return L"face composed";
    case StartTimeMark::kWindowCreated: return L"window created";
    case StartTimeMark::kFirstFrame: return L"first frame";
    case StartTimeMark::kCount: break;
  }
  return L"?";
}

std::wstring FormatStartTimes(const std::vector<StartTime>& times) {
  std::wstring text;
  for (const StartTime& t : times) {
    wchar_t figure[32];
    std::swprintf(figure, 32, L"%.1f", t.ms);
    if (!text.empty()) text += L", ";
    text += StartTimeMarkName(t.step);
    text += L' ';
    text += figure;
  }
  return text;
}
