/*
 * Finds the newest dump in the log folder, checks the upload rate limit kept in the settings,
 * reads and blanks the dump, and posts it gzip-compressed with version, build id, fault and system
 * fields as a multipart form. The limit's times are read, checked and, when an attempt is allowed,
 * written back under one SettingsLock before anything is sent. OwnCrashUploadOptions fills the
 * options from the running client and its apply record. CrashUploadWorker runs one
 * UploadNewestCrashDump on a worker thread whose stop event serves as the cancel handle.
 */
#include "CrashUpload.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <vector>

#include "AppFolders.h"
#include "ApplyRecord.h"
#include "ClientVersion.h"
#include "CrashReport.h"
#include "Deployment.h"
#include "HttpClient.h"
#include "InstallLayout.h"
#include "Log.h"
#include "ModulePath.h"
#include "Settings.h"
#include "Text.h"
#include "UniqueHandle.h"

namespace {
constexpr wchar_t kTimesKey[] = L"CrashUploadTimes";
constexpr size_t kDumpReadLimit = 64u << 20;  // a dump larger than this is not a dump of ours

// Reads the file in one ReadFile call; a size over kDumpReadLimit or a short read fails, and an
// empty file succeeds with no bytes.
bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file.Get(), &size) && size.QuadPart >= 0 && static_cast<uint64_t>(size.QuadPart) <= kDumpReadLimit;
  if (ok) {
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    ok = bytes.empty() || (ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                           read == bytes.size());
  }
  return ok;
}

std::string Narrow(const std::wstring& text) { return WideToUtf8(text); }

int64_t SystemNow() { return static_cast<int64_t>(std::time(nullptr)); }
}  // namespace

const wchar_t* CrashUploadOutcomeName(CrashUploadOutcome outcome) {
  switch (outcome) {
    case CrashUploadOutcome::kSent: return L"sent";
    case CrashUploadOutcome::kNoDump: return L"no dump";
    case CrashUploadOutcome::kWaiting: return L"waiting for the rate limit";
    case CrashUploadOutcome::kFailed: return L"failed";
    case CrashUploadOutcome::kUnreadable: return L"unreadable dump";
    case CrashUploadOutcome::kCancelled: return L"cancelled";
  }
  return L"?";
}

std::wstring NewestCrashDump(const std::wstring& logFolder) {
  std::wstring newest;
  WIN32_FIND_DATAW found{};
  // Only file names are compared and returned, not full paths; no match, or a failed lookup, gives
  // "".
  HANDLE find = FindFirstFileW((logFolder + InstallLayout::kCrashDumpPattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return newest;
  do {
    // The names sort by time.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.cFileName > newest) newest = found.cFileName;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return newest;
}

std::string GzipBytes(const std::string& data) {
  z_stream stream{};
  // Window bits 15 + 16 make zlib write a gzip header and trailer instead of a zlib one; level 9
  // trades time for the smallest upload.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // deflateBound plus slack sizes the buffer for the whole output, so one deflate call with
  // Z_FINISH is expected to reach Z_STREAM_END; any other result yields an empty string.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  const size_t written = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END) return {};
  out.resize(written);
  return out;
}

std::string ImageBuildId(HMODULE image) {
  const auto* base = reinterpret_cast<const BYTE*>(image);
  if (!base) return {};
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return {};
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return {};
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG];
  const auto* entries = reinterpret_cast<const IMAGE_DEBUG_DIRECTORY*>(base + directory.VirtualAddress);
  // The loop runs only when the debug directory has an address, over as many entries as its byte
  // size holds.
  for (size_t i = 0; directory.VirtualAddress && i < directory.Size / sizeof(IMAGE_DEBUG_DIRECTORY); ++i) {
    const IMAGE_DEBUG_DIRECTORY& entry = entries[i];
    // An RSDS record needs at least 24 bytes: the 4-byte signature, a 16-byte GUID and a 4-byte
    // age.
    if (entry.Type != IMAGE_DEBUG_TYPE_CODEVIEW || !entry.AddressOfRawData || entry.SizeOfData < 24) continue;
    const BYTE* record = base + entry.AddressOfRawData;
    if (std::memcmp(record, "RSDS", 4) != 0) continue;
    std::string id;
    char part[12];
    // The 16 GUID bytes are printed in file order, two hex digits each, then the age in hex
    // without padding; a GUID of sixteen 0x11 bytes with age 2 gives 32 '1' digits followed by
    // "2".
    for (int b = 4; b < 20; ++b) {
      std::snprintf(part, sizeof(part), "%02x", record[b]);
      id += part;
    }
    DWORD age = 0;
    std::memcpy(&age, record + 20, sizeof(age));
    std::snprintf(part, sizeof(part), "%lx", static_cast<unsigned long>(age));
    return id + part;
  }
  return {};
}

std::wstring SystemVersionText() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  using WineVersion = const char*(__cdecl*)();
  using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  std::wstring windows = L"Windows";
  // RtlGetVersion is looked up at run time; a zero result is success, and on failure the text
  // stays plain "Windows".
  if (auto get = ntdll ? reinterpret_cast<RtlGetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                       : nullptr) {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (get(&info) == 0) {
      windows += L" " + std::to_wstring(info.dwMajorVersion) + L"." + std::to_wstring(info.dwMinorVersion) + L"." +
                 std::to_wstring(info.dwBuildNumber);
    }
  }
  // ntdll exports wine_get_version only under Wine; its text is copied byte by byte and cut at 32
  // characters.
  if (auto wine = ntdll ? reinterpret_cast<WineVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
                        : nullptr) {
    const char* version = wine();
    std::wstring text;
    for (const char* c = version; c && *c && text.size() < 32; ++c) text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return L"Wine " + text + L" (" + windows + L")";
  }
  return windows;
}

CrashUploadOutcome UploadNewestCrashDump(const CrashUploadOptions& options, HANDLE cancel) {
  const std::wstring name = NewestCrashDump(options.logFolder);
  if (name.empty()) return CrashUploadOutcome::kNoDump;
  const int64_t now = options.now ? options.now() : SystemNow();
  std::vector<int64_t> times;
  int64_t next = 0;
  {
    // The lock spans the read, the limit check and the write, so two clients starting together
    // cannot both take the same free slot.
    SettingsLock lock(options.iniPath);
    times = ParseCrashUploadTimes(ReadIniString(options.iniPath, kTimesKey, L""));
    next = NextCrashUploadTime(times, now);
    // The attempt is counted before it goes out: a start that crashes or
    // is ended while sending still waits for the limit next time.
    if (next <= now) WriteIniString(options.iniPath, kTimesKey, FormatCrashUploadTimes(RecordCrashUpload(times, now)));
  }
  if (next > now) {
    // next is the earliest allowed time in seconds; with now 1000 and next 1600 the log says it
    // waits 600 s.
    LogInfo(L"crash report: " + name + L" waits " + std::to_wstring(next - now) + L" s for the rate limit");
    return CrashUploadOutcome::kWaiting;
  }
  const std::wstring path = options.logFolder + name;
  std::string dump;
  // A dump that cannot be read, or whose module folders cannot be blanked, is deleted so it is not
  // tried again at every start.
  if (!ReadWholeFile(path, dump) || !BlankModuleFolders(dump)) {
    LogWarn(L"crash report: " + name + L" is no readable dump; removed, nothing sent");
    DeleteFileW(path.c_str());
    return CrashUploadOutcome::kUnreadable;
  }
  const DumpFault fault = ReadDumpFault(dump);
  // The crashed run's own account of itself where the dump has one: after
  // a rollback or an update this start is another build.
  const CrashFacts facts = ReadCrashFacts(dump);
  const std::string version = facts.found && !facts.version.empty() ? facts.version : Narrow(options.clientVersion);
  const std::string buildId = facts.found ? facts.buildId : options.buildId;
  const bool firstStartAfterUpdate = facts.found ? facts.firstStartAfterUpdate : options.firstStartAfterUpdate;
  char code[16];
  // The exception code as eight uppercase hex digits, e.g. code 5 gives "0x00000005"; it is sent
  // only when the dump held a fault.
  std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(fault.code));
  const std::string packed = GzipBytes(dump);
  // An empty result means compression failed; that and a packed size over kCrashDumpSendLimit both
  // send the fields without the dump.
  const bool withDump = !packed.empty() && packed.size() <= kCrashDumpSendLimit;
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"version", version},
      {"build_id", buildId},
      {"exception", fault.found ? code : "unknown"},
      {"fault", Narrow(FaultPlaceText(fault))},
      {"system", Narrow(SystemVersionText())},
      {"first_start_after_update", firstStartAfterUpdate ? "1" : "0"},
      {"dump_sent", withDump ? "1" : "0"},
  };
  char boundary[48];
  // The tick count and process id make the boundary differ between attempts.
  std::snprintf(boundary, sizeof(boundary), "----qe-crash-%08lx%08lx", static_cast<unsigned long>(GetTickCount()),
                static_cast<unsigned long>(GetCurrentProcessId()));
  const std::string form = CrashReportForm(fields, withDump ? &packed : nullptr, boundary);

  CHttpClient http;
  if (cancel) http.SetCancelEvent(cancel);
  http.SetDeadline(options.deadlineMs);
  http.SetTimeout(options.deadlineMs);
  http.SetBodyCap(64 * 1024);
  http.FollowSameOriginRedirectsOnly(true);
  std::string answer;
  const int result = http.Post(options.url, L"multipart/form-data; boundary=" + Utf8ToWide(boundary), form, answer);
  // A cancelled or failed post leaves the dump in place; only kOk deletes it.
  if (result == CHttpClient::kCancelled) return CrashUploadOutcome::kCancelled;
  if (result != CHttpClient::kOk) {
    LogWarn(L"crash report: " + name + L" not sent (result " + std::to_wstring(result) + L", status " +
            std::to_wstring(http.Status()) + L"); kept for a later start");
    return CrashUploadOutcome::kFailed;
  }
  DeleteFileW(path.c_str());
  LogInfo(L"crash report: " + name + L" sent (" + std::to_wstring(form.size()) + L" bytes" +
          (withDump ? L")" : L", the dump too large: its fields only)"));
  return CrashUploadOutcome::kSent;
}

CrashUploadOptions OwnCrashUploadOptions() {
  CrashUploadOptions options;
  options.url = deploy::kCrashUrl;
  options.logFolder = LogFolder();
  options.iniPath = ThisInstall().Settings();
  // Read from the executable file through FileVersionOf; without a readable version it is sent as
  // "unknown".
  const auto version = FileVersionOf(ModuleFileName());
  options.clientVersion = version ? FormatClientVersion(*version) : L"unknown";
  options.buildId = ImageBuildId(GetModuleHandleW(nullptr));
  // An update still on trial, its first start done: the crash was likely in it.
  const auto record = ReadApplyRecord(ThisInstall().Folder());
  // True only when an apply record exists and names the very version this executable reports; a
  // missing or unparsable record gives false.
  options.firstStartAfterUpdate = record && version && record->version == *version;
  return options;
}

bool CrashUploadWorker::Start(CrashUploadOptions options, std::function<void(CrashUploadOutcome)> done) {
  // A second Start after the worker has started makes no new attempt and reports success.
  if (m_worker.Started()) return true;
  // The options and callback move into the thread's closure, and the stop request's event is the
  // cancel handle, so Stop ends a post under way.
  return m_worker.Start([options = std::move(options), done = std::move(done)](const StopRequest& stop) {
    const CrashUploadOutcome outcome = UploadNewestCrashDump(options, stop.Event());
    if (done) done(outcome);
  });
}
