/*
 * Splits a log into its event texts and finds events by prefix.
 */
#include "LogEvents.h"

#include <algorithm>

std::vector<std::string> LogEvents(const std::string& log) {
  std::vector<std::string> events;
  size_t start = 0;
  // Only lines ended by CRLF count; trailing text without one is dropped.
  for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = log.substr(start, end - start);
    const size_t level = line.find("] ");
    // The event starts 8 characters after the first "] ", so a shorter line gives "".
    events.push_back(level == std::string::npos ? line : line.substr(std::min(line.size(), level + 8)));
  }
  return events;
}

int FindEvent(const std::vector<std::string>& events, const std::string& prefix, int from) {
  for (int i = from; i < static_cast<int>(events.size()); ++i) {
    // An rfind at 0 is a starts-with test.
    if (events[i].rfind(prefix, 0) == 0) return i;
  }
  return -1;
}
