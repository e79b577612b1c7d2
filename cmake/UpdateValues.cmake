# The updater's build values checked: the key is 128 hex digits, the
# address http(s), and the test key (whose private half is in the
# repository) is only ever paired with the local portal. A plain http
# address is taken only on this machine, or when allow_http says so on
# purpose: a signed manifest cannot be forged on the way, but it can be
# held back or replayed, and what the player fetches is seen by all.
# A sixth argument names the key's variable in the messages (default
# QE_UPDATE_PUBLIC_KEY; the backup key is checked the same way).
function(qe_check_update_values url key test_key local_portal allow_http)
  set(name QE_UPDATE_PUBLIC_KEY)
  if(ARGC GREATER 5)
    set(name "${ARGV5}")
  endif()
  if(NOT key MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "${name}: \"${key}\" is not hex")
  endif()
  string(LENGTH "${key}" key_length)
  if(NOT key_length EQUAL 128)
    message(FATAL_ERROR "${name}: ${key_length} hex digits; a P-256 public key X||Y has 128")
  endif()
  if(NOT url MATCHES "^[Hh][Tt][Tt][Pp][Ss]?://[^/?#]+")
    message(FATAL_ERROR "QE_UPDATE_URL: \"${url}\" is not an http or https address")
  endif()
  string(REGEX REPLACE "^[A-Za-z]+://([^/?#@]*@)?([^/?#]+).*$" "\\2" host "${url}")
  string(TOLOWER "${host}" host)
  string(TOLOWER "${local_portal}" local_portal)
  string(REGEX REPLACE ":[0-9]*$" "" hostname "${host}")
  string(TOLOWER "${key}" key)
  string(TOLOWER "${test_key}" test_key)
  if(key STREQUAL test_key AND
     NOT (host STREQUAL local_portal AND hostname MATCHES "^(127\\.0\\.0\\.1|localhost)$"))
    message(FATAL_ERROR
      "QE_UPDATE_URL points at ${host}, which is not the local portal (${local_portal}), "
      "but ${name} is the repository's test key, whose private half anyone can read. "
      "Make a key with tools/update/keygen.py and pass its public.hex as -D${name}=...")
  endif()
  if(url MATCHES "^[Hh][Tt][Tt][Pp]://" AND NOT hostname MATCHES "^(127\\.0\\.0\\.1|localhost|\\[::1\\])$"
     AND NOT allow_http)
    message(FATAL_ERROR
      "QE_UPDATE_URL is http://${host}: updates should come over https. "
      "Give an https address, or -DQE_UPDATE_ALLOW_HTTP=ON to build with plain http on purpose.")
  endif()
endfunction()

# cmake -DURL=... -DKEY=... -DTEST_KEY=... -DLOCAL=... [-DALLOW_HTTP=ON] [-DNAME=...] -P UpdateValues.cmake
# runs the check alone.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  qe_check_update_values("${URL}" "${KEY}" "${TEST_KEY}" "${LOCAL}" "${ALLOW_HTTP}" ${NAME})
endif()
