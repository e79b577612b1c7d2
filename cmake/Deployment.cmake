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

# The document mode the page engine renders pages in: "auto", the newest
# standards mode the player's engine has, or a fixed value for a portal that
# needs an older one (used only where the engine has it).
set(QE_DOCUMENT_MODE "auto" CACHE STRING "page engine document mode: auto, or 7000 8000 8888 9000 9999 10000 10001 11000 11001")
if(QE_DOCUMENT_MODE STREQUAL "auto")
  set(QE_DOCUMENT_MODE_VALUE 0)
elseif(QE_DOCUMENT_MODE MATCHES "^(7000|8000|8888|9000|9999|10000|10001|11000|11001)$")
  set(QE_DOCUMENT_MODE_VALUE ${QE_DOCUMENT_MODE})
else()
  message(FATAL_ERROR "QE_DOCUMENT_MODE: \"${QE_DOCUMENT_MODE}\" is not auto or a document mode the engine knows "
                      "(7000 8000 8888 9000 9999 10000 10001 11000 11001)")
endif()

# Signing a release: a command the build runs on each shipped binary, with
# "{in}" (the binary) and "{out}" (the signed file to write) in it, e.g.
#   osslsigncode sign -pkcs12 release.p12 -readpass pass.txt -h sha256
#     -t http://timestamp.example.com -n Sablor -in {in} -out {out}
# The uninstaller and the plugin are signed before they are embedded,
# qe.exe after it is stripped. Empty: nothing is signed.
set(QE_SIGN_COMMAND "" CACHE STRING "command that signs a binary: {in} and {out} in it")
if(QE_SIGN_COMMAND AND NOT (QE_SIGN_COMMAND MATCHES "\\{in\\}" AND QE_SIGN_COMMAND MATCHES "\\{out\\}"))
  message(FATAL_ERROR "QE_SIGN_COMMAND must name {in} and {out}: ${QE_SIGN_COMMAND}")
endif()
# qe_sign_after_build(target): signs the target's file once it is linked.
function(qe_sign_after_build target)
  if(QE_SIGN_COMMAND)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} "-DSIGN_COMMAND=${QE_SIGN_COMMAND}" -DSIGN_FILE=$<TARGET_FILE:${target}>
              -P ${PROJECT_SOURCE_DIR}/cmake/SignFile.cmake
      COMMENT "Signing $<TARGET_FILE_NAME:${target}>"
      VERBATIM)
  endif()
endfunction()

# Updates: where the client reads the signed manifest, and the public key
# (hex of the 64-byte point X||Y, as tools/update/keygen.py prints it) whose
# signatures it accepts. The default key is the repository's test key, whose
# private half is public: a build that reads updates from anywhere but the
# local portal must be given its own key.
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/update/test-key/public.hex QE_TEST_UPDATE_KEY LIMIT_COUNT 1)
set(QE_UPDATE_URL "http://${QE_LOCAL_PORTAL}/update/manifest" CACHE STRING "address of the update manifest")
set(QE_UPDATE_PUBLIC_KEY "${QE_TEST_UPDATE_KEY}" CACHE STRING "public key of update signatures: 128 hex digits, X||Y")
option(QE_UPDATE_ALLOW_HTTP "take a plain http update address on another machine than this one" OFF)
include(${CMAKE_CURRENT_LIST_DIR}/UpdateValues.cmake)
qe_check_update_values("${QE_UPDATE_URL}" "${QE_UPDATE_PUBLIC_KEY}" "${QE_TEST_UPDATE_KEY}" "${QE_LOCAL_PORTAL}"
                       "${QE_UPDATE_ALLOW_HTTP}")
string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1," QE_UPDATE_KEY_BYTES "${QE_UPDATE_PUBLIC_KEY}")
# The backup key: a second key pair, kept offline, whose signatures are
# taken too (see Updates in the README). The same checks; its test key too
# is for the local portal only, and it must not be the current key.
file(STRINGS ${CMAKE_SOURCE_DIR}/tools/update/test-key-backup/public.hex QE_TEST_UPDATE_BACKUP_KEY LIMIT_COUNT 1)
set(QE_UPDATE_BACKUP_KEY "${QE_TEST_UPDATE_BACKUP_KEY}" CACHE STRING "backup public key of update signatures: 128 hex digits, X||Y")
qe_check_update_values("${QE_UPDATE_URL}" "${QE_UPDATE_BACKUP_KEY}" "${QE_TEST_UPDATE_BACKUP_KEY}" "${QE_LOCAL_PORTAL}"
                       "${QE_UPDATE_ALLOW_HTTP}" QE_UPDATE_BACKUP_KEY)
string(TOLOWER "${QE_UPDATE_BACKUP_KEY}" _qe_backup)
string(TOLOWER "${QE_UPDATE_PUBLIC_KEY}" _qe_current)
if(_qe_backup STREQUAL _qe_current)
  message(FATAL_ERROR "QE_UPDATE_BACKUP_KEY is QE_UPDATE_PUBLIC_KEY: the backup must be a key pair of its own")
endif()
string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1," QE_UPDATE_BACKUP_KEY_BYTES "${QE_UPDATE_BACKUP_KEY}")

# Crash reports: where the next start after a crash posts the dump (when
# the player agrees). The operator's side is tools/crash and the portal's /crash.
set(QE_CRASH_URL "http://${QE_LOCAL_PORTAL}/crash" CACHE STRING "address crash reports are posted to")
if(NOT QE_CRASH_URL MATCHES "^https?://")
  message(FATAL_ERROR "QE_CRASH_URL: \"${QE_CRASH_URL}\" is not an http or https address")
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/Deployment.h.in
               ${CMAKE_BINARY_DIR}/generated/Deployment.h @ONLY)
