# Compiler settings shared by every target of the project.

option(RAZODEV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(RAZODEV_WERROR "Treat warnings as errors" OFF)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra)
if(RAZODEV_WERROR)
  add_compile_options(-Werror)
endif()

if(RAZODEV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every test program links the whole stack with its debug information; packed,
# the programs take a third of the room on disk and still give full backtraces.
add_link_options(-Wl,--compress-debug-sections=zlib)

# Project-wide definitions: strict string conversions keep text handling explicit.
add_compile_definitions(QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING
                        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

# razodev_library(<name> <dir> [DEPS ...])
# A static library made of every source in <dir>; its public headers are
# included by file name (one class per header, named after the class).
function(razodev_library name dir)
  cmake_parse_arguments(ARG "SHARED" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  file(GLOB _cpps CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _cpps)
    # Headers only (so far): the library is just its include folder.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${dir})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  if(ARG_SHARED)
    add_library(${name} SHARED ${_srcs})
  else()
    add_library(${name} STATIC ${_srcs})
  endif()
  target_include_directories(${name} PUBLIC ${dir})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  # The moc step of an existing build only looks again at the headers it
  # already knows. When the folder gains or loses a header, drop its stamp so
  # that the next build scans the new list.
  file(GLOB _headers ${dir}/*.h)
  string(JOIN "\n" _header_list ${_headers})
  set(_known ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen_headers.txt)
  set(_before "")
  if(EXISTS ${_known})
    file(READ ${_known} _before)
  endif()
  if(NOT _header_list STREQUAL _before)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
    file(WRITE ${_known} "${_header_list}")
  endif()
endfunction()

# razodev_install(<target> <RUNTIME|LIBRARY> <destination> [BESIDE])
# Installs a program or library of ours with a run path that finds our shared
# libraries from its own place alone: lib/ of the prefix once installed, and
# bin/ of the build tree, where they are built. No loader cache entry, no
# LD_LIBRARY_PATH and no build folder is needed, and a run path serves only
# the file that carries it, so every file gets one, libraries included.
# BESIDE also looks in the file's own folder (modules that link a module
# installed next to them).
# The same run path is written at build time: the installed copy is then the
# built file as it is. (Rewritten at install, the built file would carry
# empty entries that CMake pads it with, and an empty entry makes the loader
# search the current folder.) Set the target's output folder before calling.
function(razodev_install target kind destination)
  cmake_parse_arguments(ARG "BESIDE" "" "" ${ARGN})
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    get_target_property(_built ${target} RUNTIME_OUTPUT_DIRECTORY)
  else()
    get_target_property(_built ${target} LIBRARY_OUTPUT_DIRECTORY)
  endif()
  file(RELATIVE_PATH _to_installed_libs /prefix/${destination} /prefix/lib)
  file(RELATIVE_PATH _to_built_libs ${_built} ${CMAKE_BINARY_DIR}/bin)
  set(_rpath)
  if(ARG_BESIDE)
    list(APPEND _rpath "$ORIGIN")
  endif()
  foreach(_rel IN ITEMS "${_to_installed_libs}" "${_to_built_libs}")
    string(REGEX REPLACE "/$" "" _rel "${_rel}")
    if(_rel STREQUAL "")
      list(APPEND _rpath "$ORIGIN")
    else()
      list(APPEND _rpath "$ORIGIN/${_rel}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _rpath)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${_rpath}" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${target} ${kind} DESTINATION ${destination})
endfunction()
