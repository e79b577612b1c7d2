# minizip's unzip layer, built from zlib's Debian source package for the
# target and linked against Debian's mingw zlib. The sources are fetched
# into the build tree at configure time and never committed.
set(QE_THIRD_PARTY_DIR ${CMAKE_BINARY_DIR}/third_party)
file(GLOB _qe_minizip_dirs ${QE_THIRD_PARTY_DIR}/zlib-*/contrib/minizip)
if(NOT _qe_minizip_dirs)
  execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/fetch-zlib-source.sh ${QE_THIRD_PARTY_DIR}
    RESULT_VARIABLE _qe_fetch_result OUTPUT_QUIET)
  if(NOT _qe_fetch_result EQUAL 0)
    message(FATAL_ERROR "could not fetch zlib's source package: run scripts/install-deps.sh")
  endif()
  file(GLOB _qe_minizip_dirs ${QE_THIRD_PARTY_DIR}/zlib-*/contrib/minizip)
endif()
list(GET _qe_minizip_dirs 0 QE_MINIZIP_DIR)

# The static zlib, so that nothing but system libraries sits beside qe.exe.
find_library(QE_ZLIB_LIBRARY NAMES libz.a z REQUIRED)
find_path(QE_ZLIB_INCLUDE_DIR zlib.h REQUIRED)

add_library(minizip STATIC
  ${QE_MINIZIP_DIR}/unzip.c
  ${QE_MINIZIP_DIR}/ioapi.c
  ${QE_MINIZIP_DIR}/iowin32.c)
target_include_directories(minizip SYSTEM PUBLIC ${QE_MINIZIP_DIR} ${QE_ZLIB_INCLUDE_DIR})
# Encrypted entries are refused before they are opened: no decryption code.
target_compile_definitions(minizip PUBLIC NOUNCRYPT PRIVATE _CRT_SECURE_NO_WARNINGS)
target_link_libraries(minizip PUBLIC ${QE_ZLIB_LIBRARY})
