#pragma once

#include <windows.h>

#include <string>

// What a GET of a page brought back.
struct FetchedPage {
  bool reached = false;  // an HTTP answer came back
  DWORD status = 0;      // its status code
  std::wstring body;     // decoded from UTF-8
  std::wstring error;    // why nothing came back
};

// GETs an http(s) URL on this machine (127.0.0.1 / localhost only; anything
// else is refused without touching the network). Blocking: the portal is
// local, and the control fetches from its own window's message.
FetchedPage FetchPage(const std::wstring& url);
