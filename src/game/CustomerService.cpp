#include "CustomerService.h"

#include "AppFolders.h"
#include "AppMessages.h"
#include "Deployment.h"
#include "HeartbeatUrl.h"
#include "Product.h"
#include "ServicePlugin.h"
#include "Text.h"

namespace {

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
  // What the plugin reports comes back as a task holding this service weakly.
  RoutePluginReports(this, m_hGameWnd, [self = WeakHandle(m_self)](std::wstring link) {
    if (const auto service = self.lock()) (*service)->TakeReport(std::move(link));
  });
}

CCustomerService::~CCustomerService() { Stop(); }

void CCustomerService::Stop() {
  EndPluginReports(this);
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
  call.deliver = [self = WeakHandle(m_self), term = std::weak_ptr<int>(m_linkTerm)](PluginCallOutcome outcome) {
    if (const auto service = self.lock()) (*service)->TakeOutcome(std::move(outcome), !term.expired());
  };
  call.pluginPath = m_options.pluginPath;
  call.serviceHost = m_options.serviceHost;
  call.fields = m_fields;
  call.callback = &ReportPluginMessage;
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
  if (m_bStopped || !m_bPluginReady) return false;
  return Queue(PluginCall::Kind::kClick);
}

void CCustomerService::OnIncomingMessage() {
  if (m_bStopped || m_bLinkObtained) return;
  if (!m_bPluginReady) {
    // The plugin may report a message before its set-up's outcome is taken:
    // the link is asked for once the set-up has succeeded.
    m_bLinkWanted = m_nSetUps > 0;
    return;
  }
  if (m_bRequesting) return;  // the request in flight brings the link
  m_bRequesting = Queue(PluginCall::Kind::kMessage);
}

void CCustomerService::TakeOutcome(PluginCallOutcome outcome, bool linkStillWanted) {
  if (m_bStopped) return;
  Update update;
  update.reportMissing = outcome.missingFunction;
  switch (outcome.kind) {
    case PluginCallOutcome::Kind::kReady:
    case PluginCallOutcome::Kind::kNotReady:
      if (m_nSetUps > 0) --m_nSetUps;
      if (outcome.kind == PluginCallOutcome::Kind::kReady && !m_bPluginReady) {
        m_bPluginReady = true;
        update.buttonAppeared = true;
      }
      if (m_bLinkWanted && (m_bPluginReady || m_nSetUps == 0)) {
        m_bLinkWanted = false;
        OnIncomingMessage();  // a message came before this outcome
      }
      break;
    case PluginCallOutcome::Kind::kLink:
    case PluginCallOutcome::Kind::kNoLink: {
      if (outcome.shownByClick == 0) m_bRequesting = false;
      if (outcome.kind != PluginCallOutcome::Kind::kLink) break;
      if (!linkStillWanted) break;  // the VIP window closed meanwhile
      m_strLink = std::move(outcome.link);
      m_bLinkObtained = true;
      PostMessageW(m_hGameWnd, WM_SHOWVIPMSG, outcome.shownByClick, 0);
      break;
    }
  }
  if (m_options.onUpdate) m_options.onUpdate(update);
}

void CCustomerService::TakeReport(std::wstring link) {
  if (m_bStopped) return;
  if (!link.empty()) m_strLink = std::move(link);
  PostMessageW(m_hGameWnd, WM_VIPMESSAGE, 0, 0);
}

void CCustomerService::OnVipWindowClosed() {
  m_heartbeat.EndForGood();
  m_bLinkObtained = false;
  m_strLink.clear();
  m_linkTerm = std::make_shared<int>(0);
}

void CCustomerService::ReportMissingFunction() const {
  MessageBoxW(m_hGameWnd, L"DLL\u51FD\u6570\u5BFB\u627E\u5931\u8D25\uFF01", product::kBrandName, MB_OK);
}
