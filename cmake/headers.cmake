# The header check: with SOLMARCH_HEADER_CHECK every header of every area is
# compiled alone, so a header carries its own includes: none compiles only
# because the file including it brought what it uses first. Each header
# gets a generated file in the build folder that includes it and nothing
# else; the files of an area are the sources of the object library
# solmarch_<area>_headers, which is never unity-built (one header a file, so
# a missing include cannot hide behind the header before it) and compiles
# with the area library's own include folders, definitions and options. The
# tests' gcc check turns it on (./test.sh), where every compile is syntax
# only and goes through ccache.
#
# The headers that are not compiled alone are listed, each with its reason,
# in cmake/headers_alone.txt; configure fails on a listed header that no
# area holds, so the list cannot outlive its headers.
option(SOLMARCH_HEADER_CHECK "Compile every header of the areas alone" OFF)

set(SOLMARCH_HEADER_EXCEPTIONS "")
if(SOLMARCH_HEADER_CHECK)
  set(exceptions_file ${CMAKE_CURRENT_LIST_DIR}/headers_alone.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${exceptions_file})
  file(STRINGS ${exceptions_file} lines)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    if(NOT line MATCHES "^([^ \t]+)[ \t]+([^ \t].*)$")
      message(FATAL_ERROR "cmake/headers_alone.txt: \"${line}\" is not <header> <reason>")
    endif()
    list(APPEND SOLMARCH_HEADER_EXCEPTIONS ${CMAKE_MATCH_1})
  endforeach()
  unset(lines)
  unset(exceptions_file)
endif()
set_property(GLOBAL PROPERTY SOLMARCH_HEADERS_CHECKED "")
set_property(GLOBAL PROPERTY SOLMARCH_HEADER_TARGETS "")

# Adds solmarch_<area>_headers for the headers of the area's folder, less the
# nested areas' folders given in EXCLUDE; <target> is the area's library or
# program, whose compile settings solmarch_header_check_finish gives it.
function(solmarch_header_check area target)
  if(NOT SOLMARCH_HEADER_CHECK)
    return()
  endif()
  cmake_parse_arguments(H "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${area}/*.h)
  foreach(skip IN LISTS H_EXCLUDE)
    list(FILTER headers EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${skip}/")
  endforeach()
  set(units "")
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${header})
    set_property(GLOBAL APPEND PROPERTY SOLMARCH_HEADERS_CHECKED ${relative})
    if(relative IN_LIST SOLMARCH_HEADER_EXCEPTIONS)
      continue()
    endif()
    # Named after the header, so a failed compile names it.
    set(unit ${CMAKE_BINARY_DIR}/headers_alone/${relative}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${relative}\"\n" @ONLY)
    list(APPEND units ${unit})
  endforeach()
  if(units)
    add_library(${target}_headers OBJECT ${units})
    set_property(GLOBAL APPEND PROPERTY SOLMARCH_HEADER_TARGETS ${target})
  endif()
endfunction()

# Gives each header target its area's compile settings, once every line of
# the tree has set them: the libraries the area links, publicly or not, and
# the include folders, definitions and options set on the area's target
# itself, so a header sees what the area's sources see. Then fails configure
# on a listed exception that no area's folder holds.
function(solmarch_header_check_finish)
  if(NOT SOLMARCH_HEADER_CHECK)
    return()
  endif()
  get_property(targets GLOBAL PROPERTY SOLMARCH_HEADER_TARGETS)
  foreach(target IN LISTS targets)
    set(check ${target}_headers)
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
      # An area of headers only: what they are compiled with is its interface.
      target_link_libraries(${check} PRIVATE ${target})
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
      if(links)
        target_link_libraries(${check} PRIVATE ${links})
      endif()
      foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
        get_target_property(values ${target} ${property})
        if(values)
          set_property(TARGET ${check} APPEND PROPERTY ${property} ${values})
        endif()
      endforeach()
    endif()
    # A header that misses an include is told by its first error; the rest
    # follow from it.
    target_compile_options(${check} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fmax-errors=1>
                                            $<$<CXX_COMPILER_ID:Clang>:-ferror-limit=1>)
  endforeach()
  get_property(checked GLOBAL PROPERTY SOLMARCH_HEADERS_CHECKED)
  foreach(header IN LISTS SOLMARCH_HEADER_EXCEPTIONS)
    if(NOT header IN_LIST checked)
      message(FATAL_ERROR "cmake/headers_alone.txt lists ${header}, which is no header of an area")
    endif()
  endforeach()
endfunction()
