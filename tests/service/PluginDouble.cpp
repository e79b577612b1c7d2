// Stand-ins for a customer-service plugin of another vendor: the contract's
// four exports and nothing more of ours. Variants by compile definitions lack
// an export or fail "setacc". Besides the contract's exports they keep a
// journal of the calls they received (a null callback written as such),
// count the link requests, call the registered callback from any thread,
// and hold "setlnk" (as a slow network would) until the test lets it go.
// A registered callback is kept and called until another one replaces it,
// as a plugin may. Its first "init" makes a hidden window with a timer on
// the calling thread, as a plugin that polls by its own messages does, and
// counts the timer's ticks.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

using Callback = void(__stdcall*)(const char*);

namespace {
std::atomic<Callback> g_callback{nullptr};
std::atomic<int> g_linkCalls{0};
std::atomic<DWORD> g_linkThread{0};
HANDLE g_linkOpen = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // set: "setlnk" answers at once
std::mutex g_journalLock;
std::string g_journal;  // "name;" per call

std::atomic<int> g_ticks{0};
std::atomic<DWORD> g_timerThread{0};
std::atomic<int> g_timerWindows{0};

LRESULT CALLBACK PollWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    ++g_ticks;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A window of the thread that called "init", and a 30 ms timer on it.
void StartPollTimer() {
  if (g_timerThread.load() != 0) return;
  // The class is this library's own: every variant of the double has one.
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&PollWindowProc), &self);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = PollWindowProc;
  windowClass.hInstance = self;
  windowClass.lpszClassName = "QePluginDoublePoll";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowA("QePluginDoublePoll", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
  if (!window || !SetTimer(window, 1, 30, nullptr)) return;
  ++g_timerWindows;
  g_timerThread = GetCurrentThreadId();
}

void Note(const char* call) {
  std::lock_guard<std::mutex> guard(g_journalLock);
  g_journal += call;
  g_journal += ';';
}
}  // namespace

extern "C" {

__declspec(dllexport) int init(const char*, const char*, const char*, const char*, const char*, const char*,
                               const char*, const char*, const char*, const char*) {
  Note("init");
  StartPollTimer();
  return 1;
}

#ifndef DOUBLE_NO_ONGETLOK
__declspec(dllexport) void __stdcall ongetlok(Callback callback) {
  Note(callback ? "ongetlok" : "ongetlok(null)");
  g_callback = callback;
}
#endif

#ifndef DOUBLE_NO_SETACC
__declspec(dllexport) int setacc(const char*, const char*, const char*, const char*) {
  Note("setacc");
#ifdef DOUBLE_SETACC_FAILS
  return 0x100;  // only the low byte counts: this is a failure
#else
  return 1;
#endif
}
#endif

__declspec(dllexport) const char* setlnk(const char*, const char*, const char*, const char*, const char*) {
  Note("setlnk");
  ++g_linkCalls;
  g_linkThread = GetCurrentThreadId();
  WaitForSingleObject(g_linkOpen, INFINITE);
  return "http://127.0.0.1:1/double-chat";
}

__declspec(dllexport) int double_link_calls() { return g_linkCalls.load(); }
// The journal so far, cut to fit `size` bytes with its terminator.
__declspec(dllexport) void double_journal(char* out, int size) {
  if (!out || size <= 0) return;
  std::lock_guard<std::mutex> guard(g_journalLock);
  const size_t length = g_journal.size() < static_cast<size_t>(size) ? g_journal.size() : static_cast<size_t>(size) - 1;
  std::memcpy(out, g_journal.data(), length);
  out[length] = '\0';
}
__declspec(dllexport) DWORD double_link_thread() { return g_linkThread.load(); }
__declspec(dllexport) int double_timer_ticks() { return g_ticks.load(); }
__declspec(dllexport) DWORD double_timer_thread() { return g_timerThread.load(); }
__declspec(dllexport) void double_hold_link(int hold) { hold ? ResetEvent(g_linkOpen) : SetEvent(g_linkOpen); }

__declspec(dllexport) void double_fire(const char* link) {
  if (Callback callback = g_callback.load()) callback(link);
}

}  // extern "C"
