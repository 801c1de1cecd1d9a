# Run after a test program links (cmake -P): lists its tests and writes one
# CTest test per test suite, named <PREFIX>.<suite>, each running the
# suite's tests in one process. A sanitized process pays a start-up of about
# half a second of processor time (the loader, the sanitizers' globals, the
# leak check at its end) and most tests take far less, so one process a test
# made the test run many times longer than the tests themselves; the fixture
# (tests/support/test_main.cpp) puts every installed service back after each
# test, so the tests of a suite run one after another as they did apart.
# A suite of more than MAX_TESTS tests is split into parts (<name>.part2, ...)
# that ctest runs side by side. With GL_FILTER (a gtest filter) the tests it
# matches carry the label gl and the others logic; a suite with tests of both
# names its GL part <name>.gl. One test runs alone with
#   <program> --gtest_filter=Suite.Test
#
# Variables: TEST_EXECUTABLE, PREFIX, GL_FILTER (may be empty), MAX_TESTS,
# CTEST_FILE (written), TIMEOUT (seconds for the listing), ALONE (suites,
# separated by "|", whose tests take seconds each and run one a process,
# named <PREFIX>.<suite>.<test>).

cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" alone "${ALONE}")

function(list_tests out filter)
  execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests "--gtest_filter=${filter}"
                  OUTPUT_VARIABLE output ERROR_VARIABLE error RESULT_VARIABLE result TIMEOUT ${TIMEOUT})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} could not list its tests (${result}):\n${output}\n${error}")
  endif()
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(tests "")
  set(suite "")
  foreach(line IN LISTS lines)
    # Parameterized and typed tests carry their parameter as a comment.
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" name)
    if(name STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^[^ ]")
      set(suite "${name}")
    elseif(NOT suite MATCHES "^DISABLED_|/DISABLED_" AND NOT name MATCHES "^DISABLED_")
      list(APPEND tests "${suite}${name}")
    endif()
  endforeach()
  set(${out} "${tests}" PARENT_SCOPE)
endfunction()

function(suites_of out tests)
  set(suites "")
  foreach(test IN LISTS tests)
    string(REGEX REPLACE "\\.[^.]*$" "" suite "${test}")
    list(APPEND suites "${suite}")
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} "${suites}" PARENT_SCOPE)
endfunction()

set(script "")
# Writes the tests of one suite (MEMBERS) as one or more CTest tests.
function(add_suite suite members label suffix_suites)
  set(name "${PREFIX}.${suite}")
  if(suite IN_LIST suffix_suites)
    string(APPEND name ".gl")
  endif()
  list(LENGTH members count)
  if(suite IN_LIST alone)
    # Tests that take seconds each: one a process, named by the test.
    foreach(test IN LISTS members)
      string(REGEX REPLACE "^.*\\." "" test_name "${test}")
      set(test_name "${name}.${test_name}")
      string(APPEND script "add_test([==[${test_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${test}]==])\n")
      string(APPEND script "set_tests_properties([==[${test_name}]==] PROPERTIES LABELS ${label} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    endforeach()
    set(script "${script}" PARENT_SCOPE)
    return()
  endif()
  math(EXPR parts "(${count} + ${MAX_TESTS} - 1) / ${MAX_TESTS}")
  # Parts of about equal size.
  math(EXPR size "(${count} + ${parts} - 1) / ${parts}")
  set(part 1)
  while(members)
    list(SUBLIST members 0 ${size} chunk)
    list(LENGTH chunk taken)
    list(LENGTH members left)
    if(left GREATER taken)
      list(SUBLIST members ${taken} -1 members)
    else()
      set(members "")
    endif()
    list(JOIN chunk ":" filter)
    set(test_name "${name}")
    if(parts GREATER 1)
      string(APPEND test_name ".part${part}")
    endif()
    string(APPEND script "add_test([==[${test_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
    if(taken EQUAL 1)
      string(APPEND script "set_tests_properties([==[${test_name}]==] PROPERTIES LABELS ${label} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    else()
      # A skipped test among others must not mark the whole part skipped.
      string(APPEND script "set_tests_properties([==[${test_name}]==] PROPERTIES LABELS ${label})\n")
    endif()
    math(EXPR part "${part} + 1")
  endwhile()
  set(script "${script}" PARENT_SCOPE)
endfunction()

# The listing names a suite's tests together, so one pass groups them.
function(add_suites tests label suffix_suites)
  set(suite "")
  set(members "")
  foreach(test IN LISTS tests ITEMS "")
    string(REGEX REPLACE "\\.[^.]*$" "" of "${test}")
    if(NOT of STREQUAL suite)
      if(members)
        add_suite("${suite}" "${members}" ${label} "${suffix_suites}")
      endif()
      set(suite "${of}")
      set(members "")
    endif()
    if(NOT test STREQUAL "")
      list(APPEND members "${test}")
    endif()
  endforeach()
  set(script "${script}" PARENT_SCOPE)
endfunction()

if(GL_FILTER)
  list_tests(gl_tests "${GL_FILTER}")
  list_tests(logic_tests "-${GL_FILTER}")
  suites_of(gl_suites "${gl_tests}")
  suites_of(logic_suites "${logic_tests}")
  set(both "")
  foreach(suite IN LISTS gl_suites)
    if(suite IN_LIST logic_suites)
      list(APPEND both "${suite}")
    endif()
  endforeach()
  add_suites("${logic_tests}" logic "")
  add_suites("${gl_tests}" gl "${both}")
else()
  list_tests(logic_tests "*")
  add_suites("${logic_tests}" logic "")
endif()
file(WRITE "${CTEST_FILE}" "${script}")
