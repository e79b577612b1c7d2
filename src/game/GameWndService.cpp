// The game window's customer-service parts: the VIP button, its blinking
// and the VIP message window, over the customer-service component that owns
// the plugin, the chat link and the heartbeat.
#include <windows.h>

#include "AppMessages.h"
#include "CustomerService.h"
#include "VipmsgWnd.h"
#include "VurerGame.h"

bool CVurerGame::ServiceReady() const { return m_service && m_service->VipButtonShown(); }

bool CVurerGame::HeartbeatRunning() const { return m_service && m_service->HeartbeatRunning(); }

void CVurerGame::StartCustomerService(const std::wstring& parameter) {
  if (!m_service) {
    CCustomerService::Options options;
    options.onUpdate = [this](const CCustomerService::Update& update) {
      OnServiceUpdate(update.buttonAppeared, update.reportMissing);
    };
    m_service = std::make_unique<CCustomerService>(m_hWnd, std::move(options));
  }
  // The plugin is set up on the plugin thread, whose outcome comes back here. A
  // "ShowIM" the service takes stops the button's blinking.
  if (m_service->Start(parameter) && Blinking()) StopBlinking();
}

void CVurerGame::OnServiceUpdate(bool buttonAppeared, bool reportMissing) {
  if (!m_service) return;
  if (buttonAppeared) {
    Layout();  // the VIP button has a place in the title bar from now on
    const RECT strip{0, 0, m_nWidth, GameCaptionHeight(m_nDpi)};
    InvalidateRect(m_hWnd, &strip, FALSE);
  }
  if (reportMissing) m_service->ReportMissingFunction();
}

void CVurerGame::OnVipClick() {
  if (!m_service) return;
  if (m_pVipWnd) {
    ShowWindow(m_pVipWnd->m_hWnd, SW_SHOW);
    return;
  }
  // The plugin thread sets the account, then asks for the link: WM_SHOWVIPMSG follows.
  m_service->OnVipButtonClick();
}

void CVurerGame::OnShowVipMessages(WPARAM clicked) {
  if (!m_service) return;
  if (!m_pVipWnd) {
    m_pVipWnd = new CVipmsgWnd(m_service->Link(), this, m_session, static_cast<int>(clicked), [this] {
      // The person serving went offline: the alert stops.
      StopBlinking();
    });
    ShowWindow(m_pVipWnd->m_hWnd, SW_HIDE);
  } else {
    ShowWindow(m_pVipWnd->m_hWnd, SW_SHOW);
  }
  OnVipMessage();
}

void CVurerGame::OnVipMessage() {
  if (m_service) {
    // Without a link yet, the plugin thread asks for one (WM_SHOWVIPMSG with wParam 0 follows).
    m_service->OnIncomingMessage();
  }
  m_vipBlink.Start(m_hWnd, [this](long tick) { OnFrame(kVipBlinkFrames, tick); }, kVipBlinkMs,
                   m_animations.VisibleEvent());
}

void CVurerGame::StopBlinking() {
  m_vipBlink.Stop();
  InvalidateRect(m_hWnd, &m_titleBar.Button(kItemVip).rect, FALSE);
}

void CVurerGame::OnCloseVipMessages() {
  ClosePageWindow(m_pVipWnd);
  if (m_service) m_service->OnVipWindowClosed();  // also ends the heartbeat for good
  m_vipBlink.Stop();
  const RECT strip{0, 0, m_nWidth, GameCaptionHeight(m_nDpi)};
  InvalidateRect(m_hWnd, &strip, FALSE);
}

void CVurerGame::StopServiceWorkers() {
  m_vipBlink.Stop();
  if (m_pVipWnd) {
    m_pVipWnd->DestroyAndDelete();
    m_pVipWnd = nullptr;
  }
  // Cancels and joins the heartbeat; the plugin's calls still under way are
  // left to the plugin thread, and its callback reaches nobody after this.
  m_service.reset();
}
