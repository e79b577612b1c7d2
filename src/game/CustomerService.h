#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "Heartbeat.h"
#include "ServiceFields.h"

// The game window's customer-service state: the fields of the page's last
// "ShowIM", the plugin, the chat link, the VIP button's blinking flag and
// the heartbeat. The game window owns one and hands it its own HWND; the
// newest one is the process's current service, the one the plugin's
// message callback reaches.
//
// Messages posted to the game window: WM_SHOWVIPMSG (wParam 1 after a VIP
// button click, 0 after an incoming message) once a link is ready, and
// WM_VIPMESSAGE when the plugin reports a message, and WM_SERVICEMISSING
// when the link request of an incoming message found no "setacc" (the game
// window shows the report on its own thread: ReportMissingFunction).
inline constexpr UINT WM_SERVICEMISSING = WM_APP + 23;

class CCustomerService {
 public:
  struct Options {
    std::wstring pluginPath;   // empty: KFCser_vg.dll in the program's folder
    std::wstring portalHost;   // empty: the deployment's portal host
    std::string serviceHost;   // empty: the deployment's customer-service host
    DWORD heartbeatIntervalMs = CHeartbeat::kDefaultIntervalMs;
    DWORD heartbeatTimeoutMs = CHeartbeat::kDefaultTimeoutMs;
  };

  explicit CCustomerService(HWND gameWindow);
  CCustomerService(HWND gameWindow, Options options);
  ~CCustomerService();
  CCustomerService(const CCustomerService&) = delete;
  CCustomerService& operator=(const CCustomerService&) = delete;

  // The page's "ShowIM". Without a "|" nothing happens (false). Otherwise
  // keeps the fields, loads and initialises the plugin and registers the
  // message callback, clears the blinking flag and (re)starts the
  // heartbeat. True when the plugin is set up, i.e. the VIP button shows.
  bool Start(const std::wstring& parameter);

  // The VIP button belongs in the title bar (a plugin was set up once).
  bool VipButtonShown() const { return m_bPluginReady.load(); }

  // A click on the VIP button (while no VIP window exists): sets the
  // account, and only when that succeeds requests the link, which posts
  // WM_SHOWVIPMSG with wParam 1. True when the link was obtained.
  bool OnVipButtonClick();
  // An incoming message: while no link has been obtained, a worker sets
  // the account (result ignored) and requests the link, which posts
  // WM_SHOWVIPMSG with wParam 0. Returns at once, so the game window's
  // thread never waits for the plugin's network calls; one request at a
  // time. Called on the thread that owns the service.
  void OnIncomingMessage();
  bool RequestingLink() const { return m_bRequesting.load(); }

  // The chat link (the VIP window's page address). Any thread.
  std::wstring Link() const;
  bool LinkObtained() const { return m_bLinkObtained.load(); }

  // The VIP button's blinking flag; the game window's blinking thread polls it.
  bool Blinking() const { return m_bBlinking.load(); }
  void SetBlinking(bool blinking) { m_bBlinking = blinking; }

  // WM_CLOSEVIPMSG: stops blinking, forgets the link and ends the
  // heartbeat for good (a later "ShowIM" does not resume it).
  void OnVipWindowClosed();

  bool HeartbeatRunning() const { return m_heartbeat.Running(); }

  // Stops and joins the heartbeat and a link request in flight, and
  // detaches the plugin's callback from this object. Also done by the
  // destructor.
  void Stop();

  // "DLL函数寻找失败！" in a box owned by the game window.
  void ReportMissingFunction() const;

 private:
  static void __stdcall OnPluginMessage(const char* utf8Link);
  bool RequestLink(WPARAM shownByClick, unsigned generation);
  void RequestLinkForMessage(unsigned generation);
  void JoinLinkRequest();
  void SetLink(std::wstring link);
  AnsiServiceFields Fields() const;
  HMODULE Module() const;
  unsigned Generation() const;

  const HWND m_hGameWnd;
  Options m_options;
  mutable std::mutex m_lock;  // the fields, the module and the link
  AnsiServiceFields m_fields;
  bool m_bHasFields = false;
  HMODULE m_hModule = nullptr;
  std::wstring m_strLink;
  // Counts the VIP window's closings: a link requested before one is not taken after it.
  unsigned m_nGeneration = 0;
  std::atomic<bool> m_bPluginReady{false};
  std::atomic<bool> m_bBlinking{false};
  std::atomic<bool> m_bLinkObtained{false};
  std::atomic<bool> m_bRequesting{false};
  std::thread m_linkRequest;  // the incoming message's link request; joined by Stop
  CHeartbeat m_heartbeat;
};
