#pragma once

#include <optional>
#include <string>

// The VIP window's title after the chat page's report "name|status|signature".
struct VipTitle {
  std::wstring text;
  bool offline = false;  // the serving person is not online: the VIP alert ends
};

inline constexpr wchar_t kVipTitleConnecting[] = L"\u8FDE\u63A5\u5BA2\u670D\u4E2D...";  // 连接客服中...

// Nothing (the title stays) for an empty report or one without "|".
// The name becomes "客服不在线" when it contains "undefined". The status is
// the text up to the next "|" (empty when there is none); only a status
// that begins with "在线" at its very first character is online:
// "我正在和[name]聊天"; anything else gives "name[离线]".
std::optional<VipTitle> TitleFromTopInfo(const std::wstring& report);
