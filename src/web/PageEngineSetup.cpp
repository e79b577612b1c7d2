#include "PageEngineSetup.h"

#include <urlmon.h>

#include <array>
#include <mutex>

#include "Deployment.h"
#include "Log.h"
#include "FileNames.h"
#include "ModulePath.h"
#include "PageEngineKeys.h"
#include "SystemLibrary.h"

namespace {
// The protections the engine's own browser has on and a host gets only by
// asking, turned on for this process (nothing is written for them):
constexpr std::array kProcessFeatures = {
    // No click sound at every page change: the portal changes pages often.
    FEATURE_DISABLE_NAVIGATION_SOUNDS,
    // A file whose name, type and content disagree is not run as what it claims.
    FEATURE_MIME_HANDLING,
    // ... nor is a plain file sniffed into something runnable.
    FEATURE_MIME_SNIFFING,
    // Script may not open windows off screen, without a frame or over others.
    FEATURE_WINDOW_RESTRICTIONS,
    // A framed advertisement may not ask to install a control ...
    FEATURE_RESTRICT_ACTIVEXINSTALL,
    // ... or start a download the player did not click for.
    FEATURE_RESTRICT_FILEDOWNLOAD,
    // "http://user:password@host" addresses are refused: they disguise the host.
    FEATURE_HTTP_USERNAME_PASSWORD_DISABLE,
    // Objects a page binds to are checked as the engine's browser checks them.
    FEATURE_SAFE_BINDTOOBJECT,
    // A web page may not lead to a page of a more trusted zone (the
    // player's own files) unless the player asked.
    FEATURE_ZONE_ELEVATION,
    // An object made in one domain is not reachable from another.
    FEATURE_OBJECT_CACHING,
    // The old "mk:" protocol, a way into local content, fails.
    FEATURE_DISABLE_MK_PROTOCOL,
    // "telnet:" links start nothing.
    FEATURE_DISABLE_TELNET_PROTOCOL,
    // Malformed addresses are refused before they are fetched.
    FEATURE_VALIDATE_NAVIGATE_URL,
    // Add-ons the player or the administrator turned off stay off here too.
    FEATURE_ADDON_MANAGEMENT,
};
// Left out on purpose: FEATURE_WEBOC_POPUPMANAGEMENT (the page windows
// decide every new window themselves in NewWindow3, which the blocker
// would pre-empt), FEATURE_SECURITYBAND (a bar we have nowhere to show),
// FEATURE_BLOCK_INPUT_PROMPTS (portal pages may ask with prompt()),
// FEATURE_TABBED_BROWSING and FEATURE_FORCE_ADDR_AND_STATUS (the engine's
// own window frame, which a host has none of), FEATURE_LOCALMACHINE_LOCKDOWN
// and FEATURE_PROTOCOL_LOCKDOWN (not settable for a process; no local
// pages are shown), FEATURE_UNC_SAVEDFILECHECK and
// FEATURE_GET_URL_DOM_FILEPATH_UNENCODED (local files only),
// FEATURE_BEHAVIORS, FEATURE_FEEDS, FEATURE_SSLUX,
// FEATURE_DISABLE_LEGACY_COMPRESSION and FEATURE_XMLHTTP (the engine's
// defaults are right for a host).

bool StartsWithDigit(std::wstring_view text) { return !text.empty() && text[0] >= L'0' && text[0] <= L'9'; }

std::optional<int> LeadingNumber(std::wstring_view text) {
  if (!StartsWithDigit(text)) return std::nullopt;
  int value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') break;
    if (value > 1000) return std::nullopt;  // no engine has such a number
    value = value * 10 + (c - L'0');
  }
  return value;
}

std::wstring ReadText(HKEY key, const wchar_t* name) {
  wchar_t text[64] = {};
  DWORD size = sizeof(text) - sizeof(wchar_t);
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return {};
  }
  return std::wstring(text, wcsnlen(text, size / sizeof(wchar_t)));
}

std::optional<int> MachineEngine() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, page_engine::kEngineKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring svcVersion = ReadText(key, L"svcVersion");
  const std::wstring version = ReadText(key, L"Version");
  RegCloseKey(key);
  return EngineMajorVersion(svcVersion, version);
}

std::wstring FeatureKey(const wchar_t* feature) {
  return std::wstring(page_engine::kFeatureControlKey) + L"\\" + feature;
}

// Writes `value` as the program's DWORD under the feature's key unless it
// is there already; true when the registry holds it afterwards.
bool StoreFeatureValue(const wchar_t* feature, const std::wstring& programName, DWORD value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, FeatureKey(feature).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  DWORD current = 0;
  DWORD size = sizeof(current);
  DWORD type = 0;
  bool stored = RegQueryValueExW(key, programName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&current),
                                 &size) == ERROR_SUCCESS &&
                type == REG_DWORD && size == sizeof(current) && current == value;
  if (!stored) {
    stored = RegSetValueExW(key, programName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                            sizeof(value)) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return stored;
}

// A value of ours left from an engine the machine no longer has would
// show blank pages: it goes.
void ForgetFeatureValue(const wchar_t* feature, const std::wstring& programName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, FeatureKey(feature).c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, programName.c_str());
  RegCloseKey(key);
}
}  // namespace

std::optional<int> EngineMajorVersion(std::wstring_view svcVersion, std::wstring_view version) {
  if (const auto major = LeadingNumber(svcVersion); major && *major > 0) return major;
  if (const auto major = LeadingNumber(version); major && *major > 0) return major;
  return std::nullopt;
}

bool IsDocumentModeValue(DWORD mode) {
  constexpr DWORD kModes[] = {7000, 8000, 8888, 9000, 9999, 10000, 10001, 11000, 11001};
  for (DWORD known : kModes) {
    if (mode == known) return true;
  }
  return false;
}

std::optional<DWORD> EmulationValueFor(std::optional<int> engine, DWORD fixedMode) {
  if (!engine || *engine < 8) return std::nullopt;  // 7 renders as it always did; unknown: nothing safe to say
  if (fixedMode != 0 && IsDocumentModeValue(fixedMode) && static_cast<int>(fixedMode / 1000) <= *engine) {
    return fixedMode;
  }
  switch (*engine) {
    case 8: return 8888;
    case 9: return 9999;
    case 10: return 10001;
    default: return 11001;  // 11, the last of these engines
  }
}

PageEngineSetup SetUpPageEngineFor(const std::wstring& programName, DWORD fixedMode) {
  PageEngineSetup setup;
  setup.engine = MachineEngine();
  setup.emulation = EmulationValueFor(setup.engine, fixedMode);
  if (programName.empty()) return setup;
  if (setup.emulation) {
    setup.emulationStored = StoreFeatureValue(page_engine::kBrowserEmulation, programName, *setup.emulation);
  } else {
    ForgetFeatureValue(page_engine::kBrowserEmulation, programName);
  }
  setup.gpuStored = StoreFeatureValue(page_engine::kGpuRendering, programName, 1);
  // Loaded here, not imported: the browser loads the library anyway, after
  // the first frame; an import would load it at every start before it.
  using SetFeature = HRESULT(WINAPI*)(INTERNETFEATURELIST, DWORD, BOOL);
  if (const auto setFeature = SystemCallAs<SetFeature>(L"urlmon.dll", "CoInternetSetFeatureEnabled")) {
    for (INTERNETFEATURELIST feature : kProcessFeatures) {
      if (SUCCEEDED(setFeature(feature, SET_FEATURE_ON_PROCESS, TRUE))) ++setup.processFeaturesOn;
    }
  }
  return setup;
}

void EnsurePageEngineSetUp() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::wstring program = FileNameOf(ModuleFileName());
    const PageEngineSetup setup = SetUpPageEngineFor(program, deploy::kDocumentMode);
    const std::wstring engine = setup.engine ? std::to_wstring(*setup.engine) : L"unknown";
    if (setup.emulation) {
      LogInfo(L"page engine: engine " + engine + L", document mode " + std::to_wstring(*setup.emulation) +
              (setup.emulationStored ? L"" : L" could not be stored") + L", GPU rendering " +
              (setup.gpuStored ? L"on" : L"could not be stored") + L", " +
              std::to_wstring(setup.processFeaturesOn) + L" protections on");
    } else {
      LogWarn(L"page engine: engine " + engine + L", no document mode chosen: pages open in the engine's oldest mode; "
              L"GPU rendering " + (setup.gpuStored ? L"on" : L"could not be stored") + L", " +
              std::to_wstring(setup.processFeaturesOn) + L" protections on");
    }
  });
}
