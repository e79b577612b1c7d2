#include "PluginCalls.h"

#include "WindowTask.h"

#include <condition_variable>
#include <deque>
#include <thread>
#include <utility>

namespace {
struct CallQueue {
  std::mutex lock;
  std::deque<PluginCall> calls;
  bool running = false;
};

// Never destroyed: a worker still blocked in the plugin at process exit must
// not find its queue gone.
CallQueue& Queue() {
  static CallQueue* queue = new CallQueue;
  return *queue;
}

void Work() {
  CallQueue& queue = Queue();
  for (;;) {
    PluginCall call;
    {
      std::lock_guard<std::mutex> guard(queue.lock);
      if (queue.calls.empty()) {
        queue.running = false;
        return;
      }
      call = std::move(queue.calls.front());
      queue.calls.pop_front();
    }
    try {
      PluginCallOutcome outcome = RunPluginCall(call);
      if (call.kind == PluginCall::Kind::kEndPoll || !call.deliver) continue;
      PostTask(call.target, [deliver = std::move(call.deliver), outcome = std::move(outcome)]() mutable {
        deliver(std::move(outcome));
      });
    } catch (const std::exception&) {
      // Out of memory: this call has no outcome; the caller's next one tries again.
    }
  }
}
}  // namespace

void PluginLibrary::SetModule(HMODULE module) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_module = module;
}

HMODULE PluginLibrary::Module() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_module;
}

bool QueuePluginCall(PluginCall call) {
  CallQueue& queue = Queue();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.calls.push_back(std::move(call));
  if (queue.running) return true;
  try {
    std::thread(Work).detach();
  } catch (const std::exception&) {
    queue.calls.pop_back();
    return false;
  }
  queue.running = true;
  return true;
}

PluginCallOutcome RunPluginCall(const PluginCall& call) {
  PluginCallOutcome outcome;
  outcome.linkGeneration = call.linkGeneration;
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
