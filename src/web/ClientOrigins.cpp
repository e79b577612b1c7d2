/*
 * Builds the trusted-origin set once from the deployment hosts and the build's own origin list,
 * and checks page addresses against it.
 */
#include "ClientOrigins.h"

#include "Deployment.h"
#include "Text.h"

namespace {
TrustedOrigins BuildTrustedOrigins() {
  TrustedOrigins trusted;
  for (const wchar_t* host : {deploy::kPortalHost, deploy::kSiteHost, deploy::kPayHost, deploy::kForumHost}) {
    AddDeploymentHost(trusted, host);
  }
  AddDeploymentHost(trusted, Utf8ToWide(deploy::kServiceHost));
  AddOriginList(trusted, deploy::kTrustedOrigins);  // checked when the build was configured
  return trusted;
}
}  // namespace

const TrustedOrigins& ClientTrustedOrigins() {
  // Built on the first call only; C++ initializes a local static once even with concurrent
  // callers.
  static const TrustedOrigins trusted = BuildTrustedOrigins();
  return trusted;
}

bool IsClientTrustedPage(std::wstring_view url) { return IsTrustedOrigin(url, ClientTrustedOrigins()); }
