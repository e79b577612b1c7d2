# qe_version_resource(target RC MANIFEST_IN): compiles the resource script
# RC into `target` with the build's version (QE_VERSION_MAJOR ...
# QE_VERSION_BUILD) and src/res/VersionInfo.rc.inc at hand, and writes the
# manifest template MANIFEST_IN (its name without ".in") beside the build,
# with the version and the processor architecture filled in.
function(qe_version_resource target rc manifest_in)
  get_filename_component(manifest_name ${manifest_in} NAME)
  string(REGEX REPLACE "\\.in$" "" manifest_name ${manifest_name})
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QE_MANIFEST_ARCH amd64)
  else()
    set(QE_MANIFEST_ARCH x86)
  endif()
  set(manifest_dir ${CMAKE_CURRENT_BINARY_DIR}/manifest)
  configure_file(${manifest_in} ${manifest_dir}/${manifest_name} @ONLY)
  string(REPLACE "." ";" parts ${PROJECT_VERSION})
  list(GET parts 0 major)
  list(GET parts 1 minor)
  list(GET parts 2 patch)
  list(GET parts 3 build)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY COMPILE_DEFINITIONS
               QE_VERSION_MAJOR=${major} QE_VERSION_MINOR=${minor} QE_VERSION_PATCH=${patch} QE_VERSION_BUILD=${build})
  set_property(SOURCE ${rc} APPEND PROPERTY INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/src/res ${manifest_dir})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS
               ${manifest_dir}/${manifest_name} ${PROJECT_SOURCE_DIR}/src/res/VersionInfo.rc.inc)
endfunction()
