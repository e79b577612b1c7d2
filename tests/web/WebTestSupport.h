#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "JSDispatch.h"
#include "WebCtrlInterFace.h"

// Runs the thread's messages until `done` holds or `limit` messages-rounds
// have passed; true when `done` held.
bool PumpUntil(const std::function<bool()>& done, int rounds = 500);
void PumpPending();

// The reference count of a COM object as an AddRef/Release pair reads it.
ULONG CountOf(IUnknown* object);

// A host site and a bridge that report when they are destroyed.
class CountingSite : public CWebCtrlInterFace {
 public:
  explicit CountingSite(bool* destroyed) : m_pDestroyed(destroyed) {}
  ~CountingSite() override { *m_pDestroyed = true; }
  LONG Count() const { return m_nRefCount; }

 private:
  bool* m_pDestroyed;
};

class CountingBridge : public CJSDispatch {
 public:
  CountingBridge(IJSDispatch* target, bool* destroyed, TopDocumentSource topDocument = {})
      : CJSDispatch(target, std::move(topDocument)), m_pDestroyed(destroyed) {}
  ~CountingBridge() override { *m_pDestroyed = true; }

 private:
  bool* m_pDestroyed;
};

// Records every bridge call as text, e.g. "OpenGame(a|s)".
class RecordingTarget : public IJSDispatch {
 public:
  void OnShowBindBtn() override { calls.push_back(L"ShowBindBtn()"); }
  void OnApiSuccess() override { calls.push_back(L"ApiSuccess()"); }
  void OnDispid1002() override { calls.push_back(L"Dispid1002()"); }
  void OnOpenGameWindowNew(std::wstring a, std::wstring b, std::wstring c, int d) override {
    calls.push_back(L"OpenGameWindowNew(" + a + L"," + b + L"," + c + L"," + std::to_wstring(d) + L")");
  }
  void OnOpenGame(std::wstring p) override { calls.push_back(L"OpenGame(" + p + L")"); }
  void OnAccountRegisterSuccess(std::wstring p) override { calls.push_back(L"AccountRegisterSuccess(" + p + L")"); }
  void OnCloseBindPage(std::wstring p) override { calls.push_back(L"CloseBindPage(" + p + L")"); }
  void OnAccountBindSuccess(std::wstring p) override { calls.push_back(L"AccountBindSuccess(" + p + L")"); }
  void OnOpenBindPage(std::wstring p) override { calls.push_back(L"OpenBindPage(" + p + L")"); }
  void OnShowIM(std::wstring p) override { calls.push_back(L"ShowIM(" + p + L")"); }
  void OnApiClose() override { calls.push_back(L"ApiClose()"); }
  void OnDialogBoxTopInfo(std::wstring p) override { calls.push_back(L"DialogBoxTopInfo(" + p + L")"); }
  void OnOpenPay(std::wstring p) override { calls.push_back(L"OpenPay(" + p + L")"); }
  void OnClosedBox() override { calls.push_back(L"ClosedBox()"); }

  std::vector<std::wstring> calls;
};
