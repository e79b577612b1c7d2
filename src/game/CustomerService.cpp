#include "CustomerService.h"

#include "AppFolders.h"
#include "AppMessages.h"
#include "Deployment.h"
#include "HeartbeatUrl.h"
#include "Product.h"
#include "ServicePlugin.h"
#include "Text.h"

namespace {
// The current service: the plugin's callback, on whatever thread the plugin
// calls it, reaches it only under this lock, so it never touches a service
// that is gone.
std::mutex g_currentLock;
CCustomerService* g_current = nullptr;

CCustomerService::Options WithDefaults(CCustomerService::Options options) {
  if (options.pluginPath.empty()) options.pluginPath = GetExeFolder() + kServicePluginFileName;
  if (options.portalHost.empty()) options.portalHost = deploy::kPortalHost;
  if (options.serviceHost.empty()) options.serviceHost = deploy::kServiceHost;
  return options;
}
}  // namespace

CCustomerService::CCustomerService(HWND gameWindow) : CCustomerService(gameWindow, Options{}) {}

CCustomerService::CCustomerService(HWND gameWindow, Options options)
    : m_hGameWnd(gameWindow), m_options(WithDefaults(std::move(options))) {
  m_heartbeat.SetInterval(m_options.heartbeatIntervalMs);
  m_heartbeat.SetTimeout(m_options.heartbeatTimeoutMs);
  std::lock_guard<std::mutex> guard(g_currentLock);
  g_current = this;
}

CCustomerService::~CCustomerService() { Stop(); }

void CCustomerService::Stop() {
  {
    std::lock_guard<std::mutex> guard(g_currentLock);
    if (g_current == this) g_current = nullptr;
  }
  m_heartbeat.Stop();
}

bool CCustomerService::Start(const std::wstring& parameter) {
  const std::optional<ServiceFields> fields = SplitImParameter(parameter);
  if (!fields) return false;
  const AnsiServiceFields ansi = ToAnsiFields(*fields);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_fields = ansi;
    m_bHasFields = true;
  }

  if (HMODULE module = LoadCustomerServicePlugin(m_options.pluginPath, m_options.serviceHost, ansi)) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_hModule = module;
    }
    if (CServicePlugin(module).RegisterCallback(&CCustomerService::OnPluginMessage) ==
        CServicePlugin::Outcome::kMissing)
      ReportMissingFunction();
    m_bPluginReady = true;
  }
  m_bBlinking = false;
  m_heartbeat.Start(HeartbeatUrl(m_options.portalHost, ansi[1], ansi[2], ansi[3]));
  return m_bPluginReady.load();
}

bool CCustomerService::OnVipButtonClick() {
  HMODULE module = Module();
  if (!module) return false;
  switch (CServicePlugin(module).SetAccount(Fields())) {
    case CServicePlugin::Outcome::kOk:
      return RequestLink(1);
    case CServicePlugin::Outcome::kMissing:
      ReportMissingFunction();
      return false;
    case CServicePlugin::Outcome::kFailed:
      return false;
  }
  return false;
}

void CCustomerService::OnIncomingMessage() {
  if (m_bLinkObtained.load()) return;
  HMODULE module = Module();
  if (!module) return;
  if (CServicePlugin(module).SetAccount(Fields()) == CServicePlugin::Outcome::kMissing) ReportMissingFunction();
  RequestLink(0);
}

bool CCustomerService::RequestLink(WPARAM shownByClick) {
  HMODULE module = Module();
  if (!module) return false;
  std::optional<std::wstring> link = CServicePlugin(module).RequestLink(Fields());
  if (!link) return false;
  SetLink(std::move(*link));
  m_bLinkObtained = true;
  PostMessageW(m_hGameWnd, WM_SHOWVIPMSG, shownByClick, 0);
  return true;
}

void __stdcall CCustomerService::OnPluginMessage(const char* utf8Link) {
  try {
    std::wstring link = Utf8ToWide(utf8Link ? utf8Link : "");
    std::lock_guard<std::mutex> guard(g_currentLock);
    if (!g_current) return;
    if (!link.empty()) g_current->SetLink(std::move(link));
    PostMessageW(g_current->m_hGameWnd, WM_VIPMESSAGE, 0, 0);
  } catch (const std::exception&) {
    // Nothing may escape into the plugin's thread.
  }
}

void CCustomerService::OnVipWindowClosed() {
  m_bBlinking = false;
  m_bLinkObtained = false;
  m_heartbeat.EndForGood();
  std::lock_guard<std::mutex> guard(m_lock);
  m_strLink.clear();
}

std::wstring CCustomerService::Link() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_strLink;
}

void CCustomerService::SetLink(std::wstring link) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_strLink = std::move(link);
}

AnsiServiceFields CCustomerService::Fields() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_fields;
}

HMODULE CCustomerService::Module() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_hModule;
}

void CCustomerService::ReportMissingFunction() const {
  MessageBoxW(m_hGameWnd, L"DLL\u51FD\u6570\u5BFB\u627E\u5931\u8D25\uFF01", product::kBrandName, MB_OK);
}
