/*
 * Splits the page's bar-separated parameter into seven wide fields, then converts them to the ANSI
 * code page for the plugin.
 */
#include "ServiceFields.h"

#include "Text.h"

std::optional<ServiceFields> SplitImParameter(const std::wstring& parameter) {
  if (parameter.find(L'|') == std::wstring::npos) return std::nullopt;
  ServiceFields fields;
  std::wstring::size_type start = 0;
  for (std::wstring& field : fields) {
    const std::wstring::size_type bar = parameter.find(L'|', start);
    // For "a|b|" the loop fills elements 0 and 1 with "a" and "b", then stops at the third search.
    if (bar == std::wstring::npos) break;  // the rest stay empty
    field = parameter.substr(start, bar - start);
    start = bar + 1;
  }
  return fields;
}

AnsiServiceFields ToAnsiFields(const ServiceFields& fields) {
  AnsiServiceFields ansi;
  for (size_t i = 0; i < fields.size(); ++i) ansi[i] = WideToAnsi(fields[i]);
  return ansi;
}
