/*
 * Helpers for the web tests: a global gtest environment runs OleInitialize once for the whole test
 * run, message pumps drive the control's asynchronous events, and CountOf reads COM reference
 * counts.
 */
#include "WebTestSupport.h"

#include <gtest/gtest.h>
#include <ole2.h>

namespace {
// One OLE initialisation for the test thread, as the client has.
class OleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { OleInitialize(nullptr); }
  void TearDown() override { OleUninitialize(); }
};
const auto* const g_ole = ::testing::AddGlobalTestEnvironment(new OleEnvironment);
}  // namespace

void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool PumpUntil(const std::function<bool()>& done, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    PumpPending();
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return done();
}

ULONG CountOf(IUnknown* object) {
  // The AddRef raises the count by one and Release returns it after dropping back, so the result
  // equals the count before the call.
  object->AddRef();
  return object->Release();
}
