/*
 * Turns the chat page's "name|status|..." report into the VIP window's title and an offline flag.
 */
#include "VipTitle.h"

namespace {
constexpr wchar_t kUndefined[] = L"undefined";
constexpr wchar_t kNobody[] = L"\u5BA2\u670D\u4E0D\u5728\u7EBF";  // 客服不在线
constexpr wchar_t kOnline[] = L"\u5728\u7EBF";                   // 在线
constexpr wchar_t kChattingWith[] = L"\u6211\u6B63\u5728\u548C[";  // 我正在和[
constexpr wchar_t kChatting[] = L"]\u804A\u5929";                  // ]聊天
constexpr wchar_t kOffline[] = L"[\u79BB\u7EBF]";                  // [离线]
}  // namespace

std::optional<VipTitle> TitleFromTopInfo(const std::wstring& report) {
  const std::wstring::size_type firstBar = report.find(L'|');
  if (firstBar == std::wstring::npos) return std::nullopt;
  const std::wstring name = report.substr(0, firstBar);
  const std::wstring::size_type secondBar = report.find(L'|', firstBar + 1);
  const std::wstring status =
      secondBar == std::wstring::npos ? std::wstring() : report.substr(firstBar + 1, secondBar - firstBar - 1);

  VipTitle title;
  // "undefined" anywhere in the name, as in "xundefinedy", replaces the whole name.
  title.text = name.find(kUndefined) != std::wstring::npos ? std::wstring(kNobody) : name;
  // This is a prefix test at position 0. "Li|在线|" gives "我正在和[Li]聊天". "Li|" has no second bar, so
  // its status is empty and it gives "Li[离线]" with offline set.
  if (status.rfind(kOnline, 0) == 0) {
    title.text = kChattingWith + title.text + kChatting;
  } else {
    title.text += kOffline;
    title.offline = true;
  }
  return title;
}
