#include "PluginCalls.h"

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
      if (call.kind == PluginCall::Kind::kEndPoll || !call.mailbox) continue;
      call.mailbox->Put(std::move(outcome));
      // The window may be gone: then the post fails and the outcome is never read.
      PostMessageW(call.target, call.message, 0, static_cast<LPARAM>(call.serviceGeneration));
    } catch (const std::exception&) {
      // Out of memory: this call has no outcome; the caller's next one tries again.
    }
  }
}
}  // namespace

void PluginMailbox::Put(PluginCallOutcome outcome) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_outcomes.push_back(std::move(outcome));
}

std::vector<PluginCallOutcome> PluginMailbox::TakeAll() {
  std::lock_guard<std::mutex> guard(m_lock);
  return std::exchange(m_outcomes, {});
}

void PluginMailbox::SetModule(HMODULE module) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_module = module;
}

HMODULE PluginMailbox::Module() const {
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
  outcome.serviceGeneration = call.serviceGeneration;
  outcome.linkGeneration = call.linkGeneration;
  switch (call.kind) {
    case PluginCall::Kind::kSetUp: {
      HMODULE module = LoadCustomerServicePlugin(call.pluginPath, call.serviceHost, call.fields);
      if (!module) return outcome;
      outcome.missingFunction =
          CServicePlugin(module).RegisterCallback(call.callback) == CServicePlugin::Outcome::kMissing;
      if (call.mailbox) call.mailbox->SetModule(module);
      outcome.kind = PluginCallOutcome::Kind::kReady;
      return outcome;
    }
    case PluginCall::Kind::kClick:
    case PluginCall::Kind::kMessage: {
      outcome.kind = PluginCallOutcome::Kind::kNoLink;
      outcome.shownByClick = call.kind == PluginCall::Kind::kClick ? 1 : 0;
      HMODULE module = call.mailbox ? call.mailbox->Module() : nullptr;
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
      if (HMODULE module = call.mailbox ? call.mailbox->Module() : nullptr) CServicePlugin(module).EndPoll();
      return outcome;
    }
  }
  return outcome;
}
