#pragma once

#include <wrl/client.h>

#include <memory>
#include <string>

#include "HtmlDocument.h"
#include "PageHost.h"
#include "PageScript.h"
#include "ScriptWindow.h"

// A loaded page: its document, its window and location objects, and its
// script engine. The control keeps the page it shows and closes pages it
// leaves once no script of theirs is running.
class CPage {
 public:
  CPage(PageHost* host, const std::wstring& url, std::wstring_view html);
  ~CPage();
  CPage(const CPage&) = delete;
  CPage& operator=(const CPage&) = delete;

  CHtmlDocument* Document() const { return m_document.Get(); }
  const std::wstring& Url() const { return m_document->Url(); }
  std::wstring Title() const { return DocumentTitle(m_document->Root()); }
  IDispatch* Window() const { return m_window.Get(); }
  // For a frame's page: `top` and `parent` name this window.
  void SetTopWindow(IDispatch* top) { m_window->SetTop(top); }

  // Starts the engine and runs the page's <script> blocks in order.
  void RunScripts();
  // Runs script as the page's own; false when it did not run.
  bool RunScript(const std::wstring& code);
  void RunOnLoad();
  // Runs window.onkeydown with an event for `keyCode`.
  void RunKeyDown(long keyCode, bool shift);
  // Runs what setTimeout left for this timer; false when it is not this page's.
  bool RunTimer(UINT_PTR timer);
  // Runs the element's click handler (set by script, or its onclick
  // attribute). False when the handler cancelled the click (returned false).
  bool RunClickHandler(const HtmlNodePtr& node);

  // Detaches the page from the control: script that still runs, or holds
  // its objects, reaches nothing from now on. The engine stops when the
  // page is destroyed, which the control does once no script of it runs.
  void Close();

 private:
  Microsoft::WRL::ComPtr<CHtmlDocument> m_document;
  Microsoft::WRL::ComPtr<CScriptWindow> m_window;
  std::unique_ptr<CPageScript> m_script;
  bool m_closed = false;
};
