// The game window's customer-service parts: the VIP button, its blinking and
// the VIP message window. The plugin, the link request and the VIP window
// itself belong to the customer-service work; the places it fills are
// marked "customer service:".
#include <windows.h>

#include "AppMessages.h"
#include "MainWnd.h"
#include "VurerGame.h"

bool CVurerGame::ServiceReady() const { return !m_imFields.empty() && !m_imFields.front().empty(); }

void CVurerGame::StartCustomerService(const std::wstring&) {
  // customer service: split the parameter into m_imFields, load the plugin,
  // start the heartbeat, then Layout() and invalidate the title bar so that
  // the VIP button appears.
}

void CVurerGame::OnVipClick() {
  // customer service: show the VIP window when there is one, else set the
  // account and request the link with wParam 1.
}

void CVurerGame::OnShowVipMessages(WPARAM) {
  // customer service: create or show the VIP window here.
  OnVipMessage();
}

void CVurerGame::OnVipMessage() {
  m_bBlinking = true;
  m_bVipLit = true;
  // customer service: a worker that still has to fetch the link runs its
  // request before blinking; the blinking itself is timed here.
  m_vipBlinkWorker.Start(m_hWnd, WM_GAMEFRAME, kVipBlinkFrames, kVipBlinkMs, m_hVisible);
}

void CVurerGame::OnVipBlinkFrame(long tick) {
  m_bVipLit = tick % 2 == 0;
  InvalidateRect(m_hWnd, &Button(kItemVip).rect, FALSE);
}

void CVurerGame::OnCloseVipMessages() {
  // customer service: send the VIP window WM_CLOSE and delete it here.
  m_vipBlinkWorker.Stop();
  m_bBlinking = false;
  m_bKeepAlive = false;
  m_bLinkObtained = false;
  const RECT strip{0, 0, m_nWidth, kGameCaptionHeight};
  InvalidateRect(m_hWnd, &strip, FALSE);
}

void CVurerGame::StopServiceWorkers() {
  // customer service: stop and join the heartbeat here as well.
  m_vipBlinkWorker.Stop();
}
