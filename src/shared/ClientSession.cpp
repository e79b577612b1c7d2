#include "ClientSession.h"

#include <utility>

namespace {
ClientSession* g_session = nullptr;
}

ClientSession* Session() { return g_session; }

void RegisterSession(ClientSession* session) { g_session = session; }

void UnregisterSession(const ClientSession* session) {
  if (g_session == session) g_session = nullptr;
}

HWND MainWindowHandle() { return g_session ? g_session->MainWindow() : nullptr; }

HWND GameWindowHandle() { return g_session ? g_session->GameWindow() : nullptr; }

void ClientSession::SetAccount(std::wstring uid, std::wstring suid) {
  m_strUid = std::move(uid);
  m_strSuid = std::move(suid);
}

void ClientSession::SetBossKey(DWORD key, std::wstring name) {
  m_dwHotKey = key;
  m_strHotName = std::move(name);
}
