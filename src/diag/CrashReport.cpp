/*
 * Reads and rewrites minidump bytes held in a std::string, and keeps the values a crash report is
 * built from. FindStream walks the header's stream directory, and ReadModules, ReadDumpFault,
 * ReadCrashFacts and BlankModuleFolders each start from it. Their reads go through bounds checks,
 * so a short or damaged dump gives false or an empty result. The upload limit is pure arithmetic
 * on the kept times and now, and those times round-trip through the settings text with
 * FormatCrashUploadTimes and ParseCrashUploadTimes.
 */
#include "CrashReport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {
// The minidump format's stream types for the module list and the exception stream.
constexpr uint32_t kModuleListStream = 4;
constexpr uint32_t kExceptionStream = 6;
// Each module record is 108 bytes: its 64-bit base at 0, its image size at 8 and its name's offset
// at 20.
constexpr size_t kModuleRecordSize = 108;
constexpr size_t kModuleNameRvaAt = 20;

// The offset is checked before the subtraction, so at + 4 can never wrap; bytes are copied in host
// byte order.
bool Read32(const std::string& data, size_t at, uint32_t& value) {
  if (at > data.size() || data.size() - at < 4) return false;
  std::memcpy(&value, data.data() + at, 4);
  return true;
}

bool Read64(const std::string& data, size_t at, uint64_t& value) {
  if (at > data.size() || data.size() - at < 8) return false;
  std::memcpy(&value, data.data() + at, 8);
  return true;
}

// The place and size of a stream; false when the dump has none or it does not fit.
bool FindStream(const std::string& dump, uint32_t type, size_t& at, size_t& size) {
  // The header holds the "MDMP" signature, the stream count at 8 and the directory's offset at 12;
  // each directory entry is 12 bytes of type, size and offset, so entry 2 of a directory at 32
  // lies at 56.
  if (dump.size() < 32 || dump.compare(0, 4, "MDMP") != 0) return false;
  uint32_t count = 0, directory = 0;
  if (!Read32(dump, 8, count) || !Read32(dump, 12, directory)) return false;
  // At most 4096 entries are looked at, whatever the count says, and only the first entry of the
  // type is used.
  for (uint32_t i = 0; i < count && i < 4096; ++i) {
    uint32_t kind = 0, bytes = 0, rva = 0;
    const size_t entry = static_cast<size_t>(directory) + 12 * static_cast<size_t>(i);
    if (!Read32(dump, entry, kind) || !Read32(dump, entry + 4, bytes) || !Read32(dump, entry + 8, rva)) return false;
    if (kind != type) continue;
    // A matching stream that runs past the end fails the search rather than moving on to a later
    // entry.
    if (rva > dump.size() || dump.size() - rva < bytes) return false;
    at = rva;
    size = bytes;
    return true;
  }
  return false;
}

struct ModuleEntry {
  uint64_t base = 0;
  uint32_t size = 0;
  uint32_t nameRva = 0;
};

bool ReadModules(const std::string& dump, std::vector<ModuleEntry>& modules) {
  size_t at = 0, size = 0;
  if (!FindStream(dump, kModuleListStream, at, size)) return false;
  uint32_t count = 0;
  // The count must fit the stream: a 220-byte stream holds (220 - 4) / 108 = 2 records, so a count
  // of 3 fails before any record is read. Entries are appended to `modules`, not replacing what it
  // held.
  if (!Read32(dump, at, count) || size < 4 || (size - 4) / kModuleRecordSize < count) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t record = at + 4 + kModuleRecordSize * i;
    ModuleEntry entry;
    if (!Read64(dump, record, entry.base) || !Read32(dump, record + 8, entry.size) ||
        !Read32(dump, record + kModuleNameRvaAt, entry.nameRva))
      return false;
    modules.push_back(entry);
  }
  return true;
}

// A MINIDUMP_STRING: its byte length, then UTF-16 text.
bool ReadName(const std::string& dump, uint32_t rva, std::wstring& name) {
  uint32_t bytes = 0;
  // Read32 succeeding means rva + 4 lies inside the dump, so the subtraction cannot wrap; an odd
  // byte count drops its last byte.
  if (!Read32(dump, rva, bytes) || dump.size() - rva - 4 < bytes) return false;
  name.assign(bytes / 2, L'\0');
  for (size_t i = 0; i < name.size(); ++i) {
    uint16_t unit = 0;
    std::memcpy(&unit, dump.data() + rva + 4 + 2 * i, 2);
    name[i] = static_cast<wchar_t>(unit);
  }
  return true;
}

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
}  // namespace

CrashUploadChoice ParseCrashUploadChoice(const std::wstring& text) {
  if (text == L"always") return CrashUploadChoice::kAlways;
  if (text == L"never") return CrashUploadChoice::kNever;
  return CrashUploadChoice::kAsk;
}

const wchar_t* CrashUploadChoiceText(CrashUploadChoice choice) {
  switch (choice) {
    case CrashUploadChoice::kAlways: return L"always";
    case CrashUploadChoice::kNever: return L"never";
    default: return L"ask";
  }
}

DumpFault ReadDumpFault(const std::string& dump) {
  DumpFault fault;
  size_t at = 0, size = 0;
  uint64_t address = 0;
  // The stream holds a thread id and padding, then the exception record with its code at 8 and its
  // address at 24, hence at least 32 bytes.
  if (!FindStream(dump, kExceptionStream, at, size) || size < 32 || !Read32(dump, at + 8, fault.code) ||
      !Read64(dump, at + 24, address))
    return fault;
  // Found once the code and address are read, even when the module list is unreadable; the offset
  // then stays the raw address.
  fault.found = true;
  fault.offset = address;
  std::vector<ModuleEntry> modules;
  if (!ReadModules(dump, modules)) return fault;
  for (const ModuleEntry& module : modules) {
    // Tested as a difference so base + size cannot overflow: base 0x400000, size 0x10000 and
    // address 0x401234 give offset 0x1234.
    if (address < module.base || address - module.base >= module.size) continue;
    std::wstring name;
    if (ReadName(dump, module.nameRva, name)) fault.module = FileNameOf(name);
    fault.offset = address - module.base;
    break;
  }
  return fault;
}

namespace {
constexpr char kFactsHeading[] = "qe crash facts";
constexpr size_t kFactsTextLimit = 1024;

// The value whole, or empty when it is longer than `longest` or holds any character outside
// `allowed`.
std::string OnlyOf(const std::string& value, const char* allowed, size_t longest) {
  return value.size() <= longest && value.find_first_not_of(allowed) == std::string::npos ? value : std::string();
}
}  // namespace

std::string FormatCrashFacts(const CrashFacts& facts) {
  return std::string(kFactsHeading) + "\nversion=" + facts.version + "\nbuild_id=" + facts.buildId +
         "\nfirst_start_after_update=" + (facts.firstStartAfterUpdate ? "1" : "0") + "\n";
}

CrashFacts ReadCrashFacts(const std::string& dump) {
  CrashFacts facts;
  size_t at = 0, size = 0;
  // A stream over 1024 bytes is taken as not ours; the text is then cut at its first NUL, the
  // terminator written with it.
  if (!FindStream(dump, kCrashFactsStream, at, size) || size > kFactsTextLimit) return facts;
  std::string text = dump.substr(at, size);
  text = text.substr(0, text.find('\0'));
  const std::string heading = std::string(kFactsHeading) + "\n";
  // The heading must be the whole first line, newline included.
  if (text.compare(0, heading.size(), heading) != 0) return facts;
  facts.found = true;
  size_t start = heading.size();
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t equals = line.find('=');
    // A line without '=' is a key with an empty value; unknown keys are skipped, and a repeated
    // key keeps its last value.
    const std::string key = line.substr(0, equals), value = equals == std::string::npos ? "" : line.substr(equals + 1);
    if (key == "version") facts.version = OnlyOf(value, "0123456789.", 32);
    if (key == "build_id") facts.buildId = OnlyOf(value, "0123456789abcdef", 64);
    if (key == "first_start_after_update") facts.firstStartAfterUpdate = value == "1";
    start = end + 1;
  }
  return facts;
}

std::wstring FaultPlaceText(const DumpFault& fault) {
  if (!fault.found) return L"unknown";
  wchar_t text[64];
  swprintf(text, 64, L"0x%llx", static_cast<unsigned long long>(fault.offset));
  return fault.module.empty() ? text : fault.module + L"+" + text;
}

bool BlankModuleFolders(std::string& dump) {
  std::vector<ModuleEntry> modules;
  if (!ReadModules(dump, modules)) return false;
  for (const ModuleEntry& module : modules) {
    std::wstring name;
    // A failure partway leaves the modules before it already rewritten.
    if (!ReadName(dump, module.nameRva, name)) return false;
    const std::wstring file = FileNameOf(name);
    const uint32_t bytes = static_cast<uint32_t>(file.size() * 2);
    char* text = dump.data() + module.nameRva + 4;
    // The file name is a suffix of the path, so it fits in place: "C:\a\qe.exe" (22 bytes) becomes
    // "qe.exe" with length 12 and the 10 bytes after it zeroed.
    std::memset(text, 0, name.size() * 2);
    for (size_t i = 0; i < file.size(); ++i) {
      const uint16_t unit = static_cast<uint16_t>(file[i]);
      std::memcpy(text + 2 * i, &unit, 2);
    }
    std::memcpy(dump.data() + module.nameRva, &bytes, 4);
  }
  return true;
}

std::string CrashReportForm(const std::vector<std::pair<std::string, std::string>>& fields, const std::string* dump,
                            const std::string& boundary) {
  std::string form;
  for (const auto& [name, value] : fields) {
    // Nothing here checks that the boundary occurs in no value and not in the dump; the caller
    // must pick one that does not.
    form += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  }
  if (dump) {
    form += "--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"dump\"; filename=\"crash.dmp.gz\"\r\n"
            "Content-Type: application/gzip\r\n\r\n";
    form += *dump;
    form += "\r\n";
  }
  // The closing delimiter carries the extra "--".
  form += "--" + boundary + "--\r\n";
  return form;
}

int64_t NextCrashUploadTime(const std::vector<int64_t>& sent, int64_t now) {
  std::vector<int64_t> recent;
  for (int64_t t : sent) {
    // Only attempts within the last day count; one exactly a day old is dropped.
    if (t > now - kCrashUploadDaySeconds) recent.push_back(t);
  }
  std::sort(recent.begin(), recent.end());
  int64_t next = now;
  // A time in the future (a clock set back) counts as now: the limit holds.
  if (!recent.empty()) next = std::max(next, std::min(recent.back(), now) + kCrashUploadSpacingSeconds);
  if (recent.size() >= kCrashUploadsPerDay) {
    // With three in the day, the third newest must age a full day: sent 90000, 95000 and 99000 at
    // now 100000 give max(99000 + 3600, 90000 + 86400) = 176400.
    next = std::max(next, std::min(recent[recent.size() - kCrashUploadsPerDay], now) + kCrashUploadDaySeconds);
  }
  return next;
}

std::vector<int64_t> RecordCrashUpload(const std::vector<int64_t>& sent, int64_t now) {
  std::vector<int64_t> kept;
  for (int64_t t : sent) {
    // Future times are stored as now, so a clock set back cannot push the limit forward.
    if (t > now - kCrashUploadDaySeconds) kept.push_back(std::min(t, now));
  }
  kept.push_back(now);
  std::sort(kept.begin(), kept.end());
  // Only the newest three are kept, which is all NextCrashUploadTime looks at.
  if (kept.size() > kCrashUploadsPerDay) kept.erase(kept.begin(), kept.end() - kCrashUploadsPerDay);
  return kept;
}

std::wstring FormatCrashUploadTimes(const std::vector<int64_t>& times) {
  std::wstring text;
  for (int64_t t : times) {
    if (!text.empty()) text += L",";
    text += std::to_wstring(t);
  }
  return text;
}

std::vector<int64_t> ParseCrashUploadTimes(const std::wstring& text) {
  std::vector<int64_t> times;
  size_t start = 0;
  // At most 16 times are read. start <= size lets the part after a final comma be looked at, and
  // an empty text yields none.
  while (start <= text.size() && times.size() < 16) {
    size_t end = text.find(L',', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring part = text.substr(start, end - start);
    // Only digits and fewer than 19 of them, so stoll cannot overflow and a signed part is
    // dropped.
    if (!part.empty() && part.size() < 19 && part.find_first_not_of(L"0123456789") == std::wstring::npos)
      times.push_back(std::stoll(part));
    start = end + 1;
  }
  return times;
}
