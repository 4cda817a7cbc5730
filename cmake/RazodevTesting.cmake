# razodev_test(<library-label> SOURCES_DIR <dir> DEPS <libs...>
#              [TIMEOUT <s>] [ENVIRONMENT <VAR=value>...])
# One GoogleTest program per library, registered with CTest and labelled
# with the library's name. Each test runs in its own process (see
# tests/support/TestMain.cpp) with a temporary HOME and XDG folders.
# ENVIRONMENT adds variables to those of every test of the program.
function(razodev_test label)
  cmake_parse_arguments(ARG "" "SOURCES_DIR;TIMEOUT" "DEPS;ENVIRONMENT" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${ARG_SOURCES_DIR}/*.cpp ${ARG_SOURCES_DIR}/*.h)
  if(NOT _srcs)
    return()
  endif()
  set(_target test-${label})
  add_executable(${_target} ${_srcs})
  target_link_libraries(${_target} PRIVATE razodev_test_support ${ARG_DEPS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(_env "QT_QPA_PLATFORM=offscreen" "RAZODEV_TEST_DATA=${CMAKE_BINARY_DIR}/testdata" ${ARG_ENVIRONMENT})
  gtest_discover_tests(${_target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT ${ARG_TIMEOUT}
               ENVIRONMENT "${_env}")
endfunction()
