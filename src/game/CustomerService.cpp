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
  JoinLinkRequest();
  m_heartbeat.Stop();
}

void CCustomerService::JoinLinkRequest() {
  if (m_linkRequest.joinable()) m_linkRequest.join();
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
      return RequestLink(1, Generation());
    case CServicePlugin::Outcome::kMissing:
      ReportMissingFunction();
      return false;
    case CServicePlugin::Outcome::kFailed:
      return false;
  }
  return false;
}

void CCustomerService::OnIncomingMessage() {
  if (m_bLinkObtained.load() || !Module()) return;
  if (m_bRequesting.exchange(true)) return;  // the request in flight brings the link
  JoinLinkRequest();                         // a finished one
  try {
    m_linkRequest = std::thread(&CCustomerService::RequestLinkForMessage, this, Generation());
  } catch (const std::exception&) {
    m_bRequesting = false;  // no thread: the next message tries again
  }
}

void CCustomerService::RequestLinkForMessage(unsigned generation) {
  try {
    if (HMODULE module = Module()) {
      // A box here would be owned by a window of another thread, which may
      // be waiting for this one: the game window shows it instead.
      if (CServicePlugin(module).SetAccount(Fields()) == CServicePlugin::Outcome::kMissing)
        PostMessageW(m_hGameWnd, WM_SERVICEMISSING, 0, 0);
      RequestLink(0, generation);
    }
  } catch (const std::exception&) {
    // Out of memory: no link this time; the next message asks again.
  }
  m_bRequesting = false;
}

bool CCustomerService::RequestLink(WPARAM shownByClick, unsigned generation) {
  HMODULE module = Module();
  if (!module) return false;
  std::optional<std::wstring> link = CServicePlugin(module).RequestLink(Fields());
  if (!link) return false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (generation != m_nGeneration) return false;  // the VIP window closed meanwhile
    m_strLink = std::move(*link);
    m_bLinkObtained = true;
  }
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
  m_heartbeat.EndForGood();
  std::lock_guard<std::mutex> guard(m_lock);
  m_bLinkObtained = false;
  m_strLink.clear();
  ++m_nGeneration;
}

unsigned CCustomerService::Generation() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nGeneration;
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
