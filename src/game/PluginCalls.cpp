#include "PluginCalls.h"

#include "Log.h"
#include "Text.h"
#include "UniqueHandle.h"
#include "WindowTask.h"

#include <deque>
#include <utility>

struct PluginCallThread::State {
  std::mutex lock;
  std::deque<PluginCall> calls;
  UniqueHandle wake;  // auto-reset: calls wait, or the thread is to stop
  bool started = false;
  bool stopping = false;
  const wchar_t* current = nullptr;  // the call under way, for a report at exit
};

namespace {
using State = PluginCallThread::State;

const wchar_t* CallName(PluginCall::Kind kind) {
  switch (kind) {
    case PluginCall::Kind::kSetUp:
      return L"init";
    case PluginCall::Kind::kClick:
    case PluginCall::Kind::kMessage:
      return L"setacc/setlnk";
    case PluginCall::Kind::kEndPoll:
      return L"the end of its poll";
  }
  return L"?";
}

// Runs every call that waits; false once the thread is to end.
bool RunQueuedCalls(State& state) {
  for (;;) {
    PluginCall call;
    {
      std::lock_guard<std::mutex> guard(state.lock);
      if (state.calls.empty()) return !state.stopping;
      call = std::move(state.calls.front());
      state.calls.pop_front();
      state.current = CallName(call.kind);
    }
    try {
      PluginCallOutcome outcome = RunPluginCall(call);
      if (call.kind != PluginCall::Kind::kEndPoll && call.deliver) {
        PostTask(call.target, [deliver = std::move(call.deliver), outcome = std::move(outcome)]() mutable {
          deliver(std::move(outcome));
        });
      }
    } catch (const std::exception&) {
      // Out of memory: this call has no outcome; the caller's next one tries again.
    }
    std::lock_guard<std::mutex> guard(state.lock);
    state.current = nullptr;
  }
}

// The thread owns a reference to its state: left behind at exit, it still has its queue.
void PluginThreadMain(State& state) {
  HANDLE wake = state.wake.Get();
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // a message queue from the start
  while (RunQueuedCalls(state)) {
    // The plugin's windows and timers are served while no call waits.
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &wake, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_FAILED) Sleep(10);
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;  // only Stop ends this loop
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}
}  // namespace

PluginCallThread::PluginCallThread() : m_state(std::make_shared<State>()) {
  m_state->wake.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
}

// Blocked in the plugin, which nothing can end, the thread is left behind
// with the state, and the event in it, to its end.
PluginCallThread::~PluginCallThread() {
  if (!Stop(kPluginExitWaitMs)) m_worker.LeaveBehind();
}

bool PluginCallThread::Queue(PluginCall call) {
  State& state = *m_state;
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.stopping || !state.wake) return false;
  state.calls.push_back(std::move(call));
  if (!state.started) {
    state.started = m_worker.Start([owned = m_state](const StopRequest&) { PluginThreadMain(*owned); });
    if (!state.started) {
      state.calls.pop_back();
      return false;
    }
  }
  SetEvent(state.wake.Get());
  return true;
}

bool PluginCallThread::Stop(DWORD waitMs) {
  State& state = *m_state;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.stopping) {
      state.stopping = true;
      // Cancel: what has not begun is dropped, but a library told to end its
      // poll is told still.
      std::deque<PluginCall> kept;
      for (PluginCall& call : state.calls) {
        if (call.kind == PluginCall::Kind::kEndPoll) kept.push_back(std::move(call));
      }
      state.calls.swap(kept);
      if (state.wake) SetEvent(state.wake.Get());
    }
  }
  // Started only under the lock, by a Queue that now refuses: read alone here.
  if (m_worker.StopWithin(waitMs)) return true;
  std::lock_guard<std::mutex> guard(state.lock);
  LogWarn(std::wstring(L"plugin thread left behind: still in ") + (state.current ? state.current : L"its messages") +
          L" after " + std::to_wstring(waitMs) + L" ms");
  return false;
}

void PluginLibrary::SetModule(HMODULE module) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_module = module;
}

HMODULE PluginLibrary::Module() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_module;
}

namespace {
// Never destroyed: its thread is ended by StopPluginCalls at exit, and one
// left behind in the plugin must still find its queue.
PluginCallThread& ProcessPluginThread() {
  static PluginCallThread* thread = new PluginCallThread;
  return *thread;
}
}  // namespace

bool QueuePluginCall(PluginCall call) { return ProcessPluginThread().Queue(std::move(call)); }

bool StopPluginCalls() { return ProcessPluginThread().Stop(kPluginExitWaitMs); }

namespace {
struct ReportRoute {
  const void* owner = nullptr;  // compared only
  HWND window = nullptr;
  std::function<void(std::wstring)> take;
};
std::mutex g_routeLock;
ReportRoute g_route;
}  // namespace

void RoutePluginReports(const void* owner, HWND window, std::function<void(std::wstring link)> take) {
  std::lock_guard<std::mutex> guard(g_routeLock);
  g_route = ReportRoute{owner, window, std::move(take)};
}

void EndPluginReports(const void* owner) {
  std::lock_guard<std::mutex> guard(g_routeLock);
  if (g_route.owner == owner) g_route = ReportRoute{};
}

void __stdcall ReportPluginMessage(const char* utf8Link) {
  try {
    std::wstring link = Utf8ToWide(utf8Link ? utf8Link : "");
    ReportRoute route;
    {
      std::lock_guard<std::mutex> guard(g_routeLock);
      route = g_route;
    }
    if (!route.window || !route.take) return;
    PostTask(route.window, [take = std::move(route.take), link = std::move(link)]() mutable { take(std::move(link)); });
  } catch (const std::exception&) {
    // Nothing may escape into the plugin's thread.
  }
}

PluginCallOutcome RunPluginCall(const PluginCall& call) {
  PluginCallOutcome outcome;
  switch (call.kind) {
    case PluginCall::Kind::kSetUp: {
      HMODULE module = LoadCustomerServicePlugin(call.pluginPath, call.serviceHost, call.fields);
      if (!module) return outcome;
      outcome.missingFunction =
          CServicePlugin(module).RegisterCallback(call.callback) == CServicePlugin::Outcome::kMissing;
      if (call.library) call.library->SetModule(module);
      outcome.kind = PluginCallOutcome::Kind::kReady;
      return outcome;
    }
    case PluginCall::Kind::kClick:
    case PluginCall::Kind::kMessage: {
      outcome.kind = PluginCallOutcome::Kind::kNoLink;
      outcome.shownByClick = call.kind == PluginCall::Kind::kClick ? 1 : 0;
      HMODULE module = call.library ? call.library->Module() : nullptr;
      if (!module) return outcome;
      const CServicePlugin plugin(module);
      const CServicePlugin::Outcome account = plugin.SetAccount(call.fields);
      outcome.missingFunction = account == CServicePlugin::Outcome::kMissing;
      // A click asks for the link only once the account is set; a message asks anyway.
      if (call.kind == PluginCall::Kind::kClick && account != CServicePlugin::Outcome::kOk) return outcome;
      if (std::optional<std::wstring> link = plugin.RequestLink(call.fields)) {
        outcome.kind = PluginCallOutcome::Kind::kLink;
        outcome.link = std::move(*link);
      }
      return outcome;
    }
    case PluginCall::Kind::kEndPoll: {
      // Another library is left polling; the client's own guard drops what
      // its callback reports after the game.
      if (HMODULE module = call.library ? call.library->Module() : nullptr) CServicePlugin(module).EndPoll();
      return outcome;
    }
  }
  return outcome;
}
