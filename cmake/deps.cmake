# External libraries, all from Debian's packages (scripts/setup.sh installs them).
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED)
find_package(tinyxml2 REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
# iconv and the threads are the C library's own (glibc 2.34 on): nothing to
# find or link for them.
# The libraries below as pkg-config describes them, asked in one process a call:
# pkg_check_modules starts pkg-config about a dozen times a module, each a fork
# of the configuring CMake, a fifth of a second a module on a machine where
# that is dear. Each module becomes the imported target PkgConfig::<NAME> as
# pkg_check_modules makes it: the include folders and other compile flags,
# each library by its full path (searched in the module's library folders
# first), and the other link flags.
#
# With ARCHIVES first, the modules' static link lines are asked for instead,
# and each library on them is linked from its archive where there is one,
# except those named in SOLMARCH_SHARED_ANYWAY.
function(solmarch_pkg_targets)
  set(names "")
  set(modules "")
  set(pairs ${ARGN})
  set(link_kind shared)
  if(ARGV0 STREQUAL "ARCHIVES")
    set(link_kind static)
    list(REMOVE_AT pairs 0)
  endif()
  foreach(pair IN LISTS pairs)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 module)
    list(APPEND names ${name})
    list(APPEND modules ${module})
  endforeach()
  # Four lines a module: its include flags, its other compile flags, its link
  # flags and its other link flags; a missing module stops the answers.
  execute_process(
    COMMAND sh -c [[pkg_config="$1"; static=; [ "$2" = static ] && static=--static; shift 2; for m do
        "$pkg_config" --print-errors --exists "$m" &&
        "$pkg_config" --cflags-only-I "$m" && "$pkg_config" --cflags-only-other "$m" &&
        "$pkg_config" $static --libs "$m" && "$pkg_config" $static --libs-only-other "$m" || exit 1
      done]] sh ${PKG_CONFIG_EXECUTABLE} ${link_kind} ${modules}
    OUTPUT_VARIABLE answers ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed)
    list(JOIN modules " " asked)
    message(FATAL_ERROR "pkg-config does not know one of the libraries ${asked}:\n${errors}")
  endif()
  string(REPLACE "\n" ";" answers "${answers}")
  set(line 0)
  foreach(name module IN ZIP_LISTS names modules)
    foreach(part include_flags compile_flags link_flags link_other)
      list(GET answers ${line} ${part})
      separate_arguments(${part} UNIX_COMMAND "${${part}}")
      math(EXPR line "${line} + 1")
    endforeach()
    set(include_dirs "")
    foreach(flag IN LISTS include_flags)
      string(REGEX REPLACE "^-I" "" flag "${flag}")
      list(APPEND include_dirs "${flag}")
    endforeach()
    set(libraries "")
    set(search "")
    foreach(flag IN LISTS link_flags)
      if(flag MATCHES "^-L(.*)")
        list(APPEND search "${CMAKE_MATCH_1}")
      elseif(flag MATCHES "^-l(.*)")
        set(lib "${CMAKE_MATCH_1}")
        if(link_kind STREQUAL "static" AND NOT lib IN_LIST SOLMARCH_SHARED_ANYWAY)
          find_library(pkgcfg_archive_${lib} NAMES lib${lib}.a HINTS ${search})
          mark_as_advanced(pkgcfg_archive_${lib})
          if(pkgcfg_archive_${lib})
            list(APPEND libraries "${pkgcfg_archive_${lib}}")
            continue()
          endif()
        endif()
        if(search)
          find_library(pkgcfg_lib_${name}_${lib} NAMES ${lib} HINTS ${search} NO_DEFAULT_PATH)
        endif()
        find_library(pkgcfg_lib_${name}_${lib} NAMES ${lib})
        mark_as_advanced(pkgcfg_lib_${name}_${lib})
        if(pkgcfg_lib_${name}_${lib})
          list(APPEND libraries "${pkgcfg_lib_${name}_${lib}}")
        else()
          list(APPEND libraries ${lib})
        endif()
      endif()
    endforeach()
    add_library(PkgConfig::${name} INTERFACE IMPORTED)
    foreach(property_list IN ITEMS "INTERFACE_INCLUDE_DIRECTORIES;include_dirs"
                                   "INTERFACE_LINK_LIBRARIES;libraries" "INTERFACE_LINK_OPTIONS;link_other"
                                   "INTERFACE_COMPILE_OPTIONS;compile_flags")
      list(GET property_list 0 property)
      list(GET property_list 1 values)
      if(${values})
        set_property(TARGET PkgConfig::${name} PROPERTY ${property} "${${values}}")
      endif()
    endforeach()
  endforeach()
endfunction()
# OpenSSL serves the network tests' loopback HTTPS server; of libcurl, loaded
# at the first request, only the headers are used.
solmarch_pkg_targets(EPOXY=epoxy MPG123=libmpg123 CURL=libcurl OPENSSL=openssl)
# Every shared library a program loads costs its start: mapping it, relocating
# it, and a place in the scope that every later symbol look-up walks, the GL
# driver's thousands at the context's creation among them. The libraries only
# this program uses are therefore linked from their archives: the game then
# starts with the shared libraries the least GL program loads, and tinyxml2,
# which ships no archive. The C library's own and those the display and sound
# libraries load anyway stay shared. Debian's archives are not built to go
# into a shared library, so a build of shared areas (the test build) links
# them all shared.
set(SOLMARCH_SHARED_ANYWAY m dl pthread rt vorbis ogg expat)
set(SOLMARCH_LINK_ARCHIVES ARCHIVES)
if(SOLMARCH_SHARED_AREAS)
  set(SOLMARCH_LINK_ARCHIVES "")
endif()
# Regular expressions from data and scripts (PCRE2): a matcher that backtracks
# on the heap under a budget, never on the stack (the wide texts are 32-bit).
solmarch_pkg_targets(${SOLMARCH_LINK_ARCHIVES} ZLIB=zlib PNG=libpng16 JPEG=libjpeg FREETYPE=freetype2
                     FONTCONFIG=fontconfig LUA=lua5.1-c++ VORBISFILE=vorbisfile STB=stb IMGUI=imgui
                     LIBDEFLATE=libdeflate PCRE2=libpcre2-32)

# tolua++ 5.1 ships a static library and a header, no pkg-config file.
find_library(TOLUA_LIBRARY NAMES libtolua++5.1.a tolua++5.1 PATHS /usr/lib REQUIRED)
find_path(TOLUA_INCLUDE_DIR tolua++.h REQUIRED)
add_library(solmarch_tolua INTERFACE)
target_include_directories(solmarch_tolua INTERFACE ${TOLUA_INCLUDE_DIR})
target_link_libraries(solmarch_tolua INTERFACE ${TOLUA_LIBRARY} PkgConfig::LUA)

# Flags and the source root for every target of the project; third-party
# libraries are linked by the area that wraps them (see CMakeLists.txt).
add_library(solmarch_flags INTERFACE)
target_include_directories(solmarch_flags INTERFACE ${CMAKE_SOURCE_DIR})
target_compile_options(solmarch_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>)
# The test build turns warnings into errors (scripts/configure-test.sh), so
# the builds stay free of them.
option(SOLMARCH_WERROR "Treat the project's compiler warnings as errors" OFF)
if(SOLMARCH_WERROR)
  target_compile_options(solmarch_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
