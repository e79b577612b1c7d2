// Start-up of the real client against two bare programs of ours, measured
// from outside in the same run, in alternating rounds:
//  - bare_face only opens a layered window with the same face: the baseline
//    of the time from process creation to the first layered frame on the
//    screen;
//  - bare_host is bare_face plus the system's browser control in the face's
//    page rectangle on about:blank, which every client of ours hosts: the
//    floor of the working set once the program has idled a moment.
// The client starts two ways from one installed copy: as the shortcut starts
// it (no switch, through the install check) and as the installer does
// ("ns"). The programs know nothing of the bench. Each round starts the
// four in turn, beginning with the next one each round, and each start
// waits a moment after the program before it has ended. Not a test: it prints
// medians and their ratios, and where the time went: the times the client
// logs for each step of its start, beside those bare_face writes for the
// same steps of its own.
//
//   scripts/wine-env.sh -- wine build/i686/bin/startup_bench.exe [ROUNDS]
//
// The first frame is taken to be there when a visible layered top-level
// window of the process has the face's size: a layered window shows
// nothing before its first UpdateLayeredWindow, and every program makes it
// visible right after that.
#include <windows.h>
#include <gdiplus.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "SkinImage.h"
#include "TempFolder.h"
#include "skin_ids.h"

namespace {
constexpr DWORD kPollMs = 2;
constexpr DWORD kFrameLimitMs = 60000;
constexpr DWORD kIdleMs = 1500;
// After a program has ended, before the next starts: Wine (and Windows)
// are still tidying up after the last one for a moment.
constexpr DWORD kSettleMs = 1000;
constexpr char kTimesLine[] = "start: ms since the process was created: ";

struct FaceSearch {
  DWORD pid;
  SIZE size;
  HWND found;
};

BOOL CALLBACK FindFace(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<FaceSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != search->pid || !IsWindowVisible(hwnd)) return TRUE;
  if (!(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED)) return TRUE;
  RECT r{};
  GetWindowRect(hwnd, &r);
  if (r.right - r.left != search->size.cx || r.bottom - r.top != search->size.cy) return TRUE;
  search->found = hwnd;
  return FALSE;
}

struct Sample {
  double firstFrameMs = 0;
  double workingSetKb = 0;
  bool ok = false;
};

// Starts `program` in `folder`, waits for its face, lets it idle, reads its
// working set, then closes its window and waits for it to end.
Sample Measure(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder, SIZE face) {
  Sample sample;
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{sizeof(startup)};
  PROCESS_INFORMATION process{};
  const double start = Now();
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process)) {
    std::fprintf(stderr, "cannot start %ls (%lu)\n", program.c_str(), GetLastError());
    return sample;
  }
  FaceSearch search{process.dwProcessId, face, nullptr};
  while (Now() - start < kFrameLimitMs && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
    EnumWindows(&FindFace, reinterpret_cast<LPARAM>(&search));
    if (search.found) break;
    Sleep(kPollMs);
  }
  if (search.found) {
    sample.firstFrameMs = Now() - start;
    Sleep(kIdleMs);
    PROCESS_MEMORY_COUNTERS counters{sizeof(counters)};
    if (GetProcessMemoryInfo(process.hProcess, &counters, sizeof(counters))) {
      sample.workingSetKb = static_cast<double>(counters.WorkingSetSize) / 1024.0;
      sample.ok = true;
    }
    PostMessageW(search.found, WM_CLOSE, 0, 0);
  } else {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process.hProcess, &code);
    std::fprintf(stderr, "%ls %ls showed no face (%s, exit code %lu)\n", program.c_str(), arguments.c_str(),
                 code == STILL_ACTIVE ? "still running" : "ended", code);
  }
  if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  Sleep(kSettleMs);
  return sample;
}

// The step times of the last start, from the client's log or the bare
// program's file of times: step name -> ms.
std::map<std::string, double> LastStartTimes(const std::wstring& logFile) {
  std::map<std::string, double> times;
  const std::string log = ReadFileBytes(logFile);
  const size_t at = log.rfind(kTimesLine);
  if (at == std::string::npos) return times;
  const size_t end = log.find("\r\n", at);
  std::string rest = log.substr(at + sizeof(kTimesLine) - 1, end - at - (sizeof(kTimesLine) - 1));
  while (!rest.empty()) {
    const size_t comma = rest.find(", ");
    const std::string item = rest.substr(0, comma);
    const size_t space = item.rfind(' ');
    if (space != std::string::npos) times[item.substr(0, space)] = std::atof(item.c_str() + space + 1);
    rest = comma == std::string::npos ? std::string() : rest.substr(comma + 2);
  }
  return times;
}

SIZE FaceSize() {
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);
  SIZE size{};
  {
    SkinImage face;
    if (LoadPngResource(IDP_MAIN_FACE, face)) size = SIZE{face.Width(), face.Height()};
  }
  Gdiplus::GdiplusShutdown(token);
  return size;
}

struct Series {
  std::vector<double> ms, kb;
  std::map<std::string, std::vector<double>> steps;
  void Add(const Sample& s) {
    ms.push_back(s.firstFrameMs);
    kb.push_back(s.workingSetKb);
  }
};

// The step names in the order the client logged them last.
std::vector<std::string> StepOrder(const std::map<std::string, std::vector<double>>& steps) {
  std::vector<std::pair<double, std::string>> order;
  for (const auto& [name, values] : steps) order.emplace_back(Median(values), name);
  std::sort(order.begin(), order.end());
  std::vector<std::string> names;
  for (const auto& entry : order) names.push_back(entry.second);
  return names;
}

void PrintSteps(const char* label, const Series& series) {
  std::printf("%s, medians (ms since process creation):", label);
  for (const std::string& name : StepOrder(series.steps)) {
    const auto& values = series.steps.at(name);
    std::printf(" %s %.1f%s", name.c_str(), Median(values), values.size() < series.ms.size() ? " (not every start)" : "");
  }
  std::printf("\n");
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 7;
  const SIZE face = FaceSize();
  if (face.cx <= 0) {
    std::fprintf(stderr, "no face in the resources\n");
    return 1;
  }
  // The client runs from a folder of its own, where it keeps its settings
  // and unpacks its plugin. The settings there make it an installed copy,
  // so the shortcut's start (no switch) finds nothing to install; "ns"
  // skips that check.
  TempFolder clientFolder;
  TempFolder bareFolder;
  const std::wstring client = clientFolder / L"qe.exe";
  const std::wstring bare = bareFolder / L"bare_face.exe";
  const std::wstring host = bareFolder / L"bare_host.exe";
  if (!CopyFileW((ProgramFolder() + L"qe.exe").c_str(), client.c_str(), FALSE) ||
      !CopyFileW((ProgramFolder() + L"bare_face.exe").c_str(), bare.c_str(), FALSE) ||
      !CopyFileW((ProgramFolder() + L"bare_host.exe").c_str(), host.c_str(), FALSE)) {
    std::fprintf(stderr, "qe.exe, bare_face.exe and bare_host.exe must be beside the bench\n");
    return 1;
  }
  // Nor does it check for updates: an update server the build knows (the
  // local portal of a test run, say) must not change the program while it
  // is measured.
  if (!WritePrivateProfileStringW(L"qe", L"inner", L"1", (clientFolder / L"static.ini").c_str()) ||
      !WritePrivateProfileStringW(L"qe", L"AutoUpdate", L"0", (clientFolder / L"static.ini").c_str())) {
    std::fprintf(stderr, "cannot write the client's settings\n");
    return 1;
  }
  const std::wstring clientLog = clientFolder / L"logs\\qe.log";
  const std::wstring bareTimes = bareFolder / L"BareFace.times";

  // One round each first, not counted: the system's first-use costs.
  Measure(client, L"", clientFolder.Path(), face);
  Measure(client, L"ns", clientFolder.Path(), face);
  Measure(bare, L"", bareFolder.Path(), face);
  Measure(host, L"", bareFolder.Path(), face);

  Series shortcut, ns, bareFace, bareHost;
  struct Start {
    const std::wstring* program;
    const wchar_t* arguments;
    const std::wstring* folder;
    Series* series;
    bool logs;                  // the client writes its step times to its log
    const std::wstring* times;  // where the program's step times are read
  };
  const Start starts[] = {{&client, L"", &clientFolder.Path(), &shortcut, true, &clientLog},
                          {&client, L"ns", &clientFolder.Path(), &ns, true, &clientLog},
                          {&bare, L"", &bareFolder.Path(), &bareFace, false, &bareTimes},
                          {&host, L"", &bareFolder.Path(), &bareHost, false, nullptr}};
  constexpr int kStarts = static_cast<int>(std::size(starts));
  for (int round = 0; round < rounds; ++round) {
    // Each round begins with another program, so that none is always the
    // one that follows a particular other.
    for (int i = 0; i < kStarts; ++i) {
      const Start& start = starts[(round + i) % kStarts];
      const Sample sample = Measure(*start.program, start.arguments, *start.folder, face);
      if (!sample.ok) {
        if (start.logs) {
          const std::string log = ReadFileBytes(clientLog);
          std::fprintf(stderr, "the client's log ends:\n%s\n", log.substr(log.size() > 3000 ? log.size() - 3000 : 0).c_str());
        }
        return 1;
      }
      start.series->Add(sample);
      if (start.times) {
        for (const auto& [name, ms] : LastStartTimes(*start.times)) start.series->steps[name].push_back(ms);
      }
    }
  }
  const double sMs = Median(shortcut.ms), nMs = Median(ns.ms), bMs = Median(bareFace.ms), hMs = Median(bareHost.ms);
  const double sKb = Median(shortcut.kb), nKb = Median(ns.kb), bKb = Median(bareFace.kb), hKb = Median(bareHost.kb);
  std::printf("face %ldx%ld, %d rounds, medians\n", face.cx, face.cy, rounds);
  std::printf("first layered frame: client (shortcut) %.1f ms, client (ns) %.1f ms, bare face %.1f ms, bare host %.1f ms\n",
              sMs, nMs, bMs, hMs);
  std::printf("idle working set:    client (shortcut) %.0f KiB, client (ns) %.0f KiB, bare face %.0f KiB, "
              "bare host %.0f KiB\n",
              sKb, nKb, bKb, hKb);
  PrintSteps("client (shortcut) steps", shortcut);
  PrintSteps("client (ns) steps", ns);
  PrintSteps("bare face steps", bareFace);
  std::printf("ratio client/bare time: shortcut %.2f, ns %.2f\n", sMs / bMs, nMs / bMs);
  std::printf("ratio client/bare working set: shortcut %.2f, ns %.2f\n", sKb / bKb, nKb / bKb);
  std::printf("ratio client/bare host working set: shortcut %.2f, ns %.2f\n", sKb / hKb, nKb / hKb);
  return 0;
}
