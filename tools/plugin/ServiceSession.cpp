/*
 * Keeps one process-wide visitor identity behind an exclusive slim lock and turns it into URLs of
 * the service's protocol. Init stores the identity and pings the server; SetAccount, Link and
 * Target return false, an empty text or an empty poll target until Init has run with a host.
 * Network requests are made only after the lock is released, so a slow server holds up no other
 * caller. Link hands out C strings from an interned set, and Target copies out the poll URL
 * together with the last link built.
 */
#include "ServiceSession.h"

#include "HttpClient.h"
#include "ServiceProtocol.h"
#include "SrwLock.h"
#include "Text.h"

namespace {
// The host waits for init and setacc (on a worker of its own, we hope).
constexpr DWORD kRequestTimeoutMs = 3000;

// A fresh client per call; true only when the request succeeds and the body is exactly "ok", so
// any other answer, a timeout or an error all read as false.
bool AnswersOk(const std::string& url) {
  CHttpClient http;
  ConfigureServiceRequests(http, kRequestTimeoutMs);
  std::wstring body;
  return http.Get(Utf8ToWide(url), body) == CHttpClient::kOk && body == L"ok";
}
}  // namespace

ServiceSession& TheSession() {
  static ServiceSession session;
  return session;
}

// The identity is stored and the default chat link built even when the host is empty, in which
// case false comes back without any request.
bool ServiceSession::Init(const Identity& identity) {
  {
    ExclusiveLock guard(m_lock);
    m_identity = identity;
    m_initialised = true;
    // Must follow the assignment above, since ChatLink takes the host from the stored identity.
    m_lastLink = ChatLink(identity.site, identity.group, identity.visitor, "", "");
  }
  if (identity.host.empty()) return false;
  return AnswersOk(
      ServiceUrl(identity.host, "/cs/ping", {{"site", identity.site}, {"group", identity.group}, {"tag", identity.tag}}));
}

// The display name is prefix plus user id: prefix "p_" and id "42" register as "p_42".
bool ServiceSession::SetAccount(const std::string& site, const std::string& group, const std::string& prefix,
                                const std::string& userId) {
  std::string url;
  {
    ExclusiveLock guard(m_lock);
    if (!m_initialised || m_identity.host.empty() || userId.empty()) return false;
    url = ServiceUrl(m_identity.host, "/cs/visitor",
                     {{"site", site},
                      {"group", group},
                      {"visitor", userId},
                      {"name", prefix + userId},
                      {"game", m_identity.gameId},
                      {"server", m_identity.serverId}});
  }
  return AnswersOk(url);
}

// Also replaces the link that Target hands out from then on.
const char* ServiceSession::Link(const std::string& site, const std::string& group, const std::string& ticket,
                                 const std::string& prefix, const std::string& userId) {
  ExclusiveLock guard(m_lock);
  if (!m_initialised || m_identity.host.empty()) return Intern("");
  m_lastLink = ChatLink(site, group, userId, prefix + userId, ticket);
  return Intern(m_lastLink);
}

ServiceSession::PollTarget ServiceSession::Target() {
  ExclusiveLock guard(m_lock);
  PollTarget target;
  if (!m_initialised || m_identity.host.empty() || m_identity.visitor.empty()) return target;
  target.url = ServiceUrl(m_identity.host, "/cs/poll",
                          {{"site", m_identity.site}, {"group", m_identity.group}, {"visitor", m_identity.visitor}});
  target.link = m_lastLink;
  return target;
}

std::string ServiceSession::ChatLink(const std::string& site, const std::string& group, const std::string& visitor,
                                     const std::string& name, const std::string& ticket) const {
  QueryParams params = {{"site", site}, {"group", group}, {"visitor", visitor}};
  if (!name.empty()) params.emplace_back("name", name);
  if (!ticket.empty()) params.emplace_back("ticket", ticket);
  return ServiceUrl(m_identity.host, "/cs/chat", params);
}

// Asking twice for the same text returns the same pointer, since the set keeps one copy of each.
const char* ServiceSession::Intern(const std::string& text) { return m_links.insert(text).first->c_str(); }
