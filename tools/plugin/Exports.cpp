// The library's entry points, with the names and calling conventions the
// host program looks up. Every text argument is in the system ANSI code page.
#include <windows.h>

#include <exception>
#include <string>

#include "MessageWatcher.h"
#include "ServiceSession.h"
#include "Text.h"

namespace {
std::string ToUtf8(const char* ansi) { return ansi ? WideToUtf8(AnsiToWide(ansi)) : std::string(); }
}  // namespace

extern "C" {

// Keeps the visitor's identity; non-zero when the service answers.
int init(const char* host, const char* site, const char* group, const char* userId, const char* field5,
         const char* gameId, const char* field6, const char* serverId, const char* field7, const char* tag) {
  try {
    ServiceSession::Identity identity;
    identity.host = ToUtf8(host);
    identity.site = ToUtf8(site);
    identity.group = ToUtf8(group);
    identity.visitor = ToUtf8(userId);
    identity.gameId = ToUtf8(gameId);
    identity.serverId = ToUtf8(serverId);
    identity.extra[0] = ToUtf8(field5);
    identity.extra[1] = ToUtf8(field6);
    identity.extra[2] = ToUtf8(field7);
    identity.tag = ToUtf8(tag);
    return TheSession().Init(identity) ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// Registers the callback for incoming messages; a null callback stops watching.
void __stdcall ongetlok(MessageCallback callback) {
  try {
    WatchMessages(callback);
  } catch (const std::exception&) {
  }
}

// Not part of the plugin contract: a host that knows this library ends the
// poll with it when its game ends, and forgets the callback. A host that
// does not know it looks it up by name and, finding none in another
// library, calls nothing; a later "ongetlok" starts the poll again.
void qe_endpoll() { WatchMessages(nullptr); }

// Registers the visitor; non-zero on success.
int setacc(const char* site, const char* group, const char* prefix, const char* userId) {
  try {
    return TheSession().SetAccount(ToUtf8(site), ToUtf8(group), ToUtf8(prefix), ToUtf8(userId)) ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// The UTF-8 address of this visitor's chat page (empty before init).
const char* setlnk(const char* site, const char* group, const char* ticket, const char* prefix,
                   const char* userId) {
  try {
    return TheSession().Link(ToUtf8(site), ToUtf8(group), ToUtf8(ticket), ToUtf8(prefix), ToUtf8(userId));
  } catch (const std::exception&) {
    return "";
  }
}

}  // extern "C"

// Nothing to stop here: the message watcher holds its own reference on the
// library, so a dynamic unload only happens after it has ended, and at
// process exit its thread is already gone.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
