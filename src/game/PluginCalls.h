#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ServicePlugin.h"
#include "WorkerThread.h"

// The plugin's calls that may wait on the network ("init", "setacc",
// "setlnk") and the callback's registration, run one after another on one
// plugin thread for the whole process, never on a window's thread. The
// plugin is one library for the process, so one queue keeps the calls of a
// game window that is gone and of the next one in order.
//
// The thread lives from the first call to the client's exit and runs a
// message loop between calls, as the interface thread the plugin was made
// for does: a hidden window or a timer the plugin makes in "init" keeps
// working. Nobody waits for a call: each carries copies of what it needs,
// and its outcome is handed to the caller's window thread as a task
// (PostTask), dropped when that window is gone.
struct PluginCallOutcome {
  enum class Kind {
    kReady,            // loaded and initialised; the callback was registered
    kNotReady,         // no library, or "init" failed
    kLink,             // "setacc" then "setlnk" brought a link
    kNoLink,           // they did not
  };
  Kind kind = Kind::kNotReady;
  bool missingFunction = false;  // "ongetlok" or "setacc" is not exported
  WPARAM shownByClick = 0;       // kLink, kNoLink: 1 after a click, 0 after a message
  std::wstring link;
};

// The library one caller's set-up loaded (null: none), for the calls that
// follow it; the worker writes it, and only the worker reads it.
class PluginLibrary {
 public:
  void SetModule(HMODULE module);
  HMODULE Module() const;

 private:
  mutable std::mutex m_lock;
  HMODULE m_module = nullptr;
};

struct PluginCall {
  enum class Kind {
    kSetUp,       // load, "init", "ongetlok"(callback)
    kClick,       // "setacc"; only when it succeeds, "setlnk"
    kMessage,     // "setacc" (result ignored), then "setlnk"
    kEndPoll,     // our plugin's end of its poll, when the library has it
  };
  Kind kind = Kind::kSetUp;
  std::shared_ptr<PluginLibrary> library;
  // Runs on the thread of `target` with the outcome (not after kEndPoll).
  HWND target = nullptr;
  std::function<void(PluginCallOutcome)> deliver;
  std::wstring pluginPath;
  std::string serviceHost;
  AnsiServiceFields fields;
  ServiceMessageCallback callback = nullptr;
};

// One plugin thread and its queue.
class PluginCallThread {
 public:
  PluginCallThread();
  // Stops it as Stop does, with the wait at exit.
  ~PluginCallThread();
  PluginCallThread(const PluginCallThread&) = delete;
  PluginCallThread& operator=(const PluginCallThread&) = delete;

  // Queues `call`, starting the thread with the first; false when the
  // thread could not be started or has been stopped.
  bool Queue(PluginCall call);
  // Cancel, then join: calls not yet begun are dropped (but for the ends of
  // the plugin's poll), the thread ends once the call under way returns.
  // A call blocked in the plugin is waited for `waitMs` at most; then the
  // thread is left behind (logged, with the call it is in), holding only
  // its own queue. True when the thread has ended (or never ran).
  bool Stop(DWORD waitMs);

  struct State;

 private:
  std::shared_ptr<State> m_state;
  WorkerThread m_worker;
};

// How long the exit waits for a call blocked in the plugin.
inline constexpr DWORD kPluginExitWaitMs = 3000;

// The process's plugin thread.
bool QueuePluginCall(PluginCall call);
// Ends the process's plugin thread (at exit): Stop with kPluginExitWaitMs.
bool StopPluginCalls();

// The outcome of one call, as the worker produces it (no queue, no thread).
PluginCallOutcome RunPluginCall(const PluginCall& call);

// Where the plugin's message callback, on whatever thread the plugin calls
// it, sends what it reports: a task posted to `window` (PostTask) that runs
// `take` with the link (empty when none came) on that window's thread. The
// newest route wins; `owner` names who set it, so that only it clears it.
// These and the callback are the one thing of the customer service shared
// with the plugin's threads.
void RoutePluginReports(const void* owner, HWND window, std::function<void(std::wstring link)> take);
void EndPluginReports(const void* owner);
// The callback the plugin is handed ("ongetlok").
void __stdcall ReportPluginMessage(const char* utf8Link);
