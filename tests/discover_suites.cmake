# Run after a test program links (cmake -P): lists its tests and writes the
# CTest tests that run them, each a run of the program over a list of its
# tests in one process. A sanitized process pays a start-up and an exit of
# about a second of processor time when the tests run side by side (the
# loader, the sanitizers' globals, their first page faults, the leak check at
# its end) and most tests take far less, so one process a test, or even one a
# suite, made the test run many times longer than the tests themselves; the
# fixture (tests/support/test_main.cpp) puts every installed service back
# after each test, so the tests run one after another as they did apart.
# Neighbouring suites share one CTest test, named <PREFIX>.<suite>+<suite>...,
# of at most MAX_TESTS tests and a name of at most MAX_NAME characters after
# the prefix; a suite of more than MAX_TESTS tests is split into parts
# (<PREFIX>.<suite>.part1, ...) that ctest runs side by side. With GL_FILTER
# (a gtest filter) the tests it matches carry the label gl and the others
# logic, each label in entries of its own (GL entries hold at most
# GL_MAX_TESTS tests); a suite with tests of both names its GL part
# <suite>.gl. One test runs alone with
#   <program> --gtest_filter=Suite.Test
#
# Variables: TEST_EXECUTABLE, PREFIX, GL_FILTER (may be empty), MAX_TESTS,
# MAX_NAME, GL_MAX_TESTS, CTEST_FILE (written), TIMEOUT (seconds for the listing), ALONE
# (suites, separated by "|", whose tests take seconds each and run one a
# process, named <PREFIX>.<suite>.<test>), SPREAD (suites, separated by "|",
# whose tests take about a second each: they run in entries of at most
# SPREAD_TESTS tests, named <PREFIX>.<suite>.part<n>, so that the entries run
# side by side while a process's start is paid for several of them).

cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" alone "${ALONE}")
string(REPLACE "|" ";" spread "${SPREAD}")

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
# Writes one CTest test that runs the tests MEMBERS (of one or more suites) in
# one process.
function(add_entry test_name members label)
  list(LENGTH members taken)
  list(JOIN members ":" filter)
  # A GL entry's devices draw on the software rasteriser in the calling
  # thread, as the program's runs do (see CMakeLists.txt): a thread a core
  # in every process costs processor time and gives the same pictures.
  set(environment "")
  if(label STREQUAL "gl")
    set(environment " ENVIRONMENT LP_NUM_THREADS=0")
  endif()
  string(APPEND script "add_test([==[${test_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n")
  if(taken EQUAL 1)
    string(APPEND script "set_tests_properties([==[${test_name}]==] PROPERTIES LABELS ${label}${environment} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
  else()
    # A skipped test among others must not mark the whole entry skipped.
    string(APPEND script "set_tests_properties([==[${test_name}]==] PROPERTIES LABELS ${label}${environment})\n")
  endif()
  set(script "${script}" PARENT_SCOPE)
endfunction()

# The suites gathered so far (batch_names, batch_tests) as one CTest test.
macro(flush_batch)
  if(batch_names)
    list(JOIN batch_names "+" joined)
    add_entry("${PREFIX}.${joined}" "${batch_tests}" ${label})
  endif()
  set(batch_names "")
  set(batch_tests "")
  set(batch_count 0)
  set(batch_length 0)
endmacro()

# Writes the tests of the suite being added (suite_tests, count of them) as
# parts (<name>.part1, ...) of about equal size, none of more than LIMIT
# tests; sets parts to their number.
macro(add_parts limit)
  math(EXPR parts "(${count} + ${limit} - 1) / ${limit}")
  math(EXPR size "(${count} + ${parts} - 1) / ${parts}")
  set(part 1)
  while(suite_tests)
    list(SUBLIST suite_tests 0 ${size} chunk)
    list(LENGTH chunk taken)
    list(LENGTH suite_tests left)
    if(left GREATER taken)
      list(SUBLIST suite_tests ${taken} -1 suite_tests)
    else()
      set(suite_tests "")
    endif()
    add_entry("${name}.part${part}" "${chunk}" ${label})
    math(EXPR part "${part} + 1")
  endwhile()
endmacro()

# Writes the tests of one suite (MEMBERS) as one or more CTest tests, or adds
# them to the batch of small suites.
macro(add_suite suite members label suffix_suites)
  set(shown "${suite}")
  if("${suite}" IN_LIST suffix_suites)
    string(APPEND shown ".gl")
  endif()
  set(name "${PREFIX}.${shown}")
  set(suite_tests "${members}")
  list(LENGTH suite_tests count)
  string(LENGTH "${shown}" shown_length)
  if("${suite}" IN_LIST alone)
    # Tests that take seconds each: one a process, named by the test.
    flush_batch()
    foreach(alone_test IN LISTS suite_tests)
      string(REGEX REPLACE "^.*\\." "" test_name "${alone_test}")
      add_entry("${name}.${test_name}" "${alone_test}" ${label})
      # A build folder that has run no tests has no times of its own: ctest
      # then starts these before the short entries (after the program's runs,
      # which cost more), so that none of them is left alone at the end.
      string(APPEND script "set_tests_properties([==[${name}.${test_name}]==] PROPERTIES COST 20)\n")
    endforeach()
  elseif("${suite}" IN_LIST spread)
    flush_batch()
    add_parts(${SPREAD_TESTS})
    # As the tests run alone: these start early in a fresh build folder.
    foreach(spread_part RANGE 1 ${parts})
      string(APPEND script "set_tests_properties([==[${name}.part${spread_part}]==] PROPERTIES COST 20)\n")
    endforeach()
  elseif(count GREATER max_tests)
    flush_batch()
    add_parts(${max_tests})
  else()
    math(EXPR tests_after "${batch_count} + ${count}")
    math(EXPR length_after "${batch_length} + ${shown_length} + 1")
    if(tests_after GREATER max_tests OR length_after GREATER max_name)
      flush_batch()
      set(tests_after ${count})
      math(EXPR length_after "${shown_length} + 1")
    endif()
    list(APPEND batch_names "${shown}")
    list(APPEND batch_tests ${suite_tests})
    set(batch_count ${tests_after})
    set(batch_length ${length_after})
  endif()
endmacro()

# The listing names a suite's tests together, so one pass groups them;
# neighbouring small suites share an entry.
function(add_suites tests label suffix_suites)
  set(max_tests ${MAX_TESTS})
  set(max_name ${MAX_NAME})
  if(label STREQUAL "gl")
    # Each GL test makes a device on the software rasteriser, so a GL entry
    # holds fewer tests; but a GL process's first context costs about half a
    # second of processor time (the driver's loading, its first pages, the
    # shader cache), so neighbouring GL suites share an entry too.
    set(max_tests ${GL_MAX_TESTS})
  endif()
  set(suite "")
  set(members "")
  set(batch_names "")
  set(batch_tests "")
  set(batch_count 0)
  set(batch_length 0)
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
  flush_batch()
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
