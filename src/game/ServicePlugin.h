#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "ServiceFields.h"

// The plugin's message callback: one UTF-8 text (the chat link), on any thread.
using ServiceMessageCallback = void(__stdcall*)(const char* utf8Link);

// The library at `path` (full path). Loaded once per path and kept for
// the life of the process: the plugin may call back at any time. Its
// companion libraries are looked up beside it, never in the current
// folder. Null when it cannot be loaded.
HMODULE LoadServicePluginModule(const std::wstring& path);

// One customer-service plugin library and the calls the client makes on
// it. Every export is looked up by name on each use, so a library that
// lacks one is told apart per call.
//
// The contract's four exports are all a plugin is sure to have, and a
// pointer handed to it may be kept and called at any time, so the client
// never hands it anything but its callback. Our own plugin also exports an
// end to its poll; another library lacks it, and then nothing is called.
class CServicePlugin {
 public:
  enum class Outcome { kOk, kFailed, kMissing };

  explicit CServicePlugin(HMODULE module) : m_module(module) {}

  // "init" with the service host and the fields; false when it fails or is missing.
  bool Init(const std::string& serviceHost, const AnsiServiceFields& fields) const;
  // "ongetlok" with `callback`; never with null (kFailed).
  Outcome RegisterCallback(ServiceMessageCallback callback) const;
  // Our plugin's end of its message poll, when the library has it.
  Outcome EndPoll() const;
  // "setacc" for the user of field 2.
  Outcome SetAccount(const AnsiServiceFields& fields) const;
  // "setlnk": the link, decoded from UTF-8; nothing when the export is
  // missing or returns no (or empty) text.
  std::optional<std::wstring> RequestLink(const AnsiServiceFields& fields) const;

 private:
  FARPROC Export(const char* name) const;

  HMODULE m_module;
};

// Loads the library at `path` and runs its "init": the module when that
// succeeded, else null (no message either way).
HMODULE LoadCustomerServicePlugin(const std::wstring& path, const std::string& serviceHost,
                                  const AnsiServiceFields& fields);
