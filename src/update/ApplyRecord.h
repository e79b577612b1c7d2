#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ClientVersion.h"

// What an apply leaves in <install>\update\applied until the new version has
// shown its first frame: which version went in, which one it replaced, and
// whether the new one has been started once since.
struct ApplyRecord {
  ClientVersion version;
  ClientVersion previous;
  bool started = false;
  bool operator==(const ApplyRecord&) const = default;
};

// "version=...\nprevious=...\nstarted=0|1\n".
std::string FormatApplyRecord(const ApplyRecord& record);
// Nothing unless each of the three keys is there exactly once with a valid value.
std::optional<ApplyRecord> ParseApplyRecord(std::string_view text);

// The file's record; `present` says whether the file exists at all (it may
// exist and not read as a record).
std::optional<ApplyRecord> ReadApplyRecord(const std::wstring& installDir, bool* present = nullptr);
bool WriteApplyRecord(const std::wstring& installDir, const ApplyRecord& record);
// True when the record is gone afterwards (also when there was none).
bool RemoveApplyRecord(const std::wstring& installDir);
