#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a crash report is made of, as values: the fault read from a dump,
// the dump with its module folders blanked, the form that carries it, the
// player's choice and the limit on how often reports go out.

// The player's choice, settings key "CrashUpload".
enum class CrashUploadChoice { kAsk, kAlways, kNever };
// "always", "never"; anything else (the default included) asks.
CrashUploadChoice ParseCrashUploadChoice(const std::wstring& text);
const wchar_t* CrashUploadChoiceText(CrashUploadChoice choice);

// Where a dump's exception happened.
struct DumpFault {
  bool found = false;  // the dump has a readable exception stream
  uint32_t code = 0;
  std::wstring module;  // file name only; empty when the address is in no listed module
  uint64_t offset = 0;  // from the module's base, or the address itself when no module
};
DumpFault ReadDumpFault(const std::string& dump);
// "qe.exe+0x1234", or "0x7c801234" outside every module, or "unknown".
std::wstring FaultPlaceText(const DumpFault& fault);

// What the crashed run knew of itself, written by the crash guard into its
// dump as a comment stream: the report then names the build that crashed,
// which after a rollback or an update is not the one that sends it. The
// text is lines "key=value" under a first line of its own.
struct CrashFacts {
  bool found = false;  // the dump carries them
  std::string version;  // "1.2.3.4"
  std::string buildId;  // hex, as ImageBuildId gives it
  bool firstStartAfterUpdate = false;
};
inline constexpr uint32_t kCrashFactsStream = 10;  // the minidump format's CommentStreamA
std::string FormatCrashFacts(const CrashFacts& facts);
// From the dump's comment stream; `found` false when it has none or it is
// not ours (values that do not read as a version or hex are left empty).
CrashFacts ReadCrashFacts(const std::string& dump);

// Every module name of the dump's module list becomes its file name alone
// (the folder holds the Windows user name); the rest of the name's space
// is zeroed. False when the dump is no minidump or its module list does
// not read whole (then nothing of it may be sent).
bool BlankModuleFolders(std::string& dump);

// A multipart/form-data body: each field as a plain part, then, when
// given, the dump as a file part named "dump".
std::string CrashReportForm(const std::vector<std::pair<std::string, std::string>>& fields, const std::string* dump,
                            const std::string& boundary);

// Uploads go out at most once an hour and three times a day. `sent` holds
// the times (seconds) of the attempts of the last day, in any order.
inline constexpr int64_t kCrashUploadSpacingSeconds = 60 * 60;
inline constexpr int64_t kCrashUploadDaySeconds = 24 * 60 * 60;
inline constexpr size_t kCrashUploadsPerDay = 3;
// The earliest time (seconds) another attempt may go out: `now` when one may now.
int64_t NextCrashUploadTime(const std::vector<int64_t>& sent, int64_t now);
// Attempts of the last day only, with `now` added: what is kept.
std::vector<int64_t> RecordCrashUpload(const std::vector<int64_t>& sent, int64_t now);
// The times as kept in the settings: "t1,t2,t3"; unreadable parts are dropped.
std::wstring FormatCrashUploadTimes(const std::vector<int64_t>& times);
std::vector<int64_t> ParseCrashUploadTimes(const std::wstring& text);
