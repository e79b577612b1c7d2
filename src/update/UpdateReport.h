#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ClientVersion.h"

// What the install's update channel last did, kept in static.ini and told
// the operator as query values of each manifest request. It names versions
// and short reasons only: nothing of the player or the machine.
enum class ChannelEvent {
  kNone,
  kStaged,           // a release was downloaded and staged
  kApplied,          // a staged release replaced the client
  kRolledBackCrash,  // the applied release never showed its first frame and was undone at the next start
  kRolledBackHang,   // the applied release hung before its first frame and undid itself
  kRefused,          // a manifest or binary was refused (reason: RefusalName)
  kUnwritable,       // the install folder could not take the download
};

struct ChannelOutcome {
  ChannelEvent event = ChannelEvent::kNone;
  std::string reason;                    // kRefused: "signature", "expired", ...; lower-case letters and '-'
  std::optional<ClientVersion> version;  // the release it concerns, when known
  bool operator==(const ChannelOutcome&) const = default;
};

const char* ChannelEventName(ChannelEvent event);

// "event[,reason[,version]]" as static.ini keeps it; anything unreadable is kNone.
std::wstring FormatChannelOutcome(const ChannelOutcome& outcome);
ChannelOutcome ParseChannelOutcome(std::wstring_view text);

// "running=1.1.5.1&outcome=refused&reason=signature&release=1.1.6.0"; only
// the values there are. None of them needs escaping.
std::wstring ReportQuery(const ClientVersion& running, const ChannelOutcome& last);

// The address with `query` added (after any query it has, before a fragment).
std::wstring WithQuery(const std::wstring& url, const std::wstring& query);
