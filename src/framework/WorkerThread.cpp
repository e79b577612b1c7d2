#include "WorkerThread.h"

#include <exception>
#include <utility>

namespace {
// What the new thread owns: its body, its stop event, and a reference on
// the module holding this code when that is a library (null otherwise).
struct Launch {
  WorkerThread::Body body;
  std::shared_ptr<UniqueHandle> stop;
  HMODULE module = nullptr;
};

// The module that holds this code, with a reference of the caller's, unless
// it is the program itself (which is never unloaded). Null: nothing held.
HMODULE HoldOwnModule() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&HoldOwnModule), &self))
    return nullptr;
  if (self == GetModuleHandleW(nullptr)) {
    FreeLibrary(self);
    return nullptr;
  }
  return self;
}

DWORD WINAPI RunWorker(void* param) {
  HMODULE module = nullptr;
  {
    std::unique_ptr<Launch> launch(static_cast<Launch*>(param));
    module = launch->module;
    try {
      launch->body(StopRequest(launch->stop->Get()));
    } catch (const std::exception&) {
      // Out of memory in a body that does not handle it: the body ends here.
    }
  }  // the body's own holdings go before the module may
  if (module) FreeLibraryAndExitThread(module, 0);
  return 0;
}
}  // namespace

bool WorkerThread::Start(Body body) {
  if (m_thread || !body) return false;
  std::unique_ptr<Launch> launch;
  try {
    m_stop = std::make_shared<UniqueHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    launch.reset(new Launch{std::move(body), m_stop, nullptr});
  } catch (const std::exception&) {
    return false;
  }
  if (!*m_stop) return false;
  launch->module = HoldOwnModule();
  DWORD id = 0;
  m_thread.Reset(CreateThread(nullptr, 0, &RunWorker, launch.get(), 0, &id));
  if (!m_thread) {
    if (launch->module) FreeLibrary(launch->module);
    return false;
  }
  launch.release();  // the thread's now
  m_threadId = id;
  return true;
}

void WorkerThread::AskToStop() {
  if (m_thread && m_stop) SetEvent(m_stop->Get());
}

void WorkerThread::Stop() { StopWithin(INFINITE); }

bool WorkerThread::StopWithin(DWORD waitMs) {
  if (!m_thread) return true;
  AskToStop();
  if (WaitForSingleObject(m_thread.Get(), waitMs) != WAIT_OBJECT_0) return false;
  m_thread.Reset();
  m_stop.reset();
  m_threadId = 0;
  return true;
}

void WorkerThread::LeaveBehind() {
  m_thread.Reset();
  m_stop.reset();
  m_threadId = 0;
}

bool WorkerThread::Busy() const { return m_thread && WaitForSingleObject(m_thread.Get(), 0) == WAIT_TIMEOUT; }
