/*
 * Builds the uninstaller's exit code and the texts of its message boxes from an UninstallOutcome;
 * ReportText gives each kind of leftover its own capped section.
 */
#include "UninstallReport.h"

#include "Product.h"

namespace {
constexpr std::size_t kLinesPerKind = 12;
constexpr std::size_t kMaxShownLength = 160;

std::wstring Shown(const std::wstring& name) {
  std::wstring shown;
  // Names are cut at 160 characters with an ellipsis added, control characters become '?', and an
  // empty name shows a placeholder.
  for (wchar_t c : name.substr(0, kMaxShownLength)) shown += c < 0x20 ? L'?' : c;
  if (name.size() > kMaxShownLength) shown += L"…";
  return shown.empty() ? L"（空）" : shown;
}

void AppendList(std::wstring& text, const std::wstring& heading, const std::vector<std::wstring>& names) {
  if (names.empty()) return;
  if (!text.empty()) text += L"\n\n";
  text += heading;
  for (std::size_t i = 0; i < names.size() && i < kLinesPerKind; ++i) text += L"\n    " + Shown(names[i]);
  // Twelve names at most per section, then a count of the rest: fifteen names give twelve lines
  // and a note of three more.
  if (names.size() > kLinesPerKind) text += L"\n    ……另有 " + std::to_wstring(names.size() - kLinesPerKind) + L" 项";
}
}  // namespace

int ExitCodeOf(const UninstallOutcome& outcome) {
  // Complete only when the list was readable and nothing was refused or left behind.
  const bool complete = !outcome.listUnreadable && outcome.notRemoved.empty() && outcome.refused.empty();
  return complete ? kRemovedAll : kIncomplete;
}

std::wstring CaptionText() { return std::wstring(L"卸载 ") + product::kDisplayName; }

std::wstring ConfirmText() { return std::wstring(L"确定要卸载 ") + product::kDisplayName + L" 吗？"; }

std::wstring NotAnInstallText() {
  return std::wstring(L"卸载程序不在 ") + product::kDisplayName + L" 的安装文件夹中，没有删除任何内容。";
}

std::wstring DoneText() { return product::kDisplayName + std::wstring(L" 已成功卸载。"); }

std::wstring ReportText(const UninstallOutcome& outcome) {
  std::wstring text;
  AppendList(text, L"以下项目未能删除，请稍后手动删除：", outcome.notRemoved);
  AppendList(text, std::wstring(L"卸载列表中的以下项目不属于 ") + product::kDisplayName + L"，未作处理：",
             outcome.refused);
  if (outcome.listUnreadable) {
    if (!text.empty()) text += L"\n\n";
    text += L"卸载列表已损坏，已按默认项目卸载。";
  }
  // With no section at all there is nothing to report, so the success text is used.
  return text.empty() ? DoneText() : std::wstring(product::kDisplayName) + L" 未能完全卸载。\n\n" + text;
}
