#pragma once

#include <windows.h>

#include <set>
#include <string>

// The visitor's identity and the service it talks to, as given by the
// host program, shared by the exports and the message watcher. All text
// is kept as UTF-8. Thread-safe.
class ServiceSession {
 public:
  struct Identity {
    std::string host;  // host[:port] of the customer-service server
    std::string site;
    std::string group;
    std::string visitor;
    std::string gameId;
    std::string serverId;
    std::string extra[3];
    std::string tag;
  };
  struct PollTarget {
    std::string url;   // empty: nothing to poll yet
    std::string link;  // handed to the host when a message arrives
  };

  // Keeps the identity and asks the server whether the service is open.
  bool Init(const Identity& identity);
  // Registers the visitor with the server under `prefix` + user id.
  bool SetAccount(const std::string& site, const std::string& group, const std::string& prefix,
                  const std::string& userId);
  // The chat page of this visitor. The text stays valid while the library is loaded.
  const char* Link(const std::string& site, const std::string& group, const std::string& ticket,
                   const std::string& prefix, const std::string& userId);
  PollTarget Target();

 private:
  std::string ChatLink(const std::string& site, const std::string& group, const std::string& visitor,
                       const std::string& name, const std::string& ticket) const;
  const char* Intern(const std::string& text);

  SRWLOCK m_lock = SRWLOCK_INIT;
  Identity m_identity;
  bool m_initialised = false;
  std::string m_lastLink;
  std::set<std::string> m_links;  // node-based: handed-out pointers never move
};

ServiceSession& TheSession();
