#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ServicePlugin.h"

// The plugin's calls that may wait on the network ("init", "setacc",
// "setlnk") and the callback's registration, run one after another on one
// worker thread for the whole process, never on a window's thread. The
// plugin is one library for the process, so one queue keeps the calls of a
// game window that is gone and of the next one in order.
//
// Nobody ever waits for that thread: each call carries copies of what it
// needs, and its outcome is handed to the caller's window thread as a task
// (PostTask), dropped when that window is gone. The thread ends when the
// queue is empty and starts again with the next call.
struct PluginCallOutcome {
  enum class Kind {
    kReady,            // loaded and initialised; the callback was registered
    kNotReady,         // no library, or "init" failed
    kLink,             // "setacc" then "setlnk" brought a link
    kNoLink,           // they did not
  };
  Kind kind = Kind::kNotReady;
  unsigned linkGeneration = 0;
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
  unsigned linkGeneration = 0;
  std::wstring pluginPath;
  std::string serviceHost;
  AnsiServiceFields fields;
  ServiceMessageCallback callback = nullptr;
};

// Queues `call`; false when no worker could be started.
bool QueuePluginCall(PluginCall call);

// The outcome of one call, as the worker produces it (no queue, no thread).
PluginCallOutcome RunPluginCall(const PluginCall& call);
