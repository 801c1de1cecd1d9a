# Build speed. Every compile goes through ccache, set up so that a clone of the
# tree in another folder hits what this one compiled, and the area libraries,
# the test programs and the data tool are unity-built.
option(SOLMARCH_CCACHE "Compile through ccache when it is installed" ON)
option(SOLMARCH_UNITY "Unity-build the area libraries, the test programs and the data tool" ON)
set(SOLMARCH_UNITY_BATCH 8 CACHE STRING "Source files per unity-built file")

if(SOLMARCH_CCACHE)
  find_program(SOLMARCH_CCACHE_PROGRAM ccache)
endif()
if(SOLMARCH_CCACHE AND SOLMARCH_CCACHE_PROGRAM)
  # base_dir turns the tree's absolute paths into relative ones, both in the
  # hash and in the command the compiler runs, and with hash_dir off the build
  # folder's own path stays out of the hash, so a fresh clone in another folder
  # is served from the same entries. A fresh clone's files are all new, hence
  # include_file_mtime/ctime. The settings travel with the command, so the
  # user's ccache.conf and cache folder stay as they are.
  set(SOLMARCH_CCACHE_LAUNCHER env
      CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime
      ${SOLMARCH_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${SOLMARCH_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${SOLMARCH_CCACHE_LAUNCHER})
endif()

# The test build also makes each area a shared library (cmake/areas.cmake),
# from the same objects as its static one. The benchmarks and fuzz targets,
# some ninety programs that each link the whole sanitized, coverage-hooked
# engine but run for seconds, link those, so the engine is linked once for
# them instead of into each, which was most of a warm build's processor time.
# The tests and the game keep the static libraries: the loader's work at each
# start would cost their many short processes more than the links save.
# SOLMARCH_BRIEF_PROGRAM_SUFFIX is the suffix of the area libraries those
# programs link.
option(SOLMARCH_SHARED_AREAS "Also build the area libraries as shared libraries" OFF)
set(SOLMARCH_BRIEF_PROGRAM_SUFFIX "")
if(SOLMARCH_SHARED_AREAS)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(SOLMARCH_BRIEF_PROGRAM_SUFFIX _shared)
endif()

# The test build's static area libraries are thin archives: an index of the
# objects beside them in the build folder instead of a copy of each, so a
# build writes their 280 MB once (as objects) and not twice, and llvm-ar
# writes the index in the same step, with no ranlib after it. Nothing outside
# the build folder reads them.
option(SOLMARCH_THIN_ARCHIVES "Make the static libraries thin archives (llvm-ar)" OFF)
if(SOLMARCH_THIN_ARCHIVES)
  foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcsT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qsT <TARGET> <LINK_FLAGS> <OBJECTS>")
    set(CMAKE_${lang}_ARCHIVE_FINISH "")
  endforeach()
endif()

# The test programs' and the benchmarks' own sources may be compiled at another
# optimisation than the libraries they drive (empty: the build type's; the test
# build takes -O0, see scripts/configure-test.sh). Their compile is then half
# as long, and there are more of them than of the libraries.
set(SOLMARCH_TEST_OPTIMIZE "" CACHE STRING "Optimisation flag of the test programs' and benchmarks' own sources")

# Sets the compile options of such sources: SOLMARCH_TEST_OPTIMIZE unless
# KEEP_OPTIMIZATION is given, and no fuzzer's coverage hooks, since nothing
# fuzzes them (at -O0 the hooks are a fifth of their compile).
function(solmarch_own_sources)
  cmake_parse_arguments(S "KEEP_OPTIMIZATION" "" "" ${ARGN})
  set(options)
  if(NOT S_KEEP_OPTIMIZATION)
    list(APPEND options ${SOLMARCH_TEST_OPTIMIZE})
  endif()
  if(SOLMARCH_FUZZ_FLAGS)
    list(APPEND options -fno-sanitize=fuzzer-no-link)
  endif()
  if(options)
    set_source_files_properties(${S_UNPARSED_ARGUMENTS} PROPERTIES COMPILE_OPTIONS "${options}")
  endif()
endfunction()

# lld links the large sanitized programs of the test build (some 130 tests,
# benchmarks and fuzz targets) about four times faster than the default
# linker, in a third of its processor time. Each link runs on one thread:
# ninja already runs links side by side with compiles and other links, and
# lld's threads then only contend with them, costing a third more processor
# time for no gain in wall time.
#
# lld also keeps the static constructors and the code the compiler found cold
# in sections of their own, as the default linker does unasked, instead of
# scattering them through the program's text: a start then touches fewer of
# its pages, and as each page fault maps its neighbours too, the game's start
# kept 1.5 MiB more of it resident.
find_program(SOLMARCH_LLD ld.lld)
if(SOLMARCH_LLD)
  add_link_options(-fuse-ld=lld LINKER:--threads=1 LINKER:-z,keep-text-section-prefix)
endif()

# Sources that compile alone, never in a unity file: a program links in the
# small-object heap's operator new only through its own object, which a
# benchmark defining its own must be able to leave out.
set(SOLMARCH_UNITY_ALONE ${CMAKE_SOURCE_DIR}/host/base/small_heap.cpp)

# The C++ sources of a target as unity files of SOLMARCH_UNITY_BATCH sources
# each, in the build folder. They include the sources by their path from the
# tree's root (CMake's own unity files name them by absolute path, which
# differs in every clone and so would miss the cache). C and generated sources
# compile alone, as do those of SOLMARCH_UNITY_ALONE. A unity file is
# rewritten only when its list changes.
function(solmarch_unity_sources name out)
  if(NOT SOLMARCH_UNITY)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(result "")
  set(batch "")
  set(count 0)
  set(index 0)
  foreach(src IN LISTS ARGN ITEMS "")
    if(src STREQUAL "" OR count EQUAL SOLMARCH_UNITY_BATCH)
      if(count GREATER 0)
        set(file ${CMAKE_BINARY_DIR}/unity/${name}_${index}.cpp)
        file(CONFIGURE OUTPUT ${file} CONTENT "${batch}" @ONLY)
        list(APPEND result ${file})
        math(EXPR index "${index} + 1")
      endif()
      set(batch "")
      set(count 0)
    endif()
    if(src STREQUAL "")
      continue()
    endif()
    if(NOT src MATCHES "\\.cpp$" OR NOT src MATCHES "^${CMAKE_SOURCE_DIR}/" OR
       src MATCHES "^${CMAKE_BINARY_DIR}/" OR src IN_LIST SOLMARCH_UNITY_ALONE)
      list(APPEND result ${src})
      continue()
    endif()
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${src})
    string(APPEND batch "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
