#pragma once

#include "WebOrigin.h"

// The origins this build trusts: both schemes on each deployment host
// (portal, site, pay, forum, customer service) and the build's own list of
// further origins. Built once.
const TrustedOrigins& ClientTrustedOrigins();

// Whether a page at `url` is one of ours.
bool IsClientTrustedPage(std::wstring_view url);
