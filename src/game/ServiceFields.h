#pragma once

#include <array>
#include <optional>
#include <string>

// The seven fields of the page's "ShowIM" parameter. Field n of the page is
// element n - 1; field 2 is the user id, 3 the game id, 4 the server id.
using ServiceFields = std::array<std::wstring, 7>;
using AnsiServiceFields = std::array<std::string, 7>;

// Each field is the text before the next "|" of what remains (empty once no
// "|" remains); text after the last "|" is never used, so the page ends
// every field with "|". Nothing (no service at all) for an empty parameter
// or one without any "|".
std::optional<ServiceFields> SplitImParameter(const std::wstring& parameter);

// The fields in the system ANSI code page, as the plugin takes them.
AnsiServiceFields ToAnsiFields(const ServiceFields& fields);
