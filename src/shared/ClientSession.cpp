/*
 * Setters for the account and boss key, moving the passed strings into the session.
 */
#include "ClientSession.h"

#include <utility>

void ClientSession::SetAccount(std::wstring uid, std::wstring suid) {
  m_strUid = std::move(uid);
  m_strSuid = std::move(suid);
}

void ClientSession::SetBossKey(DWORD key, std::wstring name) {
  m_dwHotKey = key;
  m_strHotName = std::move(name);
}
