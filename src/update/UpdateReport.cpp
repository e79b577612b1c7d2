/*
 * Converts a channel outcome (an event, an optional reason and an optional version) to and from
 * comma-separated text, and builds the query string that reports it along with the running
 * version. Parsing gives a default outcome for any malformed text, never a partial one. WithQuery
 * adds such a query to an address, keeping any query and fragment it already has.
 */
#include "UpdateReport.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Lists every event, so that parsing can look each one up by its name.
constexpr std::array<ChannelEvent, 7> kEvents = {
    ChannelEvent::kNone,           ChannelEvent::kStaged,  ChannelEvent::kApplied,   ChannelEvent::kRolledBackCrash,
    ChannelEvent::kRolledBackHang, ChannelEvent::kRefused, ChannelEvent::kUnwritable};

bool IsReason(std::string_view text) {
  // A reason is 1 to 24 characters, each a lower-case letter or a hyphen.
  if (text.empty() || text.size() > 24) return false;
  for (char c : text) {
    if (!(c >= 'a' && c <= 'z') && c != '-') return false;
  }
  return true;
}

std::wstring Wide(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

const char* ChannelEventName(ChannelEvent event) {
  switch (event) {
    case ChannelEvent::kNone: return "none";
    case ChannelEvent::kStaged: return "staged";
    case ChannelEvent::kApplied: return "applied";
    case ChannelEvent::kRolledBackCrash: return "rolled-back-crash";
    case ChannelEvent::kRolledBackHang: return "rolled-back-hang";
    case ChannelEvent::kRefused: return "refused";
    case ChannelEvent::kUnwritable: return "unwritable";
  }
  return "none";
}

std::wstring FormatChannelOutcome(const ChannelOutcome& outcome) {
  std::wstring text = Wide(ChannelEventName(outcome.event));
  // An empty reason field is still written when a version follows, which keeps the version in
  // third place: staged with only a version gives "staged,," followed by the version.
  if (!outcome.reason.empty() || outcome.version) text.append(1, L',').append(Wide(outcome.reason));
  if (outcome.version) text.append(1, L',').append(FormatClientVersion(*outcome.version));
  return text;
}

ChannelOutcome ParseChannelOutcome(std::wstring_view text) {
  std::string narrow;
  for (wchar_t c : text) {
    // Any non-ASCII character gives the default outcome. The narrowed text is then split at every
    // comma.
    if (c > 0x7F) return {};
    narrow += static_cast<char>(c);
  }
  std::vector<std::string_view> fields;
  std::string_view rest = narrow;
  for (size_t comma = rest.find(','); comma != std::string_view::npos; comma = rest.find(',')) {
    fields.push_back(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
  }
  fields.push_back(rest);
  // More than three fields also give the default outcome.
  if (fields.size() > 3) return {};
  const size_t count = fields.size();
  ChannelOutcome outcome;
  bool known = false;
  for (ChannelEvent event : kEvents) {
    if (fields[0] == ChannelEventName(event)) {
      outcome.event = event;
      known = true;
    }
  }
  if (!known) return {};
  // An empty second field is allowed and leaves the reason empty, which matches what
  // FormatChannelOutcome writes.
  if (count > 1 && !fields[1].empty()) {
    if (!IsReason(fields[1])) return {};
    outcome.reason = std::string(fields[1]);
  }
  if (count > 2) {
    outcome.version = ParseClientVersion(fields[2]);
    if (!outcome.version) return {};
  }
  return outcome;
}

std::wstring ReportQuery(const ClientVersion& running, const ChannelOutcome& last) {
  std::wstring query = L"running=";
  query.append(FormatClientVersion(running)).append(L"&outcome=").append(Wide(ChannelEventName(last.event)));
  if (!last.reason.empty()) query.append(L"&reason=").append(Wide(last.reason));
  if (last.version) query.append(L"&release=").append(FormatClientVersion(*last.version));
  return query;
}

std::wstring WithQuery(const std::wstring& url, const std::wstring& query) {
  const size_t hash = std::min(url.find(L'#'), url.size());
  const size_t mark = url.find(L'?');
  std::wstring address(url, 0, hash);
  // With no '?' before the fragment, a query is started. An existing query gets '&' unless it
  // already ends in '?' or '&'. For example, "a?x=1#f" with "q" gives "a?x=1&q#f", and "a#f" gives
  // "a?q#f".
  if (mark >= hash) {
    address.append(1, L'?');
  } else if (address.back() != L'?' && address.back() != L'&') {
    address.append(1, L'&');
  }
  return address.append(query).append(url, hash, std::wstring::npos);
}
