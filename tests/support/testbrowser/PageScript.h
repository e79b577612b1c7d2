#pragma once

#include <windows.h>
#include <activscp.h>
#include <wrl/client.h>

#include <memory>
#include <string>

class CScriptSite;

// One page's JScript engine, with `window` as its global named item
// (its members are globals). Script errors go to the journal.
class CPageScript {
 public:
  // Null when the engine could not be made.
  static std::unique_ptr<CPageScript> Start(IDispatch* window);
  ~CPageScript();
  CPageScript(const CPageScript&) = delete;
  CPageScript& operator=(const CPageScript&) = delete;

  // Runs a block of script; false when it did not parse or threw.
  bool Run(const std::wstring& code);
  // A function made from an event handler's text, to be called with `this`.
  Microsoft::WRL::ComPtr<IDispatch> Procedure(const std::wstring& code);
  // Stops the engine and lets go of the window. Only when no script runs.
  void Close();

 private:
  CPageScript() = default;

  Microsoft::WRL::ComPtr<IActiveScript> m_engine;
  Microsoft::WRL::ComPtr<IActiveScriptParse> m_parse;
  Microsoft::WRL::ComPtr<CScriptSite> m_site;
};

// Calls a script function; `self` becomes its `this` when given. The
// result is false only when the call failed or the function returned false.
bool CallScriptFunction(IDispatch* function, IDispatch* self, IDispatch* argument = nullptr);
