/*
 * Loads a customer-service library once per path and calls its exports by name through a thin
 * wrapper that holds only the module handle. Each call looks its export up afresh, so a missing
 * export is reported apart from a failing one. The fixed site, group and tag strings and the
 * converted fields go into the calls; LoadCustomerServicePlugin loads the module and runs "init"
 * before the wrapper's other calls are used on it.
 */
#include "ServicePlugin.h"

#include <map>
#include <mutex>

#include "Log.h"
#include "Text.h"

namespace {
using InitFn = int(__cdecl*)(const char*, const char*, const char*, const char*, const char*, const char*,
                             const char*, const char*, const char*, const char*);
using OnGetLokFn = void(__stdcall*)(ServiceMessageCallback);
using SetAccFn = int(__cdecl*)(const char*, const char*, const char*, const char*);
using SetLnkFn = const char*(__cdecl*)(const char*, const char*, const char*, const char*, const char*);
using EndPollFn = void(__cdecl*)();

constexpr char kSite[] = "86553620";
constexpr char kGroup[] = "VIPkefu";
constexpr char kTag[] = "cs";

// "咨询-" in the system code page, as the plugin expects its text.
const std::string& ConsultPrefix() {
  static const std::string prefix = WideToAnsi(L"\u54A8\u8BE2-");
  return prefix;
}

template <typename Function>
Function As(FARPROC address) {
  // FARPROC is first cast to a plain function pointer, so the final cast stays between function
  // pointer types.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// Only the low 8 bits count: a result of 0x100 is false, while 1 or 0x101 is true.
bool LowByte(int result) { return (result & 0xFF) != 0; }
}  // namespace

HMODULE LoadServicePluginModule(const std::wstring& path) {
  static std::mutex lock;
  static std::map<std::wstring, HMODULE> loaded;
  std::lock_guard<std::mutex> guard(lock);
  // Only successful loads are cached, so a path that failed is tried again on the next call.
  if (const auto found = loaded.find(path); found != loaded.end()) return found->second;
  // The plugin's companions come from its own folder (the program's), never
  // from whatever the current folder happens to be.
  SetDllDirectoryW(L"");
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module) loaded.emplace(path, module);
  LogEvent(module ? LogLevel::kInfo : LogLevel::kError,
           module ? L"plugin loaded" : L"plugin could not be loaded, error " + std::to_wstring(GetLastError()));
  return module;
}

FARPROC CServicePlugin::Export(const char* name) const {
  return m_module ? GetProcAddress(m_module, name) : nullptr;
}

bool CServicePlugin::Init(const std::string& serviceHost, const AnsiServiceFields& f) const {
  const auto init = As<InitFn>(Export("init"));
  if (!init) return false;
  // The fields go in the order 1, 4, 2, 5, 3, 6, not their page order, and field 0 is not passed
  // here.
  return LowByte(init(serviceHost.c_str(), kSite, kGroup, f[1].c_str(), f[4].c_str(), f[2].c_str(), f[5].c_str(),
                      f[3].c_str(), f[6].c_str(), kTag));
}

CServicePlugin::Outcome CServicePlugin::RegisterCallback(ServiceMessageCallback callback) const {
  // Null is refused before the export is looked up, so it gives kFailed even when "ongetlok" is
  // missing.
  if (!callback) return Outcome::kFailed;  // a plugin may keep it and call it later
  const auto onGetLok = As<OnGetLokFn>(Export("ongetlok"));
  if (!onGetLok) return Outcome::kMissing;
  onGetLok(callback);
  return Outcome::kOk;
}

CServicePlugin::Outcome CServicePlugin::EndPoll() const {
  const auto endPoll = As<EndPollFn>(Export("qe_endpoll"));
  if (!endPoll) return Outcome::kMissing;
  endPoll();
  return Outcome::kOk;
}

CServicePlugin::Outcome CServicePlugin::SetAccount(const AnsiServiceFields& f) const {
  const auto setAcc = As<SetAccFn>(Export("setacc"));
  if (!setAcc) return Outcome::kMissing;
  return LowByte(setAcc(kSite, kGroup, ConsultPrefix().c_str(), f[1].c_str())) ? Outcome::kOk : Outcome::kFailed;
}

std::optional<std::wstring> CServicePlugin::RequestLink(const AnsiServiceFields& f) const {
  const auto setLnk = As<SetLnkFn>(Export("setlnk"));
  if (!setLnk) return std::nullopt;
  const char* link = setLnk(kSite, kGroup, f[0].c_str(), ConsultPrefix().c_str(), f[1].c_str());
  if (!link || !*link) return std::nullopt;  // no address: nothing to open
  // The returned text is converted into a new wide string before this returns.
  return Utf8ToWide(link);
}

HMODULE LoadCustomerServicePlugin(const std::wstring& path, const std::string& serviceHost,
                                  const AnsiServiceFields& fields) {
  HMODULE module = LoadServicePluginModule(path);
  if (!module) return nullptr;
  // When "init" fails the module stays loaded and cached; only the null result tells the caller.
  return CServicePlugin(module).Init(serviceHost, fields) ? module : nullptr;
}
