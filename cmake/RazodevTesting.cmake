# razodev_test(<library-label> SOURCES_DIR <dir> DEPS <libs...>
#              [TIMEOUT <s>] [ENVIRONMENT <VAR=value>...] [ALONE <regex>])
# One GoogleTest program per library, registered with CTest and labelled
# with the library's name. Each test runs in its own process (see
# tests/support/TestMain.cpp) with a temporary HOME and XDG folders.
# ENVIRONMENT adds variables to those of every test of the program. Tests
# whose names match ALONE run with no other test beside them (they compare
# the pictures of a playing preview with its clock, which a machine busy
# with other tests' players puts out of step).
function(razodev_test label)
  cmake_parse_arguments(ARG "" "SOURCES_DIR;TIMEOUT;ALONE" "DEPS;ENVIRONMENT" ${ARGN})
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
    PROPERTIES LABELS ${label} TIMEOUT ${ARG_TIMEOUT})
  # The environment is a list, and the discovery writes each item of its
  # PROPERTIES as an argument of its own, so that only the first variable
  # would reach the tests. It is set on the discovered tests afterwards, by an
  # include file that CTest reads after the discovery's.
  set(_env_file ${CMAKE_CURRENT_BINARY_DIR}/${_target}_environment.cmake)
  file(WRITE ${_env_file}
    "if(${_target}_TESTS)\n"
    "  set_tests_properties(\${${_target}_TESTS} PROPERTIES ENVIRONMENT [==[${_env}]==])\n"
    "endif()\n")
  if(ARG_ALONE)
    file(APPEND ${_env_file}
      "foreach(_test IN LISTS ${_target}_TESTS)\n"
      "  if(_test MATCHES [==[${ARG_ALONE}]==])\n"
      "    set_tests_properties(\"\${_test}\" PROPERTIES RUN_SERIAL TRUE)\n"
      "  endif()\n"
      "endforeach()\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_env_file})
endfunction()
