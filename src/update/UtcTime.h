#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Times of the update channel: UTC, whole seconds since 1970-01-01.

// "YYYY-MM-DDTHH:MM:SSZ" exactly (years 1970..9999, a real day of the
// month, 00..23:00..59:00..59); nullopt for anything else.
std::optional<int64_t> ParseUtcTime(std::string_view text);

// The system clock, as the player's machine has it.
int64_t UtcNowSeconds();
