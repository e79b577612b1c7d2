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
  if (options.pluginPath.empty()) options.pluginPath = ThisInstall().Plugin();
  if (options.portalHost.empty()) options.portalHost = deploy::kPortalHost;
  if (options.serviceHost.empty()) options.serviceHost = deploy::kServiceHost;
  return options;
}
}  // namespace

CCustomerService::CCustomerService(HWND gameWindow) : CCustomerService(gameWindow, Options{}) {}

CCustomerService::CCustomerService(HWND gameWindow, Options options)
    : m_hGameWnd(gameWindow),
      m_options(WithDefaults(std::move(options))),
      m_library(std::make_shared<PluginLibrary>()) {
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
  if (!m_bStopped) {
    m_bStopped = true;
    // Queued behind whatever call is still running: our plugin's poll ends
    // with the game, and nothing here waits for it.
    Queue(PluginCall::Kind::kEndPoll);
  }
  m_heartbeat.Stop();  // cancels its request in flight, so this join is short
}

bool CCustomerService::Queue(PluginCall::Kind kind) {
  PluginCall call;
  call.kind = kind;
  call.library = m_library;
  call.target = m_hGameWnd;
  // Runs on the game window's thread, where this object is also destroyed.
  call.deliver = [this, alive = std::weak_ptr<int>(m_alive)](PluginCallOutcome outcome) {
    if (alive.lock()) TakeOutcome(std::move(outcome));
  };
  {
    std::lock_guard<std::mutex> guard(m_lock);
    call.linkGeneration = m_nLinkGeneration;
  }
  call.pluginPath = m_options.pluginPath;
  call.serviceHost = m_options.serviceHost;
  call.fields = m_fields;
  call.callback = &CCustomerService::OnPluginMessage;
  return QueuePluginCall(std::move(call));
}

bool CCustomerService::Start(const std::wstring& parameter) {
  if (m_bStopped) return false;
  const std::optional<ServiceFields> fields = SplitImParameter(parameter);
  if (!fields) return false;
  m_fields = ToAnsiFields(*fields);
  if (Queue(PluginCall::Kind::kSetUp)) ++m_nSetUps;
  m_heartbeat.Start(HeartbeatUrl(m_options.portalHost, m_fields[1], m_fields[2], m_fields[3]));
  return true;
}

bool CCustomerService::OnVipButtonClick() {
  if (m_bStopped || !m_bPluginReady.load()) return false;
  return Queue(PluginCall::Kind::kClick);
}

void CCustomerService::OnIncomingMessage() {
  if (m_bStopped || m_bLinkObtained.load()) return;
  if (!m_bPluginReady.load()) {
    // The plugin may report a message before its set-up's outcome is taken:
    // the link is asked for once the set-up has succeeded.
    m_bLinkWanted = m_nSetUps > 0;
    return;
  }
  if (m_bRequesting) return;  // the request in flight brings the link
  m_bRequesting = Queue(PluginCall::Kind::kMessage);
}

void CCustomerService::TakeOutcome(PluginCallOutcome outcome) {
  if (m_bStopped) return;
  Update update;
  update.reportMissing = outcome.missingFunction;
  switch (outcome.kind) {
    case PluginCallOutcome::Kind::kReady:
    case PluginCallOutcome::Kind::kNotReady:
      if (m_nSetUps > 0) --m_nSetUps;
      if (outcome.kind == PluginCallOutcome::Kind::kReady && !m_bPluginReady.exchange(true))
        update.buttonAppeared = true;
      if (m_bLinkWanted && (m_bPluginReady.load() || m_nSetUps == 0)) {
        m_bLinkWanted = false;
        OnIncomingMessage();  // a message came before this outcome
      }
      break;
    case PluginCallOutcome::Kind::kLink:
    case PluginCallOutcome::Kind::kNoLink: {
      if (outcome.shownByClick == 0) m_bRequesting = false;
      if (outcome.kind != PluginCallOutcome::Kind::kLink) break;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        if (outcome.linkGeneration != m_nLinkGeneration) break;  // the VIP window closed meanwhile
        m_strLink = std::move(outcome.link);
      }
      m_bLinkObtained = true;
      PostMessageW(m_hGameWnd, WM_SHOWVIPMSG, outcome.shownByClick, 0);
      break;
    }
  }
  if (m_options.onUpdate) m_options.onUpdate(update);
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
  m_heartbeat.EndForGood();
  std::lock_guard<std::mutex> guard(m_lock);
  m_bLinkObtained = false;
  m_strLink.clear();
  ++m_nLinkGeneration;
}

std::wstring CCustomerService::Link() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_strLink;
}

void CCustomerService::SetLink(std::wstring link) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_strLink = std::move(link);
}

void CCustomerService::ReportMissingFunction() const {
  MessageBoxW(m_hGameWnd, L"DLL\u51FD\u6570\u5BFB\u627E\u5931\u8D25\uFF01", product::kBrandName, MB_OK);
}
