# renps_module(<target> <file name> [sources...])
# A shared object that keeps its Windows file name (renps.dll, t2utilQK.dll ...) as file and soname,
# so that name comparisons in the system and the loader's "already loaded" test work as written.
function(renps_module target file_name)
  add_library(${target} SHARED ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME "${file_name}")
  # Undefined symbols are link errors; static libraries stay private to the module.
  # Every symbol is bound at load, so no library ever binds to another later and pins it.
  target_link_options(${target} PRIVATE -Wl,-z,now -Wl,--exclude-libs,ALL)
  # clang links the sanitizer runtimes into programs only, and a module finds them there when it
  # is loaded; the other builds keep the check.
  if(NOT (RENPS_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
endfunction()

# renps_companion_module(<target> <entry point>)
# A companion library loaded by the plug-in on first use through the delay-load helper. The
# plug-in never links it: it sees its headers (target <target>_headers) and links its import
# (target <target>_import, from import/*.cpp), which enters the library in the module's
# delay-import table and calls the entry point through it. Its sources are src/*.cpp of the
# calling folder, and it exports its one entry point.
function(renps_companion_module target entry)
  add_library(${target}_headers INTERFACE)
  target_include_directories(${target}_headers INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${target}_headers INTERFACE t2utilQK)
  file(GLOB import_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/import/*.cpp)
  add_library(${target}_import STATIC ${import_sources})
  target_link_libraries(${target}_import PUBLIC ${target}_headers platform_delayimp)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  renps_module(${target} ${target}.dll ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${target}_headers)
  renps_module_exports(${target} ${entry})
endfunction()

# renps_module_exports(<target> <symbol>...)
# Exports only the named C entry points of a module. Without this, instantiations of standard
# templates over the utility library's exported types leak out as weak symbols; a library that
# binds to them on first use then ties itself to this module, which can no longer be unloaded.
function(renps_module_exports target)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  list(JOIN ARGN "; " symbols)
  file(WRITE ${script} "{\n  global: ${symbols};\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

