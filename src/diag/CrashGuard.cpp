#include "CrashGuard.h"

#include <windows.h>
#include <dbghelp.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "InstallLayout.h"
#include "Log.h"
#include "UniqueHandle.h"

namespace {
constexpr DWORD kDumpWaitMs = 30000;
constexpr SIZE_T kDumpThreadStackBytes = 256 * 1024;
constexpr DWORD kInvalidCrtParameter = 0xC0000417;

// Shared with the dump thread; only plain values, alive until the process ends.
HANDLE g_dumpRequested = nullptr;
HANDLE g_dumpDone = nullptr;
EXCEPTION_POINTERS* g_pending = nullptr;
DWORD g_pendingThread = 0;
LONG g_dumpBusy = 0;
LONG g_dumpsOff = 0;
// Two buffers: a new comment is written into the one not in use, then
// published, so a crash while it is set reads one whole text or the other.
char g_comments[2][kCrashDumpCommentLimit + 1] = {};
LONG g_commentInUse = -1;  // -1: none

std::vector<std::wstring> DumpsIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((folder + InstallLayout::kCrashDumpPattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());  // the names sort by time
  return names;
}

void KeepNewestDumps(const std::wstring& folder) {
  const std::vector<std::wstring> names = DumpsIn(folder);
  for (size_t i = 0; i + kKeptCrashDumps < names.size(); ++i) DeleteFileW((folder + names[i]).c_str());
}

// One line a crash, appended whole: two clients of an install may crash
// before the next start reads them.
void WriteNote(const std::wstring& path, const std::wstring& line) {
  const UniqueHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  const std::wstring text = line + L"\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring ReadNote(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return {};
  char buffer[4096];
  DWORD read = 0;
  ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr);
  file.Reset();
  const int size = MultiByteToWideChar(CP_UTF8, 0, buffer, static_cast<int>(read), nullptr, 0);
  std::wstring text(size > 0 ? size : 0, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, buffer, static_cast<int>(read), text.data(), size);
  return text;
}

using MiniDumpWriter = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                     PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// The dump library is loaded only when a dump is due: loaded with the
// client it cost every start time before the first frame and memory for
// the whole run. (A fault under the loader lock then goes without a dump;
// the wait for the dump thread is bounded, so the process still ends.)
MiniDumpWriter LoadMiniDumpWriter() {
  wchar_t system[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  HMODULE library = LoadLibraryW((std::wstring(system, length) + L"\\dbghelp.dll").c_str());
  if (!library) return nullptr;
  return reinterpret_cast<MiniDumpWriter>(reinterpret_cast<void*>(GetProcAddress(library, "MiniDumpWriteDump")));
}

// Where the fault lies, without naming any file: "program+0x1234" inside
// the running program's own image, else "0x…" (a system library).
std::wstring FaultPlace(const EXCEPTION_POINTERS* pointers) {
  if (!pointers || !pointers->ExceptionRecord) return L"unknown";
  const auto address = reinterpret_cast<uintptr_t>(pointers->ExceptionRecord->ExceptionAddress);
  HMODULE module = nullptr;
  const bool found = GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(pointers->ExceptionRecord->ExceptionAddress), &module);
  wchar_t text[48];
  if (found && module == GetModuleHandleW(nullptr)) {
    swprintf(text, 48, L"program+0x%lX", static_cast<unsigned long>(address - reinterpret_cast<uintptr_t>(module)));
  } else {
    swprintf(text, 48, L"0x%llX", static_cast<unsigned long long>(address));
  }
  return text;
}

// On the dump thread: writes the dump of the faulting thread's state.
void WriteDump(EXCEPTION_POINTERS* pointers, DWORD threadId) {
  const std::wstring folder = LogFolder();
  if (folder.empty()) return;
  const DWORD code = pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionCode : 0;
  wchar_t codeText[16];
  swprintf(codeText, 16, L"0x%08lX", static_cast<unsigned long>(code));
  if (InterlockedCompareExchange(&g_dumpsOff, 0, 0) != 0) {
    LogError(std::wstring(L"crash ") + codeText + L" at " + FaultPlace(pointers) + L": no dump for this run");
    return;
  }
  CreateDirectoryW(folder.c_str(), nullptr);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // The process id keeps the dumps of two clients crashing together apart.
  const std::wstring name = InstallLayout::CrashDumpName(now, GetCurrentProcessId());
  UniqueHandle file(CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    LogError(std::wstring(L"crash ") + codeText + L": no dump, the file could not be made");
    return;
  }
  MINIDUMP_EXCEPTION_INFORMATION exception{threadId, pointers, FALSE};
  const LONG slot = InterlockedCompareExchange(&g_commentInUse, 0, 0);
  MINIDUMP_USER_STREAM comment{CommentStreamA, 0, nullptr};
  if (slot >= 0) {
    comment.Buffer = g_comments[slot];
    comment.BufferSize = static_cast<ULONG>(strlen(g_comments[slot]) + 1);
  }
  MINIDUMP_USER_STREAM_INFORMATION streams{1, &comment};
  const MiniDumpWriter writeDump = LoadMiniDumpWriter();
  const BOOL written = writeDump && writeDump(GetCurrentProcess(), GetCurrentProcessId(), file.Get(), MiniDumpNormal,
                                              pointers ? &exception : nullptr, slot >= 0 ? &streams : nullptr,
                                              nullptr);
  file.Reset();  // before a failed dump is deleted
  if (!written) {
    DeleteFileW((folder + name).c_str());
    LogError(std::wstring(L"crash ") + codeText + L": the dump could not be written");
    return;
  }
  KeepNewestDumps(folder);
  LogError(std::wstring(L"crash ") + codeText + L": dump written to " + name);
  WriteNote(folder + InstallLayout::kCrashNoteName, std::wstring(L"exception ") + codeText + L", dump " + name);
}

DWORD WINAPI DumpThread(void*) {
  for (;;) {
    if (WaitForSingleObject(g_dumpRequested, INFINITE) != WAIT_OBJECT_0) return 0;
    WriteDump(g_pending, g_pendingThread);
    SetEvent(g_dumpDone);
  }
}

// Hands the state to the dump thread and waits for it; a second fault while
// a dump is being written is not dumped again.
void RequestDump(EXCEPTION_POINTERS* pointers) {
  if (!g_dumpRequested || InterlockedExchange(&g_dumpBusy, 1) != 0) return;
  g_pending = pointers;
  g_pendingThread = GetCurrentThreadId();
  ResetEvent(g_dumpDone);
  SetEvent(g_dumpRequested);
  WaitForSingleObject(g_dumpDone, kDumpWaitMs);
  InterlockedExchange(&g_dumpBusy, 0);
}

LONG WINAPI EndQuietly(EXCEPTION_POINTERS* pointers) {
  RequestDump(pointers);
  return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

void OnInvalidParameter(const wchar_t* expression, const wchar_t* function, const wchar_t* file, unsigned int line,
                        uintptr_t) {
  wchar_t text[1024];
  swprintf(text, 1024, L"in expression %ls, function %ls, file %ls, line %d\n", expression ? expression : L"",
           function ? function : L"", file ? file : L"", static_cast<int>(line));
  OutputDebugStringW(text);
  std::wstring logged = text;
  logged.pop_back();
  LogError(L"invalid CRT parameter " + logged);
  // The state at this call, dumped as if it had faulted here.
  CONTEXT context{};
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = kInvalidCrtParameter;
  record.ExceptionAddress = reinterpret_cast<void*>(&OnInvalidParameter);
  EXCEPTION_POINTERS pointers{&record, &context};
  RequestDump(&pointers);
}

void InstallCrashGuards() {
  if (!g_dumpRequested) {
    g_dumpRequested = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    g_dumpDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A stack of its own size: the program's default (megabytes) costs Wine
    // resident memory for the whole run, and writing a dump needs far less.
    // Not a WorkerThread (framework is above this layer): this thread is
    // never stopped, it waits for a request until the process ends, and
    // must run with its small reserved stack inside a crashing process.
    const UniqueHandle thread(
        CreateThread(nullptr, kDumpThreadStackBytes, &DumpThread, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
    if (!thread) {
      const UniqueHandle unanswered(g_dumpRequested);  // no thread to answer it: nothing is asked
      g_dumpRequested = nullptr;
    }
  }
  SetUnhandledExceptionFilter(&EndQuietly);
  _set_invalid_parameter_handler(&OnInvalidParameter);
}

void SetCrashDumpComment(const std::string& text) {
  const LONG slot = InterlockedCompareExchange(&g_commentInUse, 0, 0) == 0 ? 1 : 0;
  const size_t length = std::min(text.size(), kCrashDumpCommentLimit);
  std::memcpy(g_comments[slot], text.data(), length);
  g_comments[slot][length] = '\0';
  InterlockedExchange(&g_commentInUse, slot);
}

void WriteCrashDumps(bool write) { InterlockedExchange(&g_dumpsOff, write ? 0 : 1); }

void LogPreviousCrash() {
  const std::wstring folder = LogFolder();
  if (folder.empty()) return;
  // Taken away under a name of this process's own first, so that a second
  // client starting at once does not log the same crash again and a crash
  // noted meanwhile waits for the next start.
  const std::wstring note = folder + InstallLayout::kCrashNoteName;
  const std::wstring taken = note + L"." + std::to_wstring(GetCurrentProcessId());
  if (!MoveFileExW(note.c_str(), taken.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
  const std::wstring text = ReadNote(taken);
  DeleteFileW(taken.c_str());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) LogWarn(L"the previous run crashed: " + text.substr(start, end - start));
    start = end + 1;
  }
}
