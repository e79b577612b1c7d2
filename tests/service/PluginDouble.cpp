// Stand-ins for a customer-service plugin that lacks an export or whose
// "setacc" fails, built in variants by compile definitions. Besides the
// contract's exports they let a test count the link requests and call the
// registered callback from any thread, and hold "setlnk" (as a slow network
// would) until the test lets it go. A null callback is counted but does not
// stop the callbacks, as with a plugin that does not honour it.
#include <windows.h>

#include <atomic>

using Callback = void(__stdcall*)(const char*);

namespace {
std::atomic<Callback> g_callback{nullptr};
std::atomic<int> g_linkCalls{0};
std::atomic<DWORD> g_linkThread{0};
std::atomic<int> g_nullCallbacks{0};
HANDLE g_linkOpen = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // set: "setlnk" answers at once
}  // namespace

extern "C" {

__declspec(dllexport) int init(const char*, const char*, const char*, const char*, const char*, const char*,
                               const char*, const char*, const char*, const char*) {
  return 1;
}

#ifndef DOUBLE_NO_ONGETLOK
__declspec(dllexport) void __stdcall ongetlok(Callback callback) {
  if (callback) {
    g_callback = callback;
  } else {
    ++g_nullCallbacks;
  }
}
#endif

#ifndef DOUBLE_NO_SETACC
__declspec(dllexport) int setacc(const char*, const char*, const char*, const char*) {
#ifdef DOUBLE_SETACC_FAILS
  return 0x100;  // only the low byte counts: this is a failure
#else
  return 1;
#endif
}
#endif

__declspec(dllexport) const char* setlnk(const char*, const char*, const char*, const char*, const char*) {
  ++g_linkCalls;
  g_linkThread = GetCurrentThreadId();
  WaitForSingleObject(g_linkOpen, INFINITE);
  return "http://127.0.0.1:1/double-chat";
}

__declspec(dllexport) int double_link_calls() { return g_linkCalls.load(); }
__declspec(dllexport) int double_null_callbacks() { return g_nullCallbacks.load(); }
__declspec(dllexport) DWORD double_link_thread() { return g_linkThread.load(); }
__declspec(dllexport) void double_hold_link(int hold) { hold ? ResetEvent(g_linkOpen) : SetEvent(g_linkOpen); }

__declspec(dllexport) void double_fire(const char* link) {
  if (Callback callback = g_callback.load()) callback(link);
}

}  // extern "C"
