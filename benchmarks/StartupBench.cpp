// Start-up of the real client against a bare program of ours that only
// opens a layered window with the same face (bare_face): the time from
// process creation to the first layered frame on the screen, and the
// working set once the program has been idle a moment. The client starts
// two ways from one installed copy: as the shortcut starts it (no switch,
// through the install check) and as the installer does ("ns"). All are
// measured from outside, in the same run, in alternating rounds; the
// programs know nothing of the bench. Not a test: it prints medians and
// their ratios.
//
//   scripts/wine-env.sh -- wine build/i686/bin/startup_bench.exe [ROUNDS]
//
// The first frame is taken to be there when a visible layered top-level
// window of the process has the face's size: a layered window shows
// nothing before its first UpdateLayeredWindow, and both programs make it
// visible right after that.
#include <windows.h>
#include <gdiplus.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
    std::fprintf(stderr, "%ls showed no face\n", program.c_str());
  }
  if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return sample;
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
  if (!CopyFileW((ProgramFolder() + L"qe.exe").c_str(), client.c_str(), FALSE) ||
      !CopyFileW((ProgramFolder() + L"bare_face.exe").c_str(), bare.c_str(), FALSE)) {
    std::fprintf(stderr, "qe.exe and bare_face.exe must be beside the bench\n");
    return 1;
  }
  if (!WritePrivateProfileStringW(L"qe", L"inner", L"1", (clientFolder / L"static.ini").c_str())) {
    std::fprintf(stderr, "cannot write the client's settings\n");
    return 1;
  }

  // One round each first, not counted: the system's first-use costs.
  Measure(client, L"", clientFolder.Path(), face);
  Measure(client, L"ns", clientFolder.Path(), face);
  Measure(bare, L"", bareFolder.Path(), face);

  std::vector<double> shortcutMs, nsMs, bareMs, shortcutKb, nsKb, bareKb;
  for (int round = 0; round < rounds; ++round) {
    const Sample s = Measure(client, L"", clientFolder.Path(), face);
    const Sample n = Measure(client, L"ns", clientFolder.Path(), face);
    const Sample b = Measure(bare, L"", bareFolder.Path(), face);
    if (!s.ok || !n.ok || !b.ok) return 1;
    shortcutMs.push_back(s.firstFrameMs);
    nsMs.push_back(n.firstFrameMs);
    bareMs.push_back(b.firstFrameMs);
    shortcutKb.push_back(s.workingSetKb);
    nsKb.push_back(n.workingSetKb);
    bareKb.push_back(b.workingSetKb);
  }
  const double sMs = Median(shortcutMs), nMs = Median(nsMs), bMs = Median(bareMs);
  const double sKb = Median(shortcutKb), nKb = Median(nsKb), bKb = Median(bareKb);
  std::printf("face %ldx%ld, %d rounds, medians\n", face.cx, face.cy, rounds);
  std::printf("first layered frame: client (shortcut) %.1f ms, client (ns) %.1f ms, bare %.1f ms\n", sMs, nMs, bMs);
  std::printf("idle working set:    client (shortcut) %.0f KiB, client (ns) %.0f KiB, bare %.0f KiB\n", sKb, nKb,
              bKb);
  std::printf("ratio client/bare time: shortcut %.2f, ns %.2f\n", sMs / bMs, nMs / bMs);
  std::printf("ratio client/bare working set: shortcut %.2f, ns %.2f\n", sKb / bKb, nKb / bKb);
  return 0;
}
