# System libraries the client needs only after its first frame (the
# internet library, the shell, the common controls, OLE automation) are
# linked through delay-load import libraries: each is loaded at the first
# call into it instead of before the program's first line runs. The
# client's own hook (app/LateLibraries.cpp) loads them from the system
# folder only.
#
# qe_late_library(<name> <dll>) makes the imported target qe_late_<name>
# from the toolchain's own import library lib<name>.a: a module definition
# listing its calls, turned into a delay-load library by dlltool.
find_program(QE_DLLTOOL NAMES ${MINGW_PREFIX}-dlltool dlltool REQUIRED)
find_program(QE_OBJCOPY NAMES ${MINGW_PREFIX}-objcopy objcopy REQUIRED)

function(qe_late_library name dll)
  set(folder ${CMAKE_BINARY_DIR}/late)
  set(definition ${folder}/${name}.def)
  set(library ${folder}/lib${name}_late.a)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${name}.a
                  OUTPUT_VARIABLE import_library OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_NM} ${import_library} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS ${import_library})
    message(FATAL_ERROR "qe_late_library(${name}): cannot read ${import_library}")
  endif()
  # Every call the import library offers, by its linker name less the C
  # prefix that 32-bit symbols carry; dlltool's --kill-at then imports it by
  # the name without the argument size.
  string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\n]+" calls "${symbols}")
  set(lines "LIBRARY ${dll}\nEXPORTS\n")
  foreach(call ${calls})
    string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" call "${call}")
    # Exactly one character: a regular expression anchored at the start
    # would take every leading underscore ("__TrackMouseEvent@4" is the
    # library's own "_TrackMouseEvent", not user32's TrackMouseEvent).
    if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND call MATCHES "^_")
      string(SUBSTRING "${call}" 1 -1 call)
    endif()
    string(APPEND lines "  ${call}\n")
  endforeach()
  file(WRITE ${definition} "${lines}")
  set(kill_at "")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at --kill-at)
  endif()
  execute_process(COMMAND ${QE_DLLTOOL} --input-def ${definition} --dllname ${dll} --output-delaylib ${library}.idata
                          ${kill_at}
                  RESULT_VARIABLE failed)
  # dlltool puts the delay-load tables in the sections of the ordinary
  # import tables, where the system's loader binds them at start as imports
  # of another library (and finds nothing): they get sections of their own,
  # writable, which the helper fills at the first call.
  set(renames "")
  foreach(part 2 4 5 6 7)
    list(APPEND renames --rename-section ".idata$${part}=.didat$${part},alloc,load,data,contents")
  endforeach()
  if(NOT failed)
    execute_process(COMMAND ${QE_OBJCOPY} ${renames} ${library}.idata ${library} RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "qe_late_library(${name}): cannot make ${library}")
  endif()
  add_library(qe_late_${name} STATIC IMPORTED GLOBAL)
  set_target_properties(qe_late_${name} PROPERTIES IMPORTED_LOCATION ${library})
endfunction()

if(MINGW)
  qe_late_library(wininet wininet.dll)
  qe_late_library(shell32 shell32.dll)
  qe_late_library(comctl32 comctl32.dll)
  qe_late_library(oleaut32 oleaut32.dll)
else()
  foreach(name wininet shell32 comctl32 oleaut32)
    add_library(qe_late_${name} INTERFACE IMPORTED GLOBAL)
    set_target_properties(qe_late_${name} PROPERTIES INTERFACE_LINK_LIBRARIES ${name})
  endforeach()
endif()
