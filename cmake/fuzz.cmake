# libFuzzer targets: every fuzz/<name>.cpp becomes fuzz_<name>. Active only
# with SOLMARCH_FUZZ=ON under clang; scripts/fuzz.sh configures build/fuzz so.
option(SOLMARCH_FUZZ "Build the libFuzzer targets (clang only)" OFF)
if(NOT SOLMARCH_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "SOLMARCH_FUZZ needs clang; the fuzz targets are left out")
  return()
endif()

# The engine code the targets reach must carry the fuzzer's coverage hooks and
# the sanitizers, and a sanitizer report must end the run.
set(SOLMARCH_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
target_compile_options(solmarch_flags INTERFACE ${SOLMARCH_FUZZ_FLAGS})
target_link_options(solmarch_flags INTERFACE -fsanitize=address,undefined)

file(GLOB SOLMARCH_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
add_custom_target(solmarch_fuzz_all)
foreach(src IN LISTS SOLMARCH_FUZZ_SOURCES)
  get_filename_component(name ${src} NAME_WE)
  add_executable(fuzz_${name} ${src})
  target_link_libraries(fuzz_${name} PRIVATE solmarch_app${SOLMARCH_BRIEF_PROGRAM_SUFFIX})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(solmarch_fuzz_all fuzz_${name})
endforeach()
# Targets of areas the program does not link yet.
if(TARGET fuzz_field_text)
  target_link_libraries(fuzz_field_text PRIVATE solmarch_field${SOLMARCH_BRIEF_PROGRAM_SUFFIX})
endif()
if(TARGET fuzz_puppet_definitions)
  target_link_libraries(fuzz_puppet_definitions PRIVATE solmarch_puppet${SOLMARCH_BRIEF_PROGRAM_SUFFIX})
endif()
if(TARGET fuzz_articulated_project)
  target_link_libraries(fuzz_articulated_project PRIVATE solmarch_puppet${SOLMARCH_BRIEF_PROGRAM_SUFFIX})
endif()
