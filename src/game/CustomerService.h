#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "Heartbeat.h"
#include "PluginCalls.h"
#include "ServiceFields.h"

// The game window's customer-service state: the fields of the page's last
// "ShowIM", the plugin, the chat link and the heartbeat (the VIP button's
// blinking is the game window's). The game window owns one and hands it
// its own HWND; the newest one is the process's current service, the one
// the plugin's message callback reaches. It lives on the game window's
// thread alone: every member is read and written there.
//
// The plugin's calls may wait on the network, so they run on the plugin thread
// (PluginCalls.h) and the game window's thread never waits for them. Their
// outcomes, and what the plugin's callback reports, come back as tasks
// (PostTask) holding this service weakly, run on the game window's thread;
// what one asks of the window reaches Options::onUpdate. One for a service
// that is gone (or stopped), or a link asked for before the VIP window
// closed, is dropped.
//
// Messages it posts to the game window, from that window's thread:
// WM_SHOWVIPMSG (wParam 1 after a VIP button click, 0 after an incoming
// message) once a link is ready; WM_VIPMESSAGE when the plugin reported a
// message.
class CCustomerService {
 public:
  // What an outcome asks of the game window, in this order.
  struct Update {
    bool buttonAppeared = false;  // lay out the title bar: the VIP button has a place now
    bool reportMissing = false;   // then ReportMissingFunction
  };

  struct Options {
    std::wstring pluginPath;   // empty: KFCser_vg.dll in the program's folder
    std::wstring portalHost;   // empty: the deployment's portal host
    std::string serviceHost;   // empty: the deployment's customer-service host
    DWORD heartbeatIntervalMs = CHeartbeat::kDefaultIntervalMs;
    DWORD heartbeatTimeoutMs = CHeartbeat::kDefaultTimeoutMs;
    // Called on the game window's thread after each outcome of the plugin thread.
    std::function<void(const Update&)> onUpdate;
  };

  explicit CCustomerService(HWND gameWindow);
  CCustomerService(HWND gameWindow, Options options);
  ~CCustomerService();
  CCustomerService(const CCustomerService&) = delete;
  CCustomerService& operator=(const CCustomerService&) = delete;

  // The page's "ShowIM". Without a "|" nothing happens (false). Otherwise
  // keeps the fields, (re)starts the heartbeat and has the plugin thread load and
  // initialise the plugin and register the message callback (true). The
  // VIP button shows once that has succeeded.
  bool Start(const std::wstring& parameter);
  // A "ShowIM" whose set-up has not reported back yet.
  bool SettingUp() const { return m_nSetUps > 0; }

  // The VIP button belongs in the title bar (a plugin was set up once).
  bool VipButtonShown() const { return m_bPluginReady; }

  // A click on the VIP button (while no VIP window exists): the plugin thread sets
  // the account, and only when that succeeds requests the link, which ends
  // in WM_SHOWVIPMSG with wParam 1. False when no plugin is set up.
  bool OnVipButtonClick();
  // An incoming message: while no link has been obtained, the plugin thread sets
  // the account (result ignored) and requests the link, which ends in
  // WM_SHOWVIPMSG with wParam 0. One request at a time. A message before
  // the set-up's outcome has its request sent once the set-up succeeded.
  void OnIncomingMessage();
  bool RequestingLink() const { return m_bRequesting; }

  // The chat link (the VIP window's page address).
  const std::wstring& Link() const { return m_strLink; }
  bool LinkObtained() const { return m_bLinkObtained; }

  // WM_CLOSEVIPMSG: forgets the link and ends the heartbeat for good (a
  // later "ShowIM" does not resume it).
  void OnVipWindowClosed();

  bool HeartbeatRunning() const { return m_heartbeat.Running(); }

  // Detaches the plugin's callback from this object (what the plugin still
  // reports reaches nobody), has the plugin thread end our plugin's poll, cancels
  // and joins the heartbeat, and drops every outcome still to come. Never
  // waits for the plugin. Also done by the destructor.
  void Stop();

  // "DLL函数寻找失败！" in a box owned by the game window.
  void ReportMissingFunction() const;

 private:
  // What tasks hold: expired once this service is gone.
  using WeakHandle = std::weak_ptr<CCustomerService*>;

  bool Queue(PluginCall::Kind kind);
  // A plugin call's outcome; `linkStillWanted`: the VIP window did not
  // close since the call was queued.
  void TakeOutcome(PluginCallOutcome outcome, bool linkStillWanted);
  // What the plugin's callback reported: a message, with the link or not.
  void TakeReport(std::wstring link);

  const HWND m_hGameWnd;
  Options m_options;
  std::shared_ptr<PluginLibrary> m_library;
  const std::shared_ptr<CCustomerService*> m_self = std::make_shared<CCustomerService*>(this);
  // Replaced when the VIP window closes: a link asked for before holds the
  // old one, expired by then, and is not taken.
  std::shared_ptr<int> m_linkTerm = std::make_shared<int>(0);
  AnsiServiceFields m_fields;
  bool m_bStopped = false;
  int m_nSetUps = 0;
  bool m_bRequesting = false;
  bool m_bLinkWanted = false;  // a message came while the plugin was still being set up
  std::wstring m_strLink;
  bool m_bPluginReady = false;
  bool m_bLinkObtained = false;
  CHeartbeat m_heartbeat;
};
