# Build speed. Every compile goes through ccache, set up so that a clone of the
# tree in another folder hits what this one compiled; area libraries and test
# programs are unity-built; the heavy shared headers are precompiled once and
# reused by every target.
option(SOLMARCH_CCACHE "Compile through ccache when it is installed" ON)
option(SOLMARCH_UNITY "Unity-build the area libraries and the test programs" ON)
set(SOLMARCH_UNITY_BATCH 8 CACHE STRING "Source files per unity-built file")
option(SOLMARCH_PCH "Precompile the heavy shared headers" ON)

if(SOLMARCH_CCACHE)
  find_program(SOLMARCH_CCACHE_PROGRAM ccache)
endif()
if(SOLMARCH_CCACHE AND SOLMARCH_CCACHE_PROGRAM)
  # base_dir turns the tree's absolute paths into relative ones before hashing,
  # and with hash_dir off the build folder's own path stays out of the hash, so
  # a fresh clone in another folder is served from the same entries. A fresh
  # clone's files are all new, hence include_file_mtime/ctime; pch_defines and
  # time_macros let precompiled headers be cached. The settings travel with the
  # command, so the user's ccache.conf and cache folder stay as they are.
  set(SOLMARCH_CCACHE_LAUNCHER env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${SOLMARCH_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${SOLMARCH_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${SOLMARCH_CCACHE_LAUNCHER})
endif()

if(SOLMARCH_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${SOLMARCH_UNITY_BATCH})
endif()

# Precompiled headers: the standard headers most files include (and gtest and
# gmock for the test programs) are compiled once per build into two headers
# that every target reuses, instead of once per target.
set(SOLMARCH_PCH_HEADERS
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream>
    <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(SOLMARCH_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h>)

function(solmarch_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    solmarch_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Runs once every target exists: each C++ target that links the engine's
# dependencies reuses one of the two precompiled headers.
function(solmarch_reuse_pch)
  set(pch_source ${CMAKE_BINARY_DIR}/solmarch_pch.cpp)
  file(WRITE ${pch_source} "// The precompiled headers are built beside this empty file.\n")
  add_library(solmarch_pch OBJECT ${pch_source})
  target_link_libraries(solmarch_pch PRIVATE solmarch_flags)
  # C++ only: a C source in an area library would otherwise get them too.
  set(headers ${SOLMARCH_PCH_HEADERS})
  set(test_headers ${SOLMARCH_PCH_HEADERS} ${SOLMARCH_PCH_TEST_HEADERS})
  list(TRANSFORM headers REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  list(TRANSFORM test_headers REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  target_precompile_headers(solmarch_pch PRIVATE ${headers})
  if(SOLMARCH_TESTS)
    find_package(GTest REQUIRED)
    add_library(solmarch_pch_test OBJECT ${pch_source})
    target_link_libraries(solmarch_pch_test PRIVATE solmarch_flags GTest::gtest GTest::gmock)
    target_precompile_headers(solmarch_pch_test PRIVATE ${test_headers})
  endif()
  solmarch_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(options ${target} COMPILE_OPTIONS)
    # A precompiled header must be compiled with the flags of its users; the
    # fuzz targets add the fuzzer's own and are one file each anyway.
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR target MATCHES "^solmarch_pch"
       OR NOT target MATCHES "^(solmarch|test_)" OR "-fsanitize=fuzzer" IN_LIST options)
      continue()
    endif()
    if(target MATCHES "^(test_|solmarch_test_support)")
      target_precompile_headers(${target} REUSE_FROM solmarch_pch_test)
    else()
      target_precompile_headers(${target} REUSE_FROM solmarch_pch)
    endif()
  endforeach()
endfunction()
if(SOLMARCH_PCH)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL solmarch_reuse_pch)
endif()
