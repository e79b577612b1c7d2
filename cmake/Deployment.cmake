# Deployment values: where the client finds the portal. The defaults point
# every host at the local portal (tools/portal) so that running and testing
# work on any machine; a release build sets the real hosts, e.g.
#   cmake -DQE_PORTAL_HOST=www.example.com ...
set(QE_LOCAL_PORTAL "127.0.0.1:8480" CACHE STRING "host:port the local portal listens on")
set(QE_PORTAL_HOST  "${QE_LOCAL_PORTAL}" CACHE STRING "portal main host (access page, customer-service page, heartbeat)")
set(QE_SITE_HOST    "${QE_LOCAL_PORTAL}" CACHE STRING "the product's own site on the portal (home link, uninstall entry)")
set(QE_PAY_HOST     "${QE_LOCAL_PORTAL}" CACHE STRING "portal pay host")
set(QE_FORUM_HOST   "${QE_LOCAL_PORTAL}" CACHE STRING "portal forum host")
set(QE_SERVICE_HOST "${QE_LOCAL_PORTAL}" CACHE STRING "customer-service server host used by the plugin")
# Further origins whose pages may use window.external, besides the hosts
# above: "scheme://host[:port]" or "scheme://*.host[:port]", separated by ';'.
set(QE_TRUSTED_ORIGINS "" CACHE STRING "further trusted origins, e.g. https://*.example.com;http://cdn.example.com:8080")

foreach(_origin IN LISTS QE_TRUSTED_ORIGINS)
  if(NOT _origin MATCHES "^https?://(\\*\\.)?[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)*(:[0-9]+)?/?$")
    message(FATAL_ERROR "QE_TRUSTED_ORIGINS: \"${_origin}\" is not scheme://host[:port] or scheme://*.host[:port]")
  endif()
  if(_origin MATCHES "^https?://\\*\\.[A-Za-z0-9_-]+(:[0-9]+)?/?$")
    message(FATAL_ERROR "QE_TRUSTED_ORIGINS: \"${_origin}\" would trust a whole top-level domain")
  endif()
endforeach()

# Updates: where the client reads the signed manifest, and the public key
# (hex of the 64-byte point X||Y, as tools/update/keygen.py prints it) whose
# signatures it accepts. The default key is the repository's test key, whose
# private half is public: a build that reads updates from anywhere but the
# local portal must be given its own key.
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/update/test-key/public.hex QE_TEST_UPDATE_KEY LIMIT_COUNT 1)
set(QE_UPDATE_URL "http://${QE_LOCAL_PORTAL}/update/manifest" CACHE STRING "address of the update manifest")
set(QE_UPDATE_PUBLIC_KEY "${QE_TEST_UPDATE_KEY}" CACHE STRING "public key of update signatures: 128 hex digits, X||Y")
include(${CMAKE_CURRENT_LIST_DIR}/UpdateValues.cmake)
qe_check_update_values("${QE_UPDATE_URL}" "${QE_UPDATE_PUBLIC_KEY}" "${QE_TEST_UPDATE_KEY}" "${QE_LOCAL_PORTAL}")
string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1," QE_UPDATE_KEY_BYTES "${QE_UPDATE_PUBLIC_KEY}")

# Crash reports: where the next start after a crash posts the dump (when
# the player agrees). The operator's side is tools/crash and the portal's /crash.
set(QE_CRASH_URL "http://${QE_LOCAL_PORTAL}/crash" CACHE STRING "address crash reports are posted to")
if(NOT QE_CRASH_URL MATCHES "^https?://")
  message(FATAL_ERROR "QE_CRASH_URL: \"${QE_CRASH_URL}\" is not an http or https address")
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/Deployment.h.in
               ${CMAKE_BINARY_DIR}/generated/Deployment.h @ONLY)
