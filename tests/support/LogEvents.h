#pragma once

#include <string>
#include <vector>

// Reading the client's log (qe.log) as a list of events.

// The event text of every line of a log (after time, thread and level).
std::vector<std::string> LogEvents(const std::string& log);

// Index of the first event at or after `from` that begins with `prefix`; -1 when none.
int FindEvent(const std::vector<std::string>& events, const std::string& prefix, int from = 0);
