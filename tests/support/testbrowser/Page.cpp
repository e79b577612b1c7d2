/*
 * Drives one page's life. The constructor parses the HTML into a CHtmlDocument and builds a
 * CScriptWindow over it. RunScripts starts the engine and runs the inline scripts, after which
 * RunOnLoad, RunKeyDown, RunTimer and RunClickHandler route events to script handlers. Each entry
 * point checks m_closed first, so nothing runs once Close has detached the document and window.
 * The engine itself is closed only in the destructor.
 */
#include "Page.h"

#include "Journal.h"

using Microsoft::WRL::ComPtr;

CPage::CPage(PageHost* host, const std::wstring& url, std::wstring_view html) {
  m_document.Attach(new CHtmlDocument(ParseHtmlDocument(html), url, host));
  m_window.Attach(new CScriptWindow(m_document.Get()));
}

CPage::~CPage() {
  // Detaching first means script still running during engine shutdown reaches no live page
  // objects.
  Close();
  if (m_script) m_script->Close();
}

void CPage::RunScripts() {
  if (m_closed) return;
  m_script = CPageScript::Start(m_window.Get());
  if (!m_script) {
    Journal(L"ScriptError the script engine could not be started");
    return;
  }
  for (const std::wstring& block : ScriptBlocks(m_document->Root())) {
    if (m_closed || !m_script) return;  // a script may have closed the page
    m_script->Run(block);
  }
}

bool CPage::RunScript(const std::wstring& code) {
  if (m_closed || !m_script) return false;
  return m_script->Run(code);
}

void CPage::RunOnLoad() {
  if (m_closed) return;
  ComPtr<IDispatch> onload = m_window->OnLoad();
  if (onload) CallScriptFunction(onload.Get(), m_window.Get());
}

void CPage::RunKeyDown(long keyCode, bool shift) {
  if (m_closed) return;
  ComPtr<IDispatch> handler = m_window->OnKeyDown();
  if (handler) CallScriptFunction(handler.Get(), m_window.Get(), MakeKeyEvent(keyCode, shift).Get());
}

bool CPage::RunTimer(UINT_PTR timer) {
  if (m_closed) return false;
  // TakeTimer hands over the VARIANT, so it is cleared below; VT_EMPTY means the timer is not this
  // page's.
  VARIANT callback = m_window->TakeTimer(timer);
  if (callback.vt == VT_EMPTY) return false;
  if (callback.vt == VT_DISPATCH) {
    CallScriptFunction(callback.pdispVal, m_window.Get());
  } else if (callback.vt == VT_BSTR && m_script) {
    // A string callback (setTimeout given code text) runs as page script; a null BSTR runs as
    // empty code.
    m_script->Run(callback.bstrVal ? std::wstring(callback.bstrVal, SysStringLen(callback.bstrVal)) : L"");
  }
  VariantClear(&callback);
  return true;
}

bool CPage::RunClickHandler(const HtmlNodePtr& node) {
  // With nothing to run, the click goes ahead, so true is returned.
  if (m_closed || !node) return true;
  ComPtr<IDispatch> self = m_document->Wrap(node);
  // A handler set by script is used first; the onclick attribute is read only when there is none.
  if (ComPtr<IDispatch> handler = m_document->HandlerOf(node.get()))
    return CallScriptFunction(handler.Get(), self.Get());
  const std::optional<std::wstring> code = node->Attribute(L"onclick");
  if (!code || !m_script) return true;
  // The attribute text is compiled into a procedure and called with the element's wrapper, like a
  // script-set handler.
  ComPtr<IDispatch> procedure = m_script->Procedure(*code);
  if (!procedure) {
    Journal(L"ScriptError onclick did not parse: " + *code);
    return true;
  }
  return CallScriptFunction(procedure.Get(), self.Get());
}

void CPage::Close() {
  if (m_closed) return;
  m_closed = true;
  m_document->Detach();
  m_window->Detach();
}
