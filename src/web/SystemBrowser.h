#pragma once

#include <windows.h>
#include <oaidl.h>

#include <optional>
#include <string>

#include "WebOrigin.h"

class CControlHost;

// Hands `url` to the default browser when it is an absolute web address,
// with a space and "<>^`{|} percent-encoded (EscapeForSystem); anything
// else (file:, custom protocols, paths) is dropped. True when it was handed
// on.
bool OpenInSystemBrowser(const std::wstring& url, int show);

// Whether a new window a page asks for goes nowhere: one no user action
// opened (`flags` without NWMF_USERINITED) from a page that is not ours
// (`opener`, the event's context address) nor of `alsoTrusted` (the game
// window's own game origin). A refusal is logged, naming `browser`; a
// trusted page's own script keeps its new windows.
bool RefusePopup(DWORD flags, const std::wstring& opener, const wchar_t* browser,
                 const std::optional<WebOrigin>& alsoTrusted = std::nullopt);

// True when our browsers must not load `url` (a scheme other than http,
// https, about: and javascript:); the refusal is logged, naming `browser`.
bool RefuseNavigation(const std::wstring& url, const wchar_t* browser);

// Whether a browser event's frame argument is the browser in `host` itself
// (its top-level frame) rather than one of its sub-frames.
bool IsTopLevelFrame(const CControlHost& host, IDispatch* frame);
