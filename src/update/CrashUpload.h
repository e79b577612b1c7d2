#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "WorkerThread.h"

// Sending the newest crash dump of the install's log folder to the
// operator: its module folders blanked, gzip-compressed, in a form with a
// few plain fields. At most one attempt an hour and three a day (the times
// kept in the settings as "CrashUploadTimes"); a dump too large compressed
// goes as its fields alone. A 2xx answer removes the dump; anything else
// keeps it for a later start. Runs on a worker, never on a window's thread.

inline constexpr size_t kCrashDumpSendLimit = 2u << 20;  // compressed
inline constexpr DWORD kCrashUploadDeadlineMs = 60000;

struct CrashUploadOptions {
  std::wstring url;
  std::wstring logFolder;  // with trailing backslash
  std::wstring iniPath;    // "CrashUploadTimes" is read and written here
  // The sending client's own: a dump that carries the crashed run's facts
  // (CrashFacts) is reported with those instead.
  std::wstring clientVersion;
  std::string buildId;  // the client's CodeView build id, hex ("" when it has none)
  bool firstStartAfterUpdate = false;
  DWORD deadlineMs = kCrashUploadDeadlineMs;
  // Seconds since 1970; the system's clock unless a test gives its own.
  std::function<int64_t()> now;
};

enum class CrashUploadOutcome {
  kSent,        // the operator took it: the dump is removed
  kNoDump,      // nothing to send
  kWaiting,     // the limit allows no attempt yet: the dump stays
  kFailed,      // no 2xx answer: the dump stays
  kUnreadable,  // the dump is no minidump: it is removed, nothing sent
  kCancelled,
};
const wchar_t* CrashUploadOutcomeName(CrashUploadOutcome outcome);

// The newest dump of the folder ("" when none).
std::wstring NewestCrashDump(const std::wstring& logFolder);

// The gzip file of `data` (zlib's deflate); empty when it fails.
std::string GzipBytes(const std::string& data);

// The build id of a loaded image: the GUID bytes and the age of its
// CodeView record, in hex as the operator's symbolizer prints them; ""
// when it has none. (Windows writes it into a dump's module list; Wine
// does not, so the report carries it as a field.)
std::string ImageBuildId(HMODULE image);

// "Windows 10.0.19045" or "Wine 8.0 (Windows 10.0.19045)".
std::wstring SystemVersionText();

// One attempt on the calling thread; `cancel` (manual reset, may be null) ends it.
CrashUploadOutcome UploadNewestCrashDump(const CrashUploadOptions& options, HANDLE cancel);

// The options of the running client: its version, folders, the built-in address.
CrashUploadOptions OwnCrashUploadOptions();

// A worker that makes one attempt when started. Stop (also by the
// destructor) cancels it and joins the thread.
class CrashUploadWorker {
 public:
  CrashUploadWorker() = default;
  ~CrashUploadWorker() { Stop(); }
  CrashUploadWorker(const CrashUploadWorker&) = delete;
  CrashUploadWorker& operator=(const CrashUploadWorker&) = delete;

  // `done`, when given, is called on the worker with the outcome.
  bool Start(CrashUploadOptions options, std::function<void(CrashUploadOutcome)> done = {});
  void Stop() { m_worker.Stop(); }

 private:
  WorkerThread m_worker;
};
